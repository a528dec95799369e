/*
 * Groups scenes in one world and takes them from request to display. Scenes are first recorded as
 * spawn requests, then loading builds an empty world and spawns one sub-scene actor per request; a
 * single scene can instead be loaded as the world's own map. Loading finishes only through
 * repeated polling, which moves the status from Loading, through LoadingResources when a full load
 * was asked for, to Loaded. Activation then switches between Loaded and Activated. A world handed
 * in at construction is borrowed: it is not created, activated or deleted here.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"

#include "core/system/csAutoLock.h"
#include "engine/actors/Actor.h"
#include "engine/musicband/Conductor.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"

namespace QAN
{

namespace QK_ScenesBatchImpl
{

SubSceneActor* asSubSceneActor(Pickable* pickable)
{
    return DynamicCast<SubSceneActor>(pickable);
}

} // namespace QK_ScenesBatchImpl

// Passing a world marks the batch as a borrower for good; with null, the batch makes its own world
// on load and deletes it on unload.
QK_ScenesBatch::QK_ScenesBatch(View::MaskIds mask, int fullLoad, World* world)
    : m_fullLoad(fullLoad), m_useAlternateWorld(world ? 1 : 0), m_world(world), m_defaultMaskId(mask)
{
}

QK_ScenesBatch::~QK_ScenesBatch()
{
    unload();
}

ObjectRef QK_ScenesBatch::getSceneUID() const
{
    const Scene* root = m_world ? m_world->getRootScene() : nullptr;
    return root ? root->getUID() : ObjectRef();
}

// Only records the request; nothing is spawned before load(). The batch name is copied into the
// friendly name now, so it must be set first: batch "menu" with path "a/b" gives "menu:a/b".
bool QK_ScenesBatch::addScene(const Path& path)
{
    SpawnActorInfo info;
    info.m_scenePath = path;
    info.m_init = true;
    info.m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    info.m_angle = 0.0f;
    String8 friendly = m_name;
    friendly += ":";
    friendly += path.toString8();
    info.m_friendlyName = friendly;
    m_spawnActorInfo.push_back(info);
    return true;
}

void QK_ScenesBatch::createNewWorld(const Path& path)
{
    // An owned world is deleted first, so loading again replaces it instead of leaking it.
    unload();
    if (m_useAlternateWorld)
        return;
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds)
        return;
    LoadWorldInfo info;
    info.m_mapPath = path;
    info.m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    info.m_angle = 0.0f;
    info.m_scale = Vec2d(1.0f, 1.0f);
    info.m_init = 1;
    info.m_bNodata = path.isEmpty();
    m_world = worlds->createAndLoadWorld(info);
    // Only a world made without a map takes the batch's name on its root scene; a loaded map keeps
    // its own.
    if (m_world && path.isEmpty())
        if (Scene* root = m_world->getRootScene())
            root->setUniqueName(m_name);
}

// Returns false only when no scene was recorded, in which case the batch is Loaded at once. The
// recorded requests survive unload(), so the same batch can be loaded again.
bool QK_ScenesBatch::load()
{
    createNewWorld(Path());
    if (!m_world)
        return true;
    if (m_spawnActorInfo.size() == 0)
    {
        m_status = EGSLoadingStatus_Loaded;
        return false;
    }
    WorldManager* worlds = WorldManager::getptr();
    Scene* root = m_world->getRootScene();
    for (SpawnActorInfo& info : m_spawnActorInfo)
    {
        // The parent reference is filled in here because an owned world, and so its root scene, is
        // new on each load.
        info.m_sceneRef = root ? root->getUID() : ObjectRef();
        m_subSceneActors.push_back(worlds ? worlds->spawnSubsceneActor(info) : nullptr);
    }
    m_status = EGSLoadingStatus_Loading;
    return true;
}

void QK_ScenesBatch::loadSingleScene(const Path& path)
{
    // Forgetting the requests and sub-scene actors makes the later polling watch the world's own
    // scene load instead.
    release(1);
    if (m_useAlternateWorld)
        return;
    createNewWorld(path);
    m_status = EGSLoadingStatus_Loading;
}

void QK_ScenesBatch::release(int forget)
{
    unload();
    if (forget)
        m_spawnActorInfo.clear();
}

void QK_ScenesBatch::unload()
{
    if (m_useAlternateWorld || !m_world)
        return;
    // Must come before the deletion: it takes an Activated world out of activity while the pointer
    // is still valid.
    activateWorld(0);
    if (WorldManager* worlds = WorldManager::getptr())
        worlds->deleteWorld(m_world);
    m_world = nullptr;
    m_subSceneActors.clear();
    m_status = EGSLoadingStatus_None;
}

// Has to be polled, as each call advances the status by one step at most. It shares its lock with
// activateWorld(), so the two cannot change the status at the same time.
ESceneBatchStatus QK_ScenesBatch::checkLoadings()
{
    csAutoLock lock(m_cs);
    if (!m_world)
        return m_status;
    if (m_status == EGSLoadingStatus_Loading)
    {
        bool scenesIn = true;
        if (m_subSceneActors.size() != 0)
        {
            // An actor that failed to spawn is stored as null and skipped, so it does not hold up
            // the others.
            for (const SubSceneActor* actor : m_subSceneActors)
                if (actor && !actor->isOnFinalizeLoadedDone())
                    scenesIn = false;
        }
        else
        {
            scenesIn = !m_world->isSceneAsyncLoadRunning();
        }
        if (scenesIn)
        {
            if (m_fullLoad)
                loadResources();
            else
                m_status = EGSLoadingStatus_Loaded;
        }
    }
    else if (m_status == EGSLoadingStatus_LoadingResources)
    {
        if (updateResourceLoadings())
            m_status = EGSLoadingStatus_Loaded;
    }
    return m_status;
}

void QK_ScenesBatch::loadResources()
{
    // Requests go out once, on leaving Loading; later polls only check on them.
    if (m_status != EGSLoadingStatus_Loading)
        return;
    if (m_subSceneActors.size() != 0)
    {
        for (SubSceneActor* actor : m_subSceneActors)
            if (actor)
                actor->loadResources();
    }
    else if (m_world)
    {
        for (u32 i = 0; i < m_world->getSceneCount(); ++i)
            requestSceneResources(m_world->getSceneAt(i));
    }
    m_status = EGSLoadingStatus_LoadingResources;
}

void QK_ScenesBatch::requestSceneResources(Scene* scene)
{
    if (!scene)
        return;
    for (Pickable* pickable : scene->m_PickableList)
        if (pickable)
            pickable->loadResources();
}

bool QK_ScenesBatch::updateResourceLoadings()
{
    if (!m_world)
        return true;
    // Every scene is visited, so each one keeps asking for what it misses.
    bool loaded = true;
    if (m_subSceneActors.size() != 0)
    {
        for (SubSceneActor* actor : m_subSceneActors)
            if (actor)
                loaded = areSceneResourcesLoaded(actor->getSubScene()) && loaded;
    }
    else
    {
        for (u32 i = 0; i < m_world->getSceneCount(); ++i)
            loaded = areSceneResourcesLoaded(m_world->getSceneAt(i)) && loaded;
    }
    return loaded;
}

bool QK_ScenesBatch::areSceneResourcesLoaded(Scene* scene)
{
    if (!scene)
        return true;
    bool loaded = true;
    for (Pickable* pickable : scene->m_PickableList)
    {
        if (!pickable)
            continue;
        // A sub-scene actor is judged by the contents of its scene; one without a scene yet is
        // treated like an ordinary pickable below.
        SubSceneActor* holder = QK_ScenesBatchImpl::asSubSceneActor(pickable);
        if (holder && holder->getSubScene())
        {
            // The call stands left of the && so that it still runs once loaded is false.
            loaded = areSceneResourcesLoaded(holder->getSubScene()) && loaded;
            continue;
        }
        if (!pickable->isRequestedLoading())
            pickable->loadResources();
        const bool finished = !pickable->isAsyncLoading() && pickable->isOnFinalizeLoadedDone();
        // The physical check is reached only when the asynchronous load has finished.
        if (!finished || !pickable->updatePhysicalReady())
            loaded = false;
    }
    return loaded;
}

void QK_ScenesBatch::activateWorld(int on)
{
    csAutoLock lock(m_cs);
    // Statuses up to Loading are refused; LoadingResources passes but matches neither branch
    // below, so activation has to be asked for again once Loaded.
    if (m_useAlternateWorld || !m_world || m_status <= EGSLoadingStatus_Loading)
        return;
    if (on && m_status == EGSLoadingStatus_Loaded)
    {
        // Masks are set before the world goes active, so its elements start with the right views.
        applyDisplayView(0);
        m_world->setActive(1);
        m_status = EGSLoadingStatus_Activated;
    }
    else if (!on && m_status == EGSLoadingStatus_Activated)
    {
        m_world->setActive(0);
        m_status = EGSLoadingStatus_Loaded;
    }
}

// Asks about the root scene's identifier only, not about each sub-scene.
bool QK_ScenesBatch::isUsedByConductor() const
{
    const Conductor* conductor = Conductor::getptr();
    const ObjectRef uid = getSceneUID();
    return conductor && uid.isValid() && conductor->isSceneNeeded(uid);
}

bool QK_ScenesBatch::isHostingActor(const Actor* actor) const
{
    // A null actor is refused here, since it would otherwise match a null entry in a pickable
    // list.
    return actor && m_world && sceneHosts(m_world->getRootScene(), actor);
}

bool QK_ScenesBatch::sceneHosts(const Scene* scene, const Actor* actor)
{
    if (!scene)
        return false;
    for (Pickable* pickable : scene->m_PickableList)
    {
        if (pickable == actor)
            return true;
        const SubSceneActor* holder = QK_ScenesBatchImpl::asSubSceneActor(pickable);
        if (holder && sceneHosts(holder->getSubScene(), actor))
            return true;
    }
    return false;
}

// The active mask wins only when asked for and set; otherwise the default applies.
View::MaskIds QK_ScenesBatch::getShownMask(int active) const
{
    return active && m_activeMaskId != View::MASKID_NONE ? m_activeMaskId : m_defaultMaskId;
}

void QK_ScenesBatch::applyDisplayView(int reset)
{
    if (m_status == EGSLoadingStatus_None || m_status == EGSLoadingStatus_Loading || !m_world)
        return;
    const bool active = !reset && m_activeMaskId != View::MASKID_NONE;
    // A reset writes the empty mask to the elements but leaves both stored masks alone, so a later
    // call can restore them.
    const View::MaskIds mask = reset ? View::MASKID_NONE : getShownMask(1);
    if (m_subSceneActors.size() != 0)
    {
        for (SubSceneActor* actor : m_subSceneActors)
            if (actor)
                setSceneViewMask(actor->getSubScene(), mask, active ? 1 : 0);
    }
    else
    {
        for (u32 i = 0; i < m_world->getSceneCount(); ++i)
            setSceneViewMask(m_world->getSceneAt(i), mask, active ? 1 : 0);
    }
}

u32 QK_ScenesBatch::toUIDisplayMask(View::MaskIds mask)
{
    // Compared signed: the every-view mask is negative and stays as it is.
    const s32 signedMask = s32(u32(mask));
    // 2 stays 2, while 4 becomes 3.
    return signedMask > 2 ? 3u : u32(mask);
}

void QK_ScenesBatch::setSceneViewMask(Scene* scene, View::MaskIds mask, int active)
{
    if (!scene)
        return;
    for (Pickable* pickable : scene->m_PickableList)
    {
        if (!pickable)
            continue;
        if (SubSceneActor* holder = QK_ScenesBatchImpl::asSubSceneActor(pickable))
        {
            // The mask goes to the elements inside the sub-scene; the holder's own element is left
            // untouched.
            setSceneViewMask(holder->getSubScene(), mask, active);
            continue;
        }
        if (WorldUpdateElement* element = pickable->getWorldUpdateElement())
            element->setViewMask(u32(mask));
    }
}

} // namespace QAN
