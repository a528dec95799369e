/*
 * Runs an actor from loading to destruction by passing each stage on to its components, its bound
 * children and its parent bind. Loading pairs components with template entries by index, resolves
 * the parent, places the children and then files the components into update and draw lists, which
 * the per-frame calls walk. A bind holds offsets from the parent, and the parent's BindHandler
 * converts between them and world coordinates, so the bound accessors work on the bind when there
 * is one and on the actor's own transform otherwise. Teardown runs through onStartDestroy and then
 * onDestroy, and a hot reload keeps the child binds.
 */
#include "engine/actors/Actor.h"

#include "core/Log.h"
#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/GhostRecorderInfo.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/actors/components/physcomponent.h"
#include "engine/events/EngineEvents.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Events/GameplayEvents.h"

#include <new>

namespace QAN
{

namespace ActorImpl
{
// Cooked masks of the actor's own sections.
constexpr u32 kMaskTemplatePath = 0xC3;
// Used the other way round from the masks beside it: any of these bits in the flags leaves the
// parent bind out, while the template path is still handled.
constexpr u32 kMaskNoParentBind = 0x1800;
constexpr u32 kMaskComponents = 0x60CF;

// Gives null both for a reference whose object is gone and for an object that is not an Actor, so
// callers need a single test.
Actor* actorOf(ObjectRef ref)
{
    return DynamicCast<Actor>(static_cast<IRTTIObject*>(ref.getObject()));
}

// A zero divisor leaves the value as it was instead of making it infinite.
f32 ratioOr(f32 n, f32 d, f32 fallback)
{
    return d != 0.f ? n / d : fallback;
}

// Places a local point in a frame by mirroring x, scaling, rotating and then translating; the
// order matters when the scale is uneven. Depth comes from localZ and not from local. With local
// (2, 1), flipped, scale (3, 1), angle 0 and pos (10, 0), x goes -2, -6, 4 and the result is (4,
// 1).
Vec3d compose(const Vec3d& local, f32 localZ, const Vec3d& pos, f32 angle, int flipped, const Vec2d& scale)
{
    Vec2d xy(flipped ? -local.m_x : local.m_x, local.m_y);
    xy = Vec2d(xy.m_x * scale.m_x, xy.m_y * scale.m_y).Rotate(angle);
    return Vec3d(xy.m_x + pos.m_x, xy.m_y + pos.m_y, localZ + pos.m_z);
}
} // namespace ActorImpl

Actor::Actor() : EventBroadcaster(String8(), 1)
{
    m_ObjectType = eActor;
    m_childrenHandler.setOwner(this);
}

Actor::~Actor()
{
    // Each entry leaves the list before its component is destroyed: a
    // component's destructor may look for its siblings, and must never meet
    // one already freed.
    for (ActorComponent*& component : m_components)
    {
        ActorComponent* dying = component;
        component = nullptr;
        if (!dying)
            continue;
        unregisterListener(dying);
        deleteCategory(dying);
    }
    // After onLoaded both pointers name the same bind, so the current one is deleted here only
    // when it is a separate object.
    if (m_pParentBind != m_pParentBind_Initial)
        deleteCategory(m_pParentBind);
    deleteCategory(m_pParentBind_Initial);
    // onDestroy may have deleted the override already; it nulls the pointer then, which keeps this
    // from deleting it twice.
    if (m_overrideTemplateActor && m_deleteOverrideTemplateWithActor)
        deleteCategory(m_overrideTemplateActor);
}

QAN_IMPLEMENT_SERIALIZE(Actor)

void Actor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // A temporary bind has to go before the parent class or the bind section is written, so this
    // comes ahead of both.
    if (!serializer->isReading())
        preSaveData();
    QAN_SERIALIZE_PARENT(Pickable);
    if (serializer->meetsConditionFlags(flags, ActorImpl::kMaskTemplatePath))
    {
        QAN_SERIALIZE_MEMBER(m_templatePath);
        if (!(flags & ActorImpl::kMaskNoParentBind))
        {
            // A read replaces the initial bind: the actor leaves its parent first.
            if (serializer->isReading() && (m_pParentBind || m_pParentBind_Initial))
                unbindFromParent();
            QAN_SERIALIZE_OBJECT(m_pParentBind_Initial);
        }
    }
    // Closed whether or not the condition held, so that each meetsConditionFlags has its match.
    serializer->closeCondition();
    if (serializer->meetsConditionFlags(flags, ActorImpl::kMaskComponents))
        serializeComponentList(serializer, m_components, flags);
    serializer->closeCondition();
}

IRTTIObject* Actor::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) Actor();
}

IRTTIObject* Actor::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

// ---------------------------------------------------------------- components

ActorComponent* Actor::getComponentFromStaticClassCRC(u32 crc) const
{
    // The first match in list order wins. Null entries are skipped, as the list can hold them
    // during loading and while components are being destroyed.
    for (ActorComponent* component : m_components)
        if (component && component->IsClassCRC(crc))
            return component;
    return nullptr;
}

