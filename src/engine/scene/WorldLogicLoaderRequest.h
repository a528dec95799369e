#pragma once

#include "core/Types.h"
#include "core/archive/ArchiveMemory.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorRef.h"
#include "engine/scene/WorldUpdateLayer.h"

#include <atomic>

namespace QAN
{

class Actor;
class Pickable;
class ResourceContainer;
class TemplateObj;
class World;

// A request to fill a world with a map. Plain value: the world manager keeps
// a copy, the loader thread works on its own (the archive's bytes are
// duplicated with it).
struct LoadWorldInfo
{
    Path m_mapPath;
    // Carried with the request; the loader does not read it.
    String8 m_szUniqueName;
    // The world to fill; not owned.
    World* m_world = nullptr;
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    f32 m_angle = 0.f;
    Vec2d m_scale = Vec2d(1.f, 1.f);
    // A cooked scene already in memory, read instead of the file when it
    // holds bytes.
    ArchiveMemory m_archive;
    // An empty world: nothing is read, the world is ready within the call.
    bool m_bNodata = false;
    bool m_bBinary = true;
    bool m_isFlipped = false;
    // Run the world's load step once it is read; a world loaded without it
    // is never listed, updated or drawn by the world manager.
    u32 m_init = 1;
};

// A request to build one actor from a template ("tpl"), an instance file
// ("act") or instance data in memory.
struct SpawnActorInfo
{
    String8 m_friendlyName;
    // Z is an offset added to the depth the actor's data gives, unless
    // m_keepDepth is set.
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    f32 m_angle = 0.f;
    int m_flip = 0;
    Path m_luaPath;
    // The scene file of a sub-scene actor; empty for other actors.
    Path m_scenePath;
    // Adopts the actor's resources when it is finalised.
    ResourceContainer* m_resourceContainer = nullptr;
    // The scene that receives the actor.
    ObjectRef m_sceneRef;
    // Set by the world manager before the request is queued.
    Actor* m_actor = nullptr;
    // Instance data in memory, read instead of m_luaPath when it holds bytes.
    ArchiveMemory m_archive;
    // Asynchronous: the spawn returns at once and the actor is finalised in
    // a later frame. Synchronous: it returns finalised, or fails.
    bool m_async = true;
    bool m_init = true;
    bool m_keepDepth = false;
    bool m_serializable = false;
    bool m_initialyDisable = false;
    // The actor the new one is bound to once it is finalised; empty for none.
    ActorRef m_parentActor;
    // Gameplay (0) keeps the layer that the actor's data gave.
    WorldUpdateLayer m_worldUpdateLayer = WorldUpdateLayer_Gameplay;
};

// A template load run on the loader thread. The main thread queues it with
// m_asyncLoading set; the loader thread runs load() and reports it; the main
// thread clears m_asyncLoading when it takes the report.
class TemplateLoadRequestBase
{
public:
    TemplateLoadRequestBase() = default;
    virtual ~TemplateLoadRequestBase() = default;
    TemplateLoadRequestBase(const TemplateLoadRequestBase&) = delete;
    TemplateLoadRequestBase& operator=(const TemplateLoadRequestBase&) = delete;
    // Runs on the loader thread.
    virtual void load() = 0;

    Path m_path;
    const TemplateObj* m_template = nullptr;
    int m_asyncLoading = 0;
};

// The loads and deletions gathered on the main thread during a frame and
// handed to the loader thread in one piece.
class WorldLogicLoaderRequests
{
public:
    WorldLogicLoaderRequests() = default;
    WorldLogicLoaderRequests(const WorldLogicLoaderRequests&) = delete;

    void addWorldToLoad(const LoadWorldInfo& info);
    void addActorToLoad(const SpawnActorInfo& info);
    void addTemplateToLoad(TemplateLoadRequestBase* request);
    // Listed once: a second request for the same object is dropped.
    void addWorldToDelete(World* world);
    void addPickableToDelete(Pickable* pickable);
    // Empties every list, releasing their memory.
    void clear();
    // Appends every entry of `other`, in order; no duplicate test.
    WorldLogicLoaderRequests& operator+=(const WorldLogicLoaderRequests& other);
    // Takes `other`'s entries over (clearing this set first); `other` ends
    // up empty but keeps its flag.
    WorldLogicLoaderRequests& operator=(WorldLogicLoaderRequests& other);

    // Read without a lock by the loader thread while the main thread adds.
    bool hasRequests() const { return m_hasRequests.load(std::memory_order_acquire); }
    // Entries in all five lists.
    u32 getRequestCount() const;

    vector<LoadWorldInfo> m_loadWorldRequestList;
    vector<World*> m_deleteWorldRequestList;
    vector<SpawnActorInfo> m_loadActorRequestList;
    vector<Pickable*> m_deletePickableRequestList;
    vector<TemplateLoadRequestBase*> m_loadTemplateRequestList;
    std::atomic<bool> m_hasRequests{false};
};

} // namespace QAN
