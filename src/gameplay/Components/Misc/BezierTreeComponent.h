#pragma once

#include "core/Types.h"
#include "core/math/transform.h"
#include "engine/actors/ActorComponent.h"
#include "gameplay/Components/Misc/BezierBranch.h"
#include "gameplay/Components/Misc/BezierTree_Template.h"

namespace QAN
{

// Puts a Bezier tree into the world: the main branch takes the actor's
// position, angle and flip as its frame every update, follows the actor's
// life cycle, and keeps the actor's box covering the vine. The FX controller
// finds the tree through this component.
class BezierTreeComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierTreeComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~BezierTreeComponent() override;
    // The main branch's instance data, under the editable-data mask 0xC3.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onSceneActive() override;
    void onSceneInactive() override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onActorClearComponents() override;
    void onResourceLoaded() override;
    void onResourceReady() override;

    // The actor's position and angle, unit scale, x mirrored when flipped.
    Transform3d getTransform() const;
    const BezierBranch& getBranch() const { return m_branch; }
    BezierBranch& getBranch() { return m_branch; }

    BezierBranch m_branch;
};

class BezierTreeComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierTreeComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~BezierTreeComponent_Template() override;
    // The tree's record directly, with no group of its own.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return BezierTreeComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    BezierTree_Template m_tree;
};

} // namespace QAN