// Sorts one component into the per-frame lists. The draw lists exclude each other: a component
// that asks for both kinds of drawing goes only into m_drawComponents. Updating is independent of
// that, so one component can be in an update list and a draw list. The component must not be null,
// because the per-frame loops do not check.
void Actor::fileComponent(ActorComponent* component, bool mark2D)
{
    if (component->needsDraw())
    {
        m_drawComponents.push_back(component);
    }
    else if (component->needsDraw2D())
    {
        m_draw2DComponents.push_back(component);
        if (mark2D)
            setIs2D(1);
    }
    if (component->needsUpdate())
        m_updateComponents.push_back(component);
}

void Actor::AddComponent(ActorComponent* component, int fileIt)
{
    if (!component)
        return;
    m_components.push_back(component);
    // The owner is set before filing, so the needs queries in fileComponent can already reach the
    // actor.
    component->setActor(this);
    if (fileIt)
        fileComponent(component, false);
}

// Empties all the component lists. Without deleteThem the components are only forgotten, and
// whoever else holds them must free them. The notice goes out only if processComponents has run,
// and it reaches every component while its siblings are all still alive.
void Actor::ClearComponents(int deleteThem, int notify)
{
    if (notify && m_actorComponentProcessed)
        for (ActorComponent* component : m_components)
            if (component)
                component->onActorClearComponents();
    if (deleteThem)
    {
        for (ActorComponent*& component : m_components)
        {
            ActorComponent* dying = component;
            // The entry is nulled before the delete, so a search made from the dying component's
            // destructor skips it.
            component = nullptr;
            if (!dying)
                continue;
            unregisterListener(dying);
            deleteCategory(dying);
        }
    }
    m_components.clear();
    // These lists hold the same pointers as m_components without owning them; left filled, the
    // next frame would call into components already freed.
    m_updateComponents.clear();
    m_drawComponents.clear();
    m_draw2DComponents.clear();
    m_actorComponentProcessed = 0;
}

void Actor::fixComponentsFromTemplate(const Actor_Template* t)
{
    if (t)
        fixComponentList(m_components, t->m_components);
}

const Actor_Template* Actor::getTemplate() const
{
    // The unchecked cast relies on the two places here that set a template: requestTemplateType
    // asks for an Actor_Template, and the override is one by its type.
    return static_cast<const Actor_Template*>(m_templatePickable);
}

void Actor::setOverrideTemplate(Actor_Template* t, int deleteWithActor)
{
    // Takes effect at the next onLoaded, which puts the override in place of the requested
    // template.
    m_overrideTemplateActor = t;
    m_deleteOverrideTemplateWithActor = deleteWithActor ? 1 : 0;
}

// ---------------------------------------------------------------- loading

void Actor::requestTemplateType()
{
    TemplateDatabase* database = TemplateDatabase::getptr();
    // The request is made under m_reference, and onLoaded releases it with the same reference if
    // an override takes over.
    m_templatePickable = database ? database->requestTemplate<Actor_Template>(m_templatePath, m_reference) : nullptr;
}

// Gives the components their template and owner in a pass of its own, before processComponents
// calls the first onActorLoaded, so a component that looks for a sibling there finds one already
// set up. Entries pair by index, and the shorter list ends the loop.
void Actor::preProcessComponents(const Actor_Template* t)
{
    for (u32 i = 0; i < m_components.size() && i < t->m_components.size(); ++i)
    {
        ActorComponent* component = m_components[i];
        const ActorComponent_Template* entry = t->m_components[i];
        if (!component || !entry)
            continue;
        component->setTemplate(entry);
        component->setActor(this);
        if (component->needsDraw2D())
            setIs2D(1);
    }
}

// Tells the components they are loaded, drops the unusable ones and rebuilds the per-frame lists.
// The index i walks the template and c the components; c stays put on a removal, because the next
// component slides into that place. With entries A, null, C and components a, x, c, the second
// step removes x and the third pairs c with C.
void Actor::processComponents(const Actor_Template* t, HotReloadType hotReload)
{
    u32 c = 0;
    for (u32 i = 0; i < t->m_components.size() && c < m_components.size(); ++i)
    {
        ActorComponent* component = m_components[c];
        const ActorComponent_Template* entry = t->m_components[i];
        if (!component || !entry)
        {
            // No template entry to pair it with, or nothing was made.
            m_components.removeAt(c);
            if (component)
                deleteCategory(component);
            continue;
        }
        component->onActorLoaded(hotReload);
        // Looked up only while the flag is 0, so the first link component that asks for the
        // transfer settles it; onDestroy resets it for a hot reload.
        if (!m_transferEventsToLinkChildren && component->IsClassCRC(LinkComponent::GetClassCRCStatic()))
            if (const auto* link = DynamicCast<LinkComponent_Template>(entry))
                m_transferEventsToLinkChildren = link->m_transferEventsToChildren ? 1 : 0;
        ++c;
    }
    m_actorComponentProcessed = 1;
    // Refilled from nothing, since AddComponent may have filed some components already and they
    // would otherwise be updated or drawn twice.
    m_updateComponents.clear();
    m_drawComponents.clear();
    m_draw2DComponents.clear();
    for (ActorComponent* component : m_components)
        if (component)
            fileComponent(component, true);
}

