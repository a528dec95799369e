#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "engine/actors/ActorRef.h"
#include "gameplay/Managers/ActorSpawnPoolManager.h"

namespace QAN
{

class Actor;
class ArchiveMemory;

// Kept serialised data of the actors placed in loaded scenes (what a reload
// or a checkpoint load reads back), and the engine's spawn pools. Held by
// the service locator; main thread only.
class ActorsManager
{
public:
    // The archives of one actor; each is owned and null until filled.
    struct ActorDataContainer
    {
        ArchiveMemory* m_instance = nullptr;
        ArchiveMemory* m_internal = nullptr;
        ArchiveMemory* m_checkpoint = nullptr;

        void clearCheckpointArchive();
        // Deletes the three archives.
        void clear();
    };

    using ActorDataMap = map<ActorRef, ActorDataContainer>;

    ActorsManager() = default;
    ~ActorsManager();
    ActorsManager(const ActorsManager&) = delete;
    ActorsManager& operator=(const ActorsManager&) = delete;

    // A serialisable actor without an entry gets one with no archives; an
    // existing entry stays as it is; other actors are ignored.
    void registerSerializeDataActor(Actor* actor);
    // Drops a serialisable actor's entry and its archives.
    void unregisterSerializeDataActor(Actor* actor);
    ActorDataContainer* getSerializeDataActor(Actor* actor);
    bool isActorRegistered(Actor* actor) const;

    // The entries in key order.
    ActorDataMap::iterator getActorDataContainerMapStart() { return m_serializeActorData.begin(); }
    ActorDataMap::iterator getActorDataContainerMapEnd() { return m_serializeActorData.end(); }

    ActorSpawnPoolManager m_spawnPoolManager;

private:
    ActorDataMap m_serializeActorData;
};

} // namespace QAN
