#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/ActorRef.h"
#include "engine/actors/Bind.h"
#include "engine/actors/BindHandler.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

class Actor_Template;
class GhostRecorderInfoBase;
class LinkComponent;

// A placed object whose behaviour lives in its components. The actor takes
// its component list from its template, drives every component through the
// placed-object life cycle, and is the broadcaster through which events sent
// to it reach its components. It can be bound to a parent actor (its
// transform then follows the parent's) and be the parent of bound children.
class Actor : public Pickable, public EventBroadcaster
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Actor, Pickable)

public:
    enum OnlineState : u32
    {
        Offline = 0,
        WaitingState = 1,
        Master = 2,
        Replica = 3,
    };

    // What a hot reload of one actor keeps across the reload.
    struct ActorHotReload
    {
        Actor* m_actorPtr = nullptr;
        u32 m_enabled : 1 = 0;
        u32 m_skipInstanceDataFile : 1 = 0;
        u32 m_useTwoStepHotreload : 1 = 0;
        vector<ObjectRef> m_childrenBeforeClear;
    };

    Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;
    ~Actor() override;

    // ---- Pickable operations
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    void requestDestruction() override;
    void computeInitialWorldTransformFromSerializedData(Vec3d& pos, f32& angle, int& flipped,
                                                        Vec2d& scale) const override;
    void getParentWorldTransform(Vec3d& parentPos, f32& parentAngle, int& flipped, Vec2d& scale) const override;
    void onLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad(int hotReload) override;
    void onStartDestroy(int hotReload) override;
    void onDestroy(int hotReload) override;
    int keepAlive() override;
    void update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void batchPrimitives2D(const vector<View*>& views) override;
    void onPickableEvent(Event* event) override;
    void onSceneActive() override;
    void onSceneInactive() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onResourceLoaded() override;
    void onResourceUnloaded() override;
    void onDepthChanged(f32 oldZ) override;
    void onScaleChanged(const Vec2d& oldScale) override;
    void onFlipChanged() override;
    void requestTemplateType() override;

    // ---- the actor's own operations
    virtual void onLoadedCheckpoint();
    virtual void onApplyGhost(GhostRecorderInfoBase* info);
    virtual void onRecordGhost(GhostRecorderInfoBase* info);
    virtual void hotReload(ActorHotReload& data, HotReloadType type);

    // ---- components
    template <typename T>
    T* GetComponent() const
    {
        return static_cast<T*>(getComponentFromStaticClassCRC(T::GetClassCRCStatic()));
    }
    // The first component of that class or derived from it, else null.
    ActorComponent* getComponentFromStaticClassCRC(u32 crc) const;
    const vector<ActorComponent*>& getComponents() const { return m_components; }
    const vector<ActorComponent*>& getUpdateComponents() const { return m_updateComponents; }
    const vector<ActorComponent*>& getDrawComponents() const { return m_drawComponents; }
    const vector<ActorComponent*>& getDraw2DComponents() const { return m_draw2DComponents; }
    // Appends the component (nothing for null) and, with `fileIt`, files it
    // in the draw and update lists as the load does.
    void AddComponent(ActorComponent* component, int fileIt);
    // With `notify` (once the lists were built) tells every component; with
    // `deleteThem` unregisters and deletes them. Empties the four lists.
    void ClearComponents(int deleteThem, int notify);
    // Makes the component list match the template's, in its order.
    void fixComponentsFromTemplate(const Actor_Template* t);

    const Actor_Template* getTemplate() const;
    // A template given directly (by a spawner); replaces the one of the path.
    void setOverrideTemplate(Actor_Template* t, int deleteWithActor);

    // ---- relations
    ActorRef getParent() const;
    Bind* getParentBind() const { return m_pParentBind; }
    Bind* getParentBindInitial() const { return m_pParentBind_Initial; }
    BindHandler& getChildrenBindHandler() { return m_childrenHandler; }
    const BindHandler& getChildrenBindHandler() const { return m_childrenHandler; }

    // ---- binding
    // Binds this actor to `parent` keeping its world transform: the offsets
    // are computed from the current transform, which becomes the initial one.
    void createParentBind(int temporary, Actor* parent, Bind::Type type, u32 typeData, int useParentFlip,
                          Bind::PropInherit scaleInherit, int removeWithParent, int isInitial);
    // Takes ownership of the bind (null unbinds).
    void setParentBind(Bind* bind, int isInitial);
    void unbindFromParent();
    void clearChildBinds(int onlyTemporary);
    void updateWorldCoordinatesFromBoundParent();
    void updateWorldCoordinatesForBoundChildren();

    // ---- bound accessors: the bind's offsets when bound, else the pickable's
    Vec3d getBoundLocalInitialPos() const;
    Vec3d getBoundLocalPos() const;
    void setBoundLocalPos(const Vec3d& pos);
    f32 getBoundLocalInitialAngle() const;
    void setBoundLocalAngle(f32 angle);
    Vec2d getBoundInitialScale() const;
    Vec2d getBoundScale() const;
    void setBoundScale(const Vec2d& scale);
    void setBoundWorldPos(const Vec3d& pos);
    void setBoundWorldInitialPos(const Vec3d& pos, int fromCurrentParentTransform);
    Vec3d getBoundWorldInitialPos(int fromCurrentParentTransform) const;
    f32 getBoundWorldInitialAngle(int fromCurrentParentTransform) const;

    // ---- queries
    f32 getRadius() const;
    Vec3d getBase() const;
    OnlineState getOnlineState() const { return m_onlineState; }
    bool isTransferringEventsToLinkChildren() const { return m_transferEventsToLinkChildren != 0; }
    bool isComponentsProcessed() const { return m_actorComponentProcessed != 0; }
    bool isComponentsFinalized() const { return m_actorComponentFinalizeLoadDone != 0; }
    bool isActorSceneActive() const { return m_actorSceneActiveDone != 0; }

    // ---- checkpoints and hot reload
    void preSaveData();
    void postLoadCheckpointData();
    void fillHotReloadData(ActorHotReload& data, int useTwoStepHotreload, int skipInstanceDataFile);
    void replaceReinitDataByCurrent();

    static IRTTIObject* CreateNewObjectStatic();

