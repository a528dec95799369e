#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/events/Event.h"

namespace QAN
{

class Actor;
class Actor_Template;
class ActorComponent_Template;
class GhostRecorderInfoBase;
class ObjectFactory;
class Vec2d;
class View;
class World;
enum HotReloadType : s32;

// One behaviour of one actor. The actor owns its components, made from the
// entries of its template's component list, and drives each through the
// hooks below; every hook does nothing here, so a component overrides only
// what it needs.
class ActorComponent : public IRTTIObject, public IEventListener
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ActorComponent, IRTTIObject)

public:
    ActorComponent() = default;
    ActorComponent(const ActorComponent&) = delete;
    ActorComponent& operator=(const ActorComponent&) = delete;
    ~ActorComponent() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // Filing at load: the actor keeps update, draw and 2D draw lists.
    virtual bool needsUpdate() const { return true; }
    virtual bool needsDraw() const { return false; }
    virtual bool needsDraw2D() const { return false; }
    // Any component answering true keeps its actor from being destroyed
    // synchronously.
    virtual bool keepAlive() const { return false; }
    virtual void Update(f32 /*dt*/) {}
    virtual void batchPrimitives(const vector<View*>& /*views*/) {}
    virtual void batchPrimitives2D(const vector<View*>& /*views*/) {}
    virtual void onTeleportReset() {}
    virtual void onSceneActive() {}
    virtual void onSceneInactive() {}
    virtual void onFinalizeLoad() {}
    virtual void onStartDestroy() {}
    virtual void onCheckpointLoaded() {}
    virtual void onBecomeActive() {}
    virtual void onBecomeInactive() {}
    virtual void onDepthChanged(f32 /*oldZ*/, f32 /*newZ*/) {}
    virtual void onScaleChanged(const Vec2d& /*oldScale*/, const Vec2d& /*newScale*/) {}
    virtual void onFlipChanged() {}
    virtual void onActorClearComponents() {}
    virtual void onApplyGhost(GhostRecorderInfoBase* /*info*/) {}
    virtual void onRecordGhost(GhostRecorderInfoBase* /*info*/) {}
    void onEvent(Event* /*event*/) override {}
    // "<actor's friendly name> - <class CRC in decimal>".
    String8 getListenerName() const override;
    virtual void onActorLoaded(HotReloadType /*hotReload*/) {}
    virtual void onUnloadResources() {}
    virtual void onResourceLoaded() {}
    virtual void onResourceReady() {}
    // Data checks: a component with nothing to check is valid.
    virtual void validate(int& isValid) { isValid = 1; }

    Actor* GetActor() const { return m_actor; }
    // The world of the actor; null without an actor or scene.
    World* getWorld() const;
    void setActor(Actor* actor) { m_actor = actor; }
    const ActorComponent_Template* getTemplate() const { return m_template; }
    void setTemplate(const ActorComponent_Template* t) { m_template = t; }

    // The factory of component classes the actor's component list is read
    // with: the game interface publishes its own while it lives; without one
    // the serializer's factory serves.
    static void setComponentsFactory(ObjectFactory* factory);
    static ObjectFactory* getComponentsFactory();

protected:
    Actor* m_actor = nullptr;
    const ActorComponent_Template* m_template = nullptr;
};

// The cooked data of one kind of component: makes the component and names
// its class so that an actor's instances can be matched against its template.
class ActorComponent_Template : public TemplateObjBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ActorComponent_Template, TemplateObjBase)

public:
    ActorComponent_Template() = default;
    ActorComponent_Template(const ActorComponent_Template&) = delete;
    ActorComponent_Template& operator=(const ActorComponent_Template&) = delete;
    ~ActorComponent_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    // The base has no cooked fields.
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    virtual void setLoadedInPlace() { m_loadedInPlace = 1; }
    // A new component of the kind this template describes; null when the
    // template makes none.
    virtual ActorComponent* createComponent() const = 0;
    virtual u32 getComponentClassCRC() const = 0;
    virtual bool onTemplateLoaded(int /*hotReload*/) { return true; }
    virtual void onTemplateDelete(int /*hotReload*/) {}

    const Actor_Template* getActorTemplate() const { return m_actorTemplate; }
    void setActorTemplate(const Actor_Template* t) { m_actorTemplate = t; }

    // The factory of component template classes, published like the
    // components factory.
    static void setTemplatesFactory(ObjectFactory* factory);
    static ObjectFactory* getTemplatesFactory();

protected:
    const Actor_Template* m_actorTemplate = nullptr;
};

// Reads or writes an actor's component list: a count, then per component its
// class CRC and its own data. Reading keeps an existing component whose class
// matches its entry and reads into it, replaces one of another class, and
// drops null entries; an unknown class fails the whole read, since the list
// holds no lengths to skip it by.
void serializeComponentList(CSerializerObject* serializer, vector<ActorComponent*>& components, u32 flags);

// Makes `components` hold one instance per entry of the template list, in
// its order: the first instance of each listed class is kept, further ones
// and those of unlisted classes are deleted, missing ones are made by their
// template entry (a template that makes none leaves a null entry). Null
// template entries are skipped and keep no position.
void fixComponentList(vector<ActorComponent*>& components, const vector<ActorComponent_Template*>& templates);

} // namespace QAN