// Loads in a fixed order: the template is settled first, components get their entries, the parent
// is resolved, bound children are placed, and only then are components told that they are loaded.
// Without a template the component steps are skipped, but binding still takes place.
void Actor::onLoaded(HotReloadType hotReload)
{
    Pickable::onLoaded(hotReload);

    if (m_overrideTemplateActor)
    {
        // The requested template is given back before the override replaces it. On a later load
        // the pointer may already be the override, which the comparison keeps from being released
        // to the database.
        if (m_templatePickable && m_templatePickable != m_overrideTemplateActor)
            if (TemplateDatabase* database = TemplateDatabase::getptr())
                database->releaseTemplate(m_templatePickable->getFile(), m_reference);
        m_templatePickable = m_overrideTemplateActor;
    }
    const Actor_Template* t = getTemplate();
    if (!t)
    {
        // The template failed to load: the components cannot be matched or
        // paired, so the actor keeps them untouched and its data is marked
        // in error.
        for (ActorComponent* component : m_components)
            if (component)
                component->setActor(this);
        m_bHasDataError = 1;
        QAN_LOG_ERROR("Actor '%s': no template '%s'", m_userFriendly.cStr(), m_templatePath.toString8().cStr());
    }
    else
    {
        fixComponentsFromTemplate(t);
        if (t->m_forceEnvironment)
            setUpdateGroup(WorldUpdate::UpdateGroup_Environment);
        preProcessComponents(t);
    }

    // From here both pointers share one bind, which is why the code that frees binds compares them
    // first.
    m_pParentBind = m_pParentBind_Initial;
    Actor* parent = m_pParentBind ? resolveBindParent(m_pParentBind) : nullptr;
    if (parent)
        parent->m_childrenHandler.addChild(this, 1);
    // Children bound earlier are moved to this actor's loaded transform before its components run
    // onActorLoaded.
    updateWorldCoordinatesForBoundChildren();

    if (t)
        processComponents(t, hotReload);

    // Done after processComponents, so that the parent's box takes in the box this actor has once
    // its components are loaded.
    if (parent)
        parent->growAABB3d(getAABB3d());
    // An actor without a template starts enabled, as there is no start-paused setting to read.
    m_isEnabled = (t && t->m_startPaused) ? 0 : 1;
}

// Finishes loading for the components. Without a template it stops before them and the done flag
// stays 0, so onStartDestroy will not send them the matching call either.
void Actor::onFinalizeLoad(int hotReload)
{
    Pickable::onFinalizeLoad(hotReload);
    setName(m_userFriendly);
    if (!getTemplate())
        return;
    for (ActorComponent* component : m_components)
        if (component)
            component->onFinalizeLoad();
    m_actorComponentFinalizeLoadDone = 1;
}

// ---------------------------------------------------------------- activation

void Actor::onSceneActive()
{
    Pickable::onSceneActive();
    // The count is taken once, so components added by a callback are not called in this pass, and
    // the second test stops the loop if a callback shortens the list. With three components, one
    // added by the first leaves the count at 3.
    const u32 count = m_components.size();
    for (u32 i = 0; i < count && i < m_components.size(); ++i)
        if (m_components[i])
            m_components[i]->onSceneActive();
    m_actorSceneActiveDone = 1;
    m_childrenHandler.onSceneActive();
    if (m_pParentBind)
        m_pParentBind->onSceneActive(this);
}

// Undoes onSceneActive in the opposite order of stages: bind, children, components, then the base
// class. The components themselves are still walked from first to last.
void Actor::onSceneInactive()
{
    if (m_pParentBind)
        m_pParentBind->onSceneInactive(this);
    m_childrenHandler.onSceneInactive();
    const u32 count = m_components.size();
    for (u32 i = 0; i < count && i < m_components.size(); ++i)
        if (m_components[i])
            m_components[i]->onSceneInactive();
    m_actorSceneActiveDone = 0;
    Pickable::onSceneInactive();
}

void Actor::onBecomeActive()
{
    Pickable::onBecomeActive();
    for (ActorComponent* component : m_components)
        if (component)
            component->onBecomeActive();
}

void Actor::onBecomeInactive()
{
    Pickable::onBecomeInactive();
    for (ActorComponent* component : m_components)
        if (component)
            component->onBecomeInactive();
}

// ---------------------------------------------------------------- per frame

void Actor::update(f32 dt)
{
    // Components grow the box again as they update.
    setAABB(AABB(get2DPos()));
    // Needs no null test, since only fileComponent fills this list and its callers pass it no
    // null.
    for (ActorComponent* component : m_updateComponents)
        component->Update(dt);
    // Comes after the components, so any move they made this frame is already in the actor's
    // transform when the children are handled.
    m_childrenHandler.update(dt);
}

void Actor::batchPrimitives(const vector<View*>& views)
{
    for (ActorComponent* component : m_drawComponents)
        component->batchPrimitives(views);
}

void Actor::batchPrimitives2D(const vector<View*>& views)
{
    for (ActorComponent* component : m_draw2DComponents)
        component->batchPrimitives2D(views);
}

// One component's wish is enough. requestDestruction asks this and puts the deletion off when the
// answer is 1.
int Actor::keepAlive()
{
    for (ActorComponent* component : m_components)
        if (component && component->keepAlive())
            return 1;
    return 0;
}

// Runs two full passes, so that every component has handled the loaded resources before the first
// one is told that they are ready.
void Actor::onResourceLoaded()
{
    for (ActorComponent* component : m_components)
        if (component)
            component->onResourceLoaded();
    for (ActorComponent* component : m_components)
        if (component)
            component->onResourceReady();
}

