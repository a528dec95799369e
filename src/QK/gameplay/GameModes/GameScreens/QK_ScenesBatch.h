#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"
#include "engine/display/View.h"
#include "engine/scene/WorldLogicLoaderRequest.h"

namespace QAN
{

class Actor;
class Scene;
class SubSceneActor;
class World;

enum ESceneBatchStatus : u32
{
    // No world.
    EGSLoadingStatus_None = 0,
    // World created, scenes loading.
    EGSLoadingStatus_Loading = 1,
    // Scenes in, objects' resources loading (full load only).
    EGSLoadingStatus_LoadingResources = 2,
    // Ready, world inactive.
    EGSLoadingStatus_Loaded = 3,
    EGSLoadingStatus_Activated = 4,
};

// The scenes a game screen loads, shows and unloads together, in one world
// of its own made through the world manager: either one map file, or a list
// of sub-scenes spawned into an empty world. A full load also waits for every
// object's resources. Showing the world applies the screen's view mask
// (main screen, remote screen or both) to every object.
//
// Main thread only; the loader thread is only observed, through the world's
// and the sub-scene actors' published load state. m_cs keeps the status and
// the world consistent across activateWorld and checkLoadings.
class QK_ScenesBatch
{
public:
    // A given world is the caller's: the batch neither creates, deletes nor
    // activates worlds then.
    QK_ScenesBatch(View::MaskIds mask, int fullLoad, World* world = nullptr);
    virtual ~QK_ScenesBatch();
    QK_ScenesBatch(const QK_ScenesBatch&) = delete;
    QK_ScenesBatch& operator=(const QK_ScenesBatch&) = delete;

    // Unloads; with `forget` the list of scenes goes too.
    virtual void release(int forget);
    virtual void activate(int on) { activateWorld(on); }
    // One more sub-scene for the next load; true when taken.
    virtual bool addScene(const Path& path);
    // Releases everything and loads that one map as the world.
    virtual void loadSingleScene(const Path& path);

    String8 getName() const { return m_name; }
    ObjectRef getSceneUID() const;
    // False when the batch became Loaded at once (nothing to spawn).
    bool load();
    ESceneBatchStatus checkLoadings();
    // Whether every object's resources are loaded, requesting the missing
    // ones; sub-scenes are looked into.
    bool updateResourceLoadings();
    bool isUsedByConductor() const;
    bool isHostingActor(const Actor* actor) const;
    void applyDisplayView(int reset);
    void setSceneViewMask(Scene* scene, View::MaskIds mask, int active);
    ESceneBatchStatus getStatus() const { return m_status; }
    u32 getSubSceneActorCount() const { return m_subSceneActors.size(); }
    SubSceneActor* getSubSceneActorAt(u32 index) const { return m_subSceneActors[index]; }
    u32 getSpawnCount() const { return m_spawnActorInfo.size(); }

    // The screens a UI actor is drawn on for a view mask: the main and
    // remote bits pass as they are, any larger mask means both, and the
    // every-view mask (negative when read signed) passes unchanged.
    static u32 toUIDisplayMask(View::MaskIds mask);

    int m_autoActivate = 1;
    int m_fullLoad;
    int m_useAlternateWorld;
    String8 m_name = String8("Unamed Batch");
    ESceneBatchStatus m_status = EGSLoadingStatus_None;
    World* m_world;
    vector<SpawnActorInfo> m_spawnActorInfo;
    vector<SubSceneActor*> m_subSceneActors;
    View::MaskIds m_defaultMaskId;
    View::MaskIds m_activeMaskId = View::MASKID_NONE;
    OSMutex m_cs;

protected:
    void createNewWorld(const Path& path);
    void loadResources();
    void unload();
    void activateWorld(int on);
    // The mask showing uses: the active one when asked for and set.
    View::MaskIds getShownMask(int active) const;

private:
    bool areSceneResourcesLoaded(Scene* scene);
    static void requestSceneResources(Scene* scene);
    static bool sceneHosts(const Scene* scene, const Actor* actor);
};

} // namespace QAN
