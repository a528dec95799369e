#pragma once

#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "engine/actors/components/IUpdateAnimInputCriteria.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/blendTree/AnimTree/AnimTree.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/BlendTreeInstanceImage.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/VertexFormats.h"

namespace QAN
{

class AnimatedComponent_Template;

// The bone character driven by an animation tree: each update the tree is
// fed the frame time and the input values, picks and blends its nodes, and
// its result (weighted cursors with their marker events) becomes the
// requests and frame infos the bone character evaluates and draws. Game code
// names the target node (setAnim) and sets inputs through events, setters or
// a callback object.
class AnimatedComponent : public AnimLightComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimatedComponent, AnimLightComponent)
    QAN_DECLARE_CREATION()

public:
    // The bone whose string id this is carries the magic box.
    static constexpr u32 MagicBoxBoneId = 0x0117AC92u;

    AnimatedComponent() = default;
    ~AnimatedComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void onActorLoaded(HotReloadType hotReload) override;
    void onEvent(Event* event) override;
    void onResourceLoaded() override;
    // Fills an animation record (type 1) with the inputs, the last node
    // asked for, the facing, scale and time; other records are left alone.
    void onRecordGhost(GhostRecorderInfoBase* info) override;
    void updateAnimTime(f32 dt) override;
    bool updateData() override;
    bool postUpdateData() override;
    bool isSynchronous() const override;
    // The node plays from the next update; the tree's transitions give the
    // blend, so `blendFrames` is not used.
    void setAnim(const StringID& node, u32 blendFrames) override;
    void setFirstAnim() override;
    void resetCurTime() override;
    bool isAnimToPlayFinished() const override;
    void processAnim() override;

    void setUpdateAnimInput(IUpdateAnimInputCriteria* callback) { m_animInputUpdate = callback; }
    // Forgets the callback if it is this one (its owner is going away).
    void clearUpdateAnimInput(const IUpdateAnimInputCriteria* callback)
    {
        if (m_animInputUpdate == callback)
            m_animInputUpdate = nullptr;
    }
    void setDisableInputUpdate(int disable) { m_disableInputUpdate = disable; }
    // The first input of that id; nothing when none is declared.
    void setInput(const StringID& id, f32 value);
    void setInput(const StringID& id, u32 value);
    // Null when no input of that id is declared.
    const Input* getInput(const StringID& id) const;
    AnimTree* getAnimTree() const { return m_animTree; }
    const AnimatedComponent_Template* getAnimatedTemplate() const;
    static void getResultSubAnimNames(const AnimTreeResult& result, SafeArray<StringID>& names);

    SafeArray<StringID> m_previousAnimsPlaying;
    SafeArray<StringID> m_currentAnimsPlaying;
    IUpdateAnimInputCriteria* m_animInputUpdate = nullptr;
    vector<VertexPCT> m_vertexs;
    AnimTree* m_animTree = nullptr;
    StringID m_action;
    StringID m_lastAction;
    u32 m_magicBoxIndex = 0xFFFFFFFFu;
    Vec3d m_base = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_prevMagicBox = Vec3d(0.0f, 0.0f, 0.0f);
    // Kept for a caller that locks the magic box: nothing here starts one,
    // and EventReset ends it.
    int m_lockMagicBox = 0;
    Vec3d m_lockMagicBoxPosFrom = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_lockMagicBoxPosTo = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_lockMagicBoxTimer = 0.0f;
    f32 m_lockMagicBoxTotalTime = 0.0f;
    int m_lockMagicBoxResetFrom = 0;
    vector<Input> m_inputList;
    int m_disableInputUpdate = 0;
};

// The tree-driven character's cooked data: the bone character's, the
// declared inputs and the tree. The image every actor's tree is copied from
// is built at template load on this host and never stored.
class AnimatedComponent_Template : public AnimLightComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimatedComponent_Template, AnimLightComponent_Template)
    QAN_DECLARE_CREATION()

public:
    AnimatedComponent_Template() { m_useBase = 1; }
    ~AnimatedComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    // A new tree copied from the image and fixed in place, or null.
    AnimTree* createTreeInstance() const;

    vector<InputDesc> m_inputList;
    AnimTree_Template m_animTree;
    BlendTreeInstanceImage<AnimTree> m_instanceData;
};

} // namespace QAN