void Actor::onResourceUnloaded()
{
    for (ActorComponent* component : m_components)
        if (component)
            component->onUnloadResources();
}

void Actor::onDepthChanged(f32 oldZ)
{
    // Without a template the components were never paired with their entries, so they are not
    // notified.
    if (!getTemplate())
        return;
    for (ActorComponent* component : m_components)
        if (component)
            component->onDepthChanged(oldZ, getDepth());
}

// Tells the components, then keeps the bind's local scale in step, so that parent scale times
// local scale gives the actor's new scale. With an actor scale of 3 and a parent scale of 2 the
// local scale becomes 1.5; an axis where the parent's scale is 0 keeps its old local value.
void Actor::onScaleChanged(const Vec2d& oldScale)
{
    const Vec2d scale = getScale();
    for (ActorComponent* component : m_components)
        if (component)
            component->onScaleChanged(oldScale, scale);
    if (const Actor* parent = getBoundParent())
    {
        const Vec2d parentScale = parent->getScale();
        Vec2d& local = m_pParentBind->m_localScale;
        local = Vec2d(ActorImpl::ratioOr(scale.m_x, parentScale.m_x, local.m_x),
                      ActorImpl::ratioOr(scale.m_y, parentScale.m_y, local.m_y));
    }
}

void Actor::onFlipChanged()
{
    for (ActorComponent* component : m_components)
        if (component)
            component->onFlipChanged();
}

// ---------------------------------------------------------------- events

void Actor::onPickableEvent(Event* event)
{
    // The broadcast comes back to this class through the three hooks below: preprocess, validation
    // per listener, and postprocess.
    broadcastEvent(event);
}

// Applies teleport and pause to the actor itself and prepares the link state that the other two
// hooks read. An actor waiting for destruction refuses the event before anything is changed.
bool Actor::broadcastEventPreprocess(Event* event)
{
    if (isDestructionRequested())
        return false;
    if (const auto* teleport = DynamicCast<EventTeleport>(event))
    {
        if (teleport->m_applyPosAndAngle)
        {
            // The new transform is set before onTeleportReset, so components reset themselves at
            // the destination. A teleport that does not apply its position skips the reset as
            // well.
            setPos(teleport->m_pos);
            setAngle(teleport->m_angle);
            if (teleport->m_reset)
                for (ActorComponent* component : m_components)
                    if (component)
                        component->onTeleportReset();
        }
    }
    else if (const auto* pause = DynamicCast<EventPause>(event))
    {
        m_isEnabled = pause->m_pause ? 0 : 1;
    }
    // Looked up anew for each broadcast, because the component may have been removed since the
    // last one; the flag is cleared with it so that an earlier event cannot suppress this one's
    // forwarding.
    m_linkComponent = m_transferEventsToLinkChildren ? GetComponent<LinkComponent>() : nullptr;
    m_sentToLink = 0;
    return true;
}

bool Actor::broadcastEventValidation(Event*, IEventListener* listener)
{
    // Notes that the link component is itself among the listeners and so receives the event
    // directly; the postprocess then does not forward it a second time. No listener is turned down
    // here.
    if (m_linkComponent && listener == static_cast<IEventListener*>(m_linkComponent))
        m_sentToLink = 1;
    return true;
}

void Actor::broadcastEventPostprocess(Event* event)
{
    if (auto* query = DynamicCast<EventQueryPosition>(event))
    {
        // Answers only when no listener did: m_set marks the query as filled, so a component's own
        // position takes precedence over the actor's.
        if (query->m_requestData && !query->m_set)
        {
            query->m_pos = getPos();
            query->m_angle = getAngle();
            query->m_scale = getScale();
            query->m_set = 1;
        }
    }
    if (!m_sentToLink && m_transferEventsToLinkChildren && m_linkComponent)
        m_linkComponent->sendEventToChildren(event, 0);
}

// ---------------------------------------------------------------- destruction

void Actor::requestDestruction()
{
    if (m_destructionRequested)
        return;
    if (m_asyncLoad || !m_scene || keepAlive())
    {
        // Deleted later by the world manager.
        m_destructionRequested = 1;
        return;
    }
    // The children are asked first, while the list that names them is still filled;
    // clearChildBinds(0) clears it two steps later.
    m_childrenHandler.requestChildrenDestruction();
    unbindFromParent();
    clearChildBinds(0);
    Pickable::requestDestruction();
}

// First half of the teardown: components are warned while everything still exists, then binds are
// cut. Clearing the flag keeps a second call from warning them again.
void Actor::onStartDestroy(int hotReload)
{
    if (m_actorComponentFinalizeLoadDone)
    {
        for (ActorComponent* component : m_components)
            if (component)
                component->onStartDestroy();
        m_actorComponentFinalizeLoadDone = 0;
    }
    if (m_overrideTemplateActor && m_templatePickable)
    {
        // The override's container and pointer are taken off before the base class runs, so the
        // base sees no template on an actor that uses an override.
        if (ResourceContainer* container = m_overrideTemplateActor->getResourceContainer())
            removeResourceContainer(container);
        m_templatePickable = nullptr;
    }
    Pickable::onStartDestroy(hotReload);
    unbindFromParent();
    // A hot reload leaves the children bound, because the actor comes back and they are to follow
    // it again.
    if (!hotReload)
        clearChildBinds(0);
}

