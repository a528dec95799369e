#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/events/Event.h"

namespace QAN
{

class Actor;
class BezierBranch;
class BezierBranchComponent_Template;
class ObjectFactory;
class ResourceContainer;

// An add-on of a Bezier branch: matched by class to its tree's list of
// component templates when the branch loads, driven by the branch's life
// cycle and update. Every hook does nothing here.
class BezierBranchComponent : public IRTTIObject, public IEventListener
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierBranchComponent, IRTTIObject)

public:
    BezierBranchComponent() = default;
    BezierBranchComponent(const BezierBranchComponent&) = delete;
    BezierBranchComponent& operator=(const BezierBranchComponent&) = delete;
    ~BezierBranchComponent() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    void onEvent(Event* /*event*/) override {}
    String8 getListenerName() const override;
    // The base has no cooked fields.
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    virtual void onLoaded() {}
    virtual void onFinalizeLoad() {}
    virtual void onStartDestroy() {}
    virtual void onDestroy() {}
    virtual void onResourceLoaded() {}
    virtual void onResourceReady() {}
    virtual void onBecomeActive() {}
    virtual void onBecomeInactive() {}
    virtual void onSceneActive() {}
    virtual void onSceneInactive() {}
    virtual void update(f32 /*dt*/) {}

    // Forwarded to the branch; null or 0 before the branch set itself.
    Actor* getOwnerActor() const;
    f32 getLengthCursor() const;
    f32 getPrevLengthCursor() const;
    f32 getTotalInitialLength() const;

    // The factory of component classes the branches' instance data are read
    // with ("BezierBranchCoreComponent"): the game interface publishes its
    // own while it lives; without one a built-in list serves.
    static void setFactory(ObjectFactory* factory);
    static ObjectFactory* getFactory();

    const BezierBranchComponent_Template* m_template = nullptr;
    BezierBranch* m_branch = nullptr;
};

// The shared data of one kind of branch add-on; the tree template lists one
// per component every branch of the tree carries.
class BezierBranchComponent_Template : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierBranchComponent_Template, IRTTIObject)

public:
    BezierBranchComponent_Template() = default;
    BezierBranchComponent_Template(const BezierBranchComponent_Template&) = delete;
    BezierBranchComponent_Template& operator=(const BezierBranchComponent_Template&) = delete;
    ~BezierBranchComponent_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    // The base has no cooked fields.
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    // A new component of this kind, owned by the caller.
    virtual BezierBranchComponent* createInstance() const = 0;
    virtual u32 getComponentClassCRC() const = 0;
    virtual bool onTemplateLoaded(ResourceContainer* /*resources*/) { return true; }
    virtual void onTemplateDelete(ResourceContainer* /*resources*/) {}

    // The factory of template classes ("BezierBranchCoreComponentTemplate"),
    // published like the components factory.
    static void setFactory(ObjectFactory* factory);
    static ObjectFactory* getFactory();
};

} // namespace QAN
