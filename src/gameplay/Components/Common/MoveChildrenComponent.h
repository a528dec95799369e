#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/transform.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Makes placed objects follow the owning actor, or one of its bones, as if
// attached to it: each frame every child takes its relative transform
// composed with the parent's current one.
class MoveChildrenComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MoveChildrenComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    struct ChildInfo
    {
        ObjectRef m_pickRef;
        // Invalid for the owner itself.
        StringID m_parentBone;
        // Relative to the parent bone (or the owner).
        Transform3d m_transform;
    };

    ~MoveChildrenComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return isActive(); }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onEvent(Event*) override {}

    // The instance's switch or the template's: either one suffices.
    bool isActive() const;
    void addChild(const ObjectRef& child, const StringID& parentBone, const Transform3d& relative);

    vector<ChildInfo> m_children;
    bbool m_isActive = 0;
};

class MoveChildrenComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MoveChildrenComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~MoveChildrenComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return MoveChildrenComponent::GetClassCRCStatic(); }

    bbool m_isActive = 1;
};

} // namespace QAN