// Second half of the teardown: frees components, an owned override and the listeners, then lets
// the base class finish. The unbinding repeats that of onStartDestroy and does nothing harmful
// when no bind is left.
void Actor::onDestroy(int hotReload)
{
    ClearComponents(1, 1);
    // A hot reload keeps the override, since the next onLoaded installs it again.
    if (m_overrideTemplateActor && !hotReload && m_deleteOverrideTemplateWithActor)
    {
        if (m_templatePickable == m_overrideTemplateActor)
            m_templatePickable = nullptr;
        deleteCategory(m_overrideTemplateActor);
        m_overrideTemplateActor = nullptr;
    }
    clearListeners();
    // processComponents reads the setting only while this is 0, so the reset lets a changed link
    // template take effect.
    if (hotReload)
        m_transferEventsToLinkChildren = 0;
    Pickable::onDestroy(hotReload);
    unbindFromParent();
    if (!hotReload)
        clearChildBinds(0);
}

// ---------------------------------------------------------------- checkpoints, hot reload, ghosts

void Actor::preSaveData()
{
    // Only a temporary current bind is dropped; any other stays and can be saved.
    if (m_pParentBind && m_pParentBind->isTemporary())
        unbindFromParent();
}

void Actor::postLoadCheckpointData()
{
    onLoadedCheckpoint();
}

void Actor::onLoadedCheckpoint()
{
    for (ActorComponent* component : m_components)
        if (component)
            component->onCheckpointLoaded();
}

void Actor::fillHotReloadData(ActorHotReload& data, int useTwoStepHotreload, int skipInstanceDataFile)
{
    // The enabled state is recorded before the reset, and hotReload hands it back to
    // finalizeReload.
    data.m_actorPtr = this;
    data.m_enabled = m_isEnabled ? 1 : 0;
    data.m_useTwoStepHotreload = useTwoStepHotreload ? 1 : 0;
    data.m_skipInstanceDataFile = skipInstanceDataFile ? 1 : 0;
}

// Resets the actor and reloads it in the same call, unless the data asks for two steps; then only
// the reset and the copy of the child references are done here.
void Actor::hotReload(ActorHotReload& data, HotReloadType type)
{
    hotReloadReset(0);
    data.m_childrenBeforeClear = m_childrenHandler.getChildren();
    if (!data.m_useTwoStepHotreload)
        finalizeReload(data.m_enabled, type);
}

void Actor::replaceReinitDataByCurrent()
{
    // The current state becomes the one to restore: the kept archives of the
    // earlier state go.
    if (ActorsManager* actors = Singletons::get()->m_ActorsManager)
        if (isSerializable() && actors->isActorRegistered(this))
        {
            actors->unregisterSerializeDataActor(this);
            actors->registerSerializeDataActor(this);
        }
    m_childrenHandler.replaceReinitDataByCurrent();
}

void Actor::onRecordGhost(GhostRecorderInfoBase* info)
{
    // Components are called even when info is null, so their handlers have to accept that.
    if (info)
        info->m_pos = getPos();
    for (ActorComponent* component : m_components)
        if (component)
            component->onRecordGhost(info);
}

void Actor::onApplyGhost(GhostRecorderInfoBase* info)
{
    for (ActorComponent* component : m_components)
        if (component)
            component->onApplyGhost(info);
}

// ---------------------------------------------------------------- queries

ActorRef Actor::getParent() const
{
    // Returns the reference as the bind holds it, without checking that it leads to a living
    // actor; getBoundParent does that check.
    return m_pParentBind ? ActorRef(m_pParentBind->m_runtimeParent) : ActorRef();
}

f32 Actor::getRadius() const
{
    const PhysComponent* phys = GetComponent<PhysComponent>();
    return phys ? phys->getRadius() : 0.f;
}

// The point at the actor's radius straight below its centre, turned with the actor. At (5, 5) with
// radius 2 it is (5, 3) for angle 0 and (7, 5) for a quarter turn. Without a PhysComponent the
// radius is 0 and this is the position itself.
Vec3d Actor::getBase() const
{
    const f32 r = getRadius();
    Vec2d cs;
    Vec2d::CosSin(&cs, m_angle);
    const Vec3d pos = getPos();
    return Vec3d(pos.m_x + r * cs.m_y, pos.m_y - r * cs.m_x, pos.m_z);
}

// ---------------------------------------------------------------- binding

Actor* Actor::getBoundParent() const
{
    // A non-null result also proves that m_pParentBind is set, which callers rely on when they use
    // the bind without a test.
    return m_pParentBind ? ActorImpl::actorOf(m_pParentBind->m_runtimeParent) : nullptr;
}

Actor* Actor::resolveBindParent(const Bind* bind) const
{
    // The object found last, while it lives; otherwise, for a path without
    // levels, the object of that name in this actor's scene. Paths through
    // sub-scenes need the scene tree's own lookup.
    const ObjectPath& path = bind->m_parent;
    // A living cached object that is not an Actor gives null here; the search by name is not tried
    // after it.
    if (BaseObject* cached = path.m_objRef.getObject())
        return DynamicCast<Actor>(static_cast<IRTTIObject*>(cached));
    if (path.m_absolute || !path.m_levels.empty() || !m_scene)
        return nullptr;
    Pickable* found = m_scene->getPickableFromUserFriendly(path.m_strId);
    if (!found)
        return nullptr;
    // Remembered in the bind's path, so the next call takes the short way above.
    path.m_objRef = found->getRef();
    return DynamicCast<Actor>(static_cast<IRTTIObject*>(found));
}