protected:
    // The initial parent bind as a serializable slot (classes that cook the
    // bind in passes of their own).
    Bind*& initialParentBindSlot() { return m_pParentBind_Initial; }

    // ---- EventBroadcaster hooks
    bool broadcastEventPreprocess(Event* event) override;
    bool broadcastEventValidation(Event* event, IEventListener* listener) override;
    void broadcastEventPostprocess(Event* event) override;

private:
    // The parent named by the current bind, when it still resolves.
    Actor* getBoundParent() const;
    // Files one component in the draw and update lists.
    void fileComponent(ActorComponent* component, bool mark2D);
    // Load steps 4 and 6: each component paired with its template entry.
    void preProcessComponents(const Actor_Template* t);
    void processComponents(const Actor_Template* t, HotReloadType hotReload);
    // The parent of the current bind through its path, from this actor.
    Actor* resolveBindParent(const Bind* bind) const;
    // The initial offsets in world space, through the parent's current or
    // initial frame; false when unbound or the frame cannot be had.
    bool getBoundInitialOffsetsInWorld(int fromCurrentParentTransform, Vec3d& pos, f32& angle) const;
    // The owning frame of an unbound actor for the initial-transform queries;
    // false when there is none.
    bool getOwningFrame(bool forPosition, Vec3d& pos, f32& angle, int& flipped, Vec2d& scale) const;

    Actor_Template* m_overrideTemplateActor = nullptr;
    vector<ActorComponent*> m_components;
    vector<ActorComponent*> m_updateComponents;
    vector<ActorComponent*> m_drawComponents;
    vector<ActorComponent*> m_draw2DComponents;
    u32 m_deleteOverrideTemplateWithActor : 1 = 0;
    u32 m_transferEventsToLinkChildren : 1 = 0;
    u32 m_actorSceneActiveDone : 1 = 0;
    u32 m_actorComponentProcessed : 1 = 0;
    u32 m_actorComponentFinalizeLoadDone : 1 = 0;
    BindHandler m_childrenHandler;
    OnlineState m_onlineState = Offline;
    Bind* m_pParentBind_Initial = nullptr;
    Bind* m_pParentBind = nullptr;
    LinkComponent* m_linkComponent = nullptr;
    s32 m_sentToLink = 0;
};

} // namespace QAN
