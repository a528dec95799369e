#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class Actor;
class Event;
class ResourceContainer;
class Scene;

// What a component embeds to create actors at run time from a spawn pool:
// it asks the pool for actors and places each one once it has loaded, with
// the placement, activation and events its caller chose.
class ActorSpawner
{
public:
    using SpawnReadyCB = void (*)(void* owner, Actor* actor);

    // One requested actor not yet placed. Owns its events.
    struct Spawn
    {
        Spawn() = default;
        ~Spawn() { clear(); }
        // Copies share the event pointers (see ActorSpawner's copy); moves
        // take them over.
        Spawn(const Spawn&) = default;
        Spawn& operator=(const Spawn&) = default;
        Spawn(Spawn&&) noexcept = default;
        Spawn& operator=(Spawn&& other) noexcept;

        // Deletes the events.
        void clear();

        Actor* m_actor = nullptr;
        Vec3d m_initialPos = Vec3d(0.f, 0.f, 0.f);
        f32 m_initialAngle = 0.0f;
        int m_initialFlip = 0;
        // (0, 0) keeps the actor's own scale.
        Vec2d m_initialScale = Vec2d(0.f, 0.f);
        int m_initialActivate = 0;
        // The scene when update is given none.
        ObjectRef m_spawnSceneRef;
        vector<Event*> m_eventList;
    };

    ActorSpawner() = default;
    // Deletes the pending spawns' events; does not leave the pool (owners
    // call clear first).
    ~ActorSpawner();
    // Member-wise: the pending spawns' events are then shared, so copy only
    // a spawner without pending events.
    ActorSpawner(const ActorSpawner&) = default;
    ActorSpawner& operator=(const ActorSpawner&) = default;

    void registerInPool(ObjectRef poolId, ResourceContainer* resourceContainer, const Path& path,
                        u32 numPreAllocations, u32 maxPreAllocations);
    bool isRegistered() const { return !m_path.isEmpty(); }
    // A new pending spawn whose actor comes from the pool (null when no pool
    // has the path: it then never becomes ready). The caller fills in the
    // placement, activation, scene and events. Valid until the next call
    // that changes the pending list.
    Spawn& spawnActor();
    // Places the pending actors that have loaded, in request order.
    void update(Scene* spawnScene);
    // Destroys the pending actors and leaves the pool.
    void clear();
    void destroyPendingActors();

    void setSpawnReadyCallback(SpawnReadyCB callback, void* owner)
    {
        m_spawnReadyCB = callback;
        m_spawnReadyCBOwner = owner;
    }
    u32 getPendingCount() const { return m_spawns.size(); }
    const Path& getPath() const { return m_path; }

private:
    ObjectRef m_poolId;
    Path m_path;
    vector<Spawn> m_spawns;
    SpawnReadyCB m_spawnReadyCB = nullptr;
    void* m_spawnReadyCBOwner = nullptr;
};

} // namespace QAN