// Binds the actor to a parent without moving it: its present transform is turned into offsets from
// the parent, and only then is the bind installed and the world transform recomputed from it.
void Actor::createParentBind(int temporary, Actor* parent, Bind::Type type, u32 typeData, int useParentFlip,
                             Bind::PropInherit scaleInherit, int removeWithParent, int isInitial)
{
    if (!parent)
        return;
    Bind* bind = new (MemoryId::mId_Gameplay) Bind();
    if (!bind)
        return;
    bind->m_temporaryBind = temporary ? 1 : 0;
    bind->m_type = type;
    bind->m_typeData = typeData;
    bind->m_useParentFlip = useParentFlip ? 1 : 0;
    bind->m_scalePropInherit = scaleInherit;
    bind->m_removeWithParent = removeWithParent ? 1 : 0;
    Vec3d localPos;
    f32 localAngle = 0.f;
    // On failure the new bind is discarded and the actor keeps the bind it had, because
    // setParentBind has not run yet.
    if (!parent->m_childrenHandler.computeLocalCoordinates(bind, getPos(), getAngle(), localPos, localAngle))
    {
        deleteCategory(bind);
        return;
    }
    bind->m_initialPositionOffset = localPos;
    bind->m_positionOffset = localPos;
    bind->m_initialAngleOffset.SetRadians(localAngle);
    bind->m_angleOffset.SetRadians(localAngle);
    // Relative to the parent's scale, so that combining the two gives the
    // actor its own scale back; a zero parent component keeps the actor's.
    const Vec2d own = getScale();
    // An actor scale of (3, 4) under a parent scale of (2, 0) gives the local scale (1.5, 4).
    const Vec2d parentScale = parent->getScale();
    const Vec2d scale(ActorImpl::ratioOr(own.m_x, parentScale.m_x, own.m_x),
                      ActorImpl::ratioOr(own.m_y, parentScale.m_y, own.m_y));
    bind->m_initialLocalScale = scale;
    bind->m_localScale = scale;
    // Relative within one scene, else absolute; both keep the parent found.
    bind->m_parent = ObjectPath();
    bind->m_parent.m_strId = parent->getUserFriendly();
    bind->m_parent.m_objRef = parent->getRef();
    bind->m_parent.m_absolute = (m_scene && m_scene == parent->getScene()) ? 0 : 1;

    // Kept because updateWorldCoordinates may write a new depth; a 2D actor gets its old one back.
    const f32 depth = getDepth();
    setParentBind(bind, isInitial);
    parent->m_childrenHandler.updateWorldCoordinates(this, bind, 0);
    if (getIs2D())
        setDepth(depth);
    // Comes last, so that the stored initial transform is the one the finished bind produced.
    storeCurrentTransformationToInitial();
}

// Takes ownership of the bind and installs it in place of the old one; null just unbinds. The bind
// already held must not be passed, since unbinding frees it first. If the parent cannot be
// resolved the bind is kept, but the actor enters no child list.
void Actor::setParentBind(Bind* bind, int isInitial)
{
    unbindFromParent();
    if (isInitial)
        m_pParentBind_Initial = bind;
    m_pParentBind = bind;
    if (!bind)
        return;
    if (Actor* parent = resolveBindParent(bind))
        parent->m_childrenHandler.addChild(this, 0);
}

// Leaves the parent and frees both binds, the initial one included. The parent is looked up first
// because it is read from the current bind.
void Actor::unbindFromParent()
{
    if (Actor* parent = getBoundParent())
        parent->m_childrenHandler.removeChild(this);
    if (m_pParentBind_Initial)
    {
        // The same object under both names is freed once, through the initial pointer.
        if (m_pParentBind != m_pParentBind_Initial)
            deleteCategory(m_pParentBind);
        deleteCategory(m_pParentBind_Initial);
        m_pParentBind_Initial = nullptr;
        m_pParentBind = nullptr;
        return;
    }
    deleteCategory(m_pParentBind);
    m_pParentBind = nullptr;
}

void Actor::clearChildBinds(int onlyTemporary)
{
    if (!onlyTemporary)
    {
        m_childrenHandler.clear();
        return;
    }
    // Walks a copy, since removeChild changes the handler's list during the loop.
    const vector<ObjectRef> children = m_childrenHandler.getChildren();
    for (ObjectRef ref : children)
    {
        Actor* child = ActorImpl::actorOf(ref);
        if (child && child->m_pParentBind && child->m_pParentBind->isTemporary())
            m_childrenHandler.removeChild(child);
    }
}

void Actor::updateWorldCoordinatesFromBoundParent()
{
    if (const Actor* parent = getBoundParent())
        parent->m_childrenHandler.updateWorldCoordinates(this, m_pParentBind, 0);
}

// Re-places each living child from its bind, then makes the result the child's initial position
// and rotation too, so that its initial transform matches the loaded parent.
void Actor::updateWorldCoordinatesForBoundChildren()
{
    const vector<ObjectRef> children = m_childrenHandler.getChildren();
    for (ObjectRef ref : children)
    {
        Actor* child = ActorImpl::actorOf(ref);
        if (!child)
            continue;
        m_childrenHandler.updateWorldCoordinates(child, child->m_pParentBind, 0);
        child->setWorldInitialPos(child->getPos(), 0, nullptr, 0);
        child->setWorldInitialRot(child->getAngle(), 0, nullptr);
    }
}

// ---------------------------------------------------------------- bound accessors

Vec3d Actor::getBoundLocalInitialPos() const
{
    if (m_pParentBind)
        return m_pParentBind->m_initialPositionOffset;
    return Vec3d(m_initialPos.m_x, m_initialPos.m_y, getLocalInitialZ());
}

// A bound actor answers with its offset unscaled. An unbound 2D actor answers in
// reference-resolution units: with a factor of 0.5, a local x of 200 reads as 100.
// setBoundLocalPos converts the other way.
Vec3d Actor::getBoundLocalPos() const
{
    if (m_pParentBind)
        return m_pParentBind->m_positionOffset;
    Vec3d pos = getLocalPos();
    if (getIs2D())
        pos *= currentResolutionToReferenceFactor();
    return pos;
}

void Actor::setBoundLocalPos(const Vec3d& pos)
{
    if (m_pParentBind)
    {
        m_pParentBind->m_positionOffset = pos;
        // The offset alone does not move the actor, so its world position is recomputed at once;
        // with no living parent only the offset is stored.
        if (const Actor* parent = getBoundParent())
            parent->m_childrenHandler.updateWorldCoordinates(this, m_pParentBind, 0);
        return;
    }
    setLocalPos(getIs2D() ? pos * referenceToCurrentResolutionFactor() : pos);
}

f32 Actor::getBoundLocalInitialAngle() const
{
    return m_pParentBind ? m_pParentBind->m_initialAngleOffset.ToRadians() : m_initialAngle.ToRadians();
}

void Actor::setBoundLocalAngle(f32 angle)
{
    if (m_pParentBind)
        m_pParentBind->m_angleOffset.SetRadians(angle);
    else
        setLocalAngle(angle);
}

Vec2d Actor::getBoundInitialScale() const
{
    if (getBoundParent() && m_pParentBind->m_scalePropInherit == Bind::PropInherit_Combine)
        return m_pParentBind->m_initialLocalScale;
    return getLocalInitialScale();
}

// The bind's local scale counts only with a living parent and combined inheritance. In other cases
// the actor's own scale is returned, converted to reference-resolution units in 2D.
Vec2d Actor::getBoundScale() const
{
    if (getBoundParent() && m_pParentBind->m_scalePropInherit == Bind::PropInherit_Combine)
        return m_pParentBind->m_localScale;
    Vec2d scale = getScale();
    if (getIs2D())
        scale *= currentResolutionToReferenceFactor();
    return scale;
}

void Actor::setBoundScale(const Vec2d& scale)
{
    if (getBoundParent() && m_pParentBind->m_scalePropInherit == Bind::PropInherit_Combine)
    {
        m_pParentBind->m_localScale = scale;
        return;
    }
    setScale(getIs2D() ? scale * referenceToCurrentResolutionFactor() : scale);
}

// Recomputes the offset along with the position; with the old offset, the next update from the
// parent would move the actor back. The local angle is computed as well but not stored.
void Actor::setBoundWorldPos(const Vec3d& pos)
{
    if (const Actor* parent = getBoundParent())
    {
        Vec3d local;
        f32 angle = 0.f;
        if (parent->m_childrenHandler.computeLocalCoordinates(m_pParentBind, pos, getAngle(), local, angle))
            m_pParentBind->m_positionOffset = local;
    }
    setPos(pos);
}

// Changes only the initial offset when bound, measured from the parent's current or initial
// transform as the flag says. A bind whose parent is not there leaves everything as it was.
void Actor::setBoundWorldInitialPos(const Vec3d& pos, int fromCurrentParentTransform)
{
    if (!m_pParentBind)
    {
        setWorldInitialPos(pos, fromCurrentParentTransform, nullptr, 0);
        return;
    }
    const Actor* parent = getBoundParent();
    if (!parent)
        return;
    const BindHandler& handler = parent->m_childrenHandler;
    Vec3d local;
    f32 angle = 0.f;
    const bool ok = fromCurrentParentTransform
                        ? handler.computeLocalCoordinates(m_pParentBind, pos, getAngle(), local, angle)
                        : handler.computeLocalInitialCoordinates(m_pParentBind, pos, getAngle(), local, angle);
    if (ok)
        m_pParentBind->m_initialPositionOffset = local;
}

// Finds the frame an unbound actor lives in: the sub-scene's holder if there is one, else the
// world. On false the outputs are untouched. A 2D actor directly in a world has no frame for its
// position, but does have one for its angle.
bool Actor::getOwningFrame(bool forPosition, Vec3d& pos, f32& angle, int& flipped, Vec2d& scale) const
{
    if (!m_scene)
        return false;
    if (const Pickable* holder = m_scene->m_SubSceneActorHolder)
    {
        pos = holder->getPos();
        angle = holder->getAngle();
        flipped = holder->getIsFlipped();
        scale = holder->getScale();
        return true;
    }
    const World* world = m_scene->getWorld();
    if (!world || (forPosition && getIs2D()))
        return false;
    pos = world->getPos();
    angle = world->getAngle();
    flipped = world->getIsFlipped();
    scale = world->getScale();
    return true;
}

bool Actor::getBoundInitialOffsetsInWorld(int fromCurrentParentTransform, Vec3d& pos, f32& angle) const
{
    const Actor* parent = getBoundParent();
    if (!parent)
        return false;
    const BindHandler& handler = parent->m_childrenHandler;
    const Vec3d offset = m_pParentBind->m_initialPositionOffset;
    const f32 offsetAngle = m_pParentBind->m_initialAngleOffset.ToRadians();
    // False also covers a failed conversion, and both callers then go on as if the actor were
    // unbound.
    return fromCurrentParentTransform
               ? handler.computeWorldCoordinates(m_pParentBind, offset, offsetAngle, pos, angle)
               : handler.computeWorldInitialCoordinates(m_pParentBind, offset, offsetAngle, pos, angle);
}

// Tries the bind first, then the stored world position, or with the flag set the local position
// composed with the owning frame's current transform. Without such a frame, local and world are
// the same.
Vec3d Actor::getBoundWorldInitialPos(int fromCurrentParentTransform) const
{
    Vec3d world;
    f32 worldAngle = 0.f;
    if (getBoundInitialOffsetsInWorld(fromCurrentParentTransform, world, worldAngle))
        return world;
    if (!fromCurrentParentTransform)
        return getWorldInitialPos();
    Vec3d pos;
    f32 angle = 0.f;
    int flipped = 0;
    Vec2d scale;
    const Vec3d local = getLocalInitialPos();
    if (!getOwningFrame(true, pos, angle, flipped, scale))
        return local;
    return ActorImpl::compose(local, getLocalInitialZ(), pos, angle, flipped, scale);
}

f32 Actor::getBoundWorldInitialAngle(int fromCurrentParentTransform) const
{
    Vec3d world;
    f32 worldAngle = 0.f;
    if (getBoundInitialOffsetsInWorld(fromCurrentParentTransform, world, worldAngle))
        return worldAngle;
    if (!fromCurrentParentTransform)
        return getWorldInitialRot();
    Vec3d pos;
    f32 frameAngle = 0.f;
    int flipped = 0;
    Vec2d scale;
    const f32 local = m_initialAngle.ToRadians();
    if (!getOwningFrame(false, pos, frameAngle, flipped, scale))
        return local;
    // Mirroring reverses the sense of rotation, so the local angle changes sign before the frame's
    // is added: 0.5 in a flipped frame at 0.2 gives -0.3.
    return (flipped ? -local : local) + frameAngle;
}

// ---------------------------------------------------------------- transform queries

void Actor::computeInitialWorldTransformFromSerializedData(Vec3d& pos, f32& angle, int& flipped, Vec2d& scale) const
{
    const Actor* parent = getBoundParent();
    Vec3d world;
    f32 worldAngle = 0.f;
    // Without a usable bind the base class computes all four outputs; they are first written after
    // this test, so a failed conversion leaves no partial result.
    if (!parent || !parent->m_childrenHandler.computeWorldInitialCoordinates(
                       m_pParentBind, m_pParentBind->m_initialPositionOffset,
                       m_pParentBind->m_initialAngleOffset.ToRadians(), world, worldAngle))
    {
        Pickable::computeInitialWorldTransformFromSerializedData(pos, angle, flipped, scale);
        return;
    }
    pos = world;
    angle = worldAngle;
    scale = getLocalInitialScale();
    flipped = m_initialFlip;
    if (const Pickable* holder = m_scene ? m_scene->m_SubSceneActorHolder : nullptr)
    {
        Vec3d holderPos;
        f32 holderAngle = 0.f;
        int holderFlip = 0;
        Vec2d holderScale;
        // The holder may be bound or nested itself, so it works out its own initial transform.
        // Only its flip and scale are used, as position and angle are already in world
        // coordinates.
        holder->computeInitialWorldTransformFromSerializedData(holderPos, holderAngle, holderFlip, holderScale);
        // Toggled rather than set, because two flips cancel out.
        if (holderFlip)
            flipped = flipped ? 0 : 1;
        scale *= holderScale;
    }
    else if (const World* w = m_scene ? m_scene->getWorld() : nullptr)
    {
        if (w->getIsFlipped())
            flipped = flipped ? 0 : 1;
        scale *= w->getScale();
    }
}

// With a usable bind only position and angle are written; flipped and scale keep what the caller
// put in, so they must be initialised before the call.
void Actor::getParentWorldTransform(Vec3d& parentPos, f32& parentAngle, int& flipped, Vec2d& scale) const
{
    if (const Actor* parent = getBoundParent())
    {
        Vec3d pos;
        f32 angle = 0.f;
        if (parent->m_childrenHandler.getTransform(m_pParentBind, pos, angle))
        {
            parentPos = pos;
            parentAngle = angle;
            return;
        }
    }
    Pickable::getParentWorldTransform(parentPos, parentAngle, flipped, scale);
}

} // namespace QAN
