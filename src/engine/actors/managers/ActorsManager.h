#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/file/WatchDirectoryListener.h"
#include "core/object/ObjectRef.h"
#include "engine/actors/ActorRef.h"
#include "gameplay/Managers/ActorSpawnPoolManager.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class Frise;

// Kept serialised data of the actors and friezes placed in loaded scenes
// (what a reload or a checkpoint load reads back), and the engine's spawn
// pools. Held by the service locator; main thread only. It listens to
// watched directories, but a changed file changes nothing here.
class ActorsManager : public WatchDirectoryListener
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

    // A frieze's checkpoint state; owned, null until filled.
    struct FriseDataContainer
    {
        ArchiveMemory* m_checkpoint = nullptr;

        void clear();
    };

    using ActorDataMap = map<ActorRef, ActorDataContainer>;
    using FriseDataMap = map<ObjectRef, FriseDataContainer>;

    ActorsManager() = default;
    // Deletes every kept archive.
    ~ActorsManager() override;
    ActorsManager(const ActorsManager&) = delete;
    ActorsManager& operator=(const ActorsManager&) = delete;

    // A serialisable actor without an entry gets one with no archives; an
    // existing entry stays as it is; other actors are ignored.
    void registerSerializeDataActor(Actor* actor);
    // Drops the actor's entry and its archives. The serialisable flag is
    // not asked: an actor whose flag was cleared after it registered would
    // otherwise keep its archives for good, and a later actor given the
    // same reference would find them.
    void unregisterSerializeDataActor(Actor* actor);
    ActorDataContainer* getSerializeDataActor(Actor* actor);
    bool isActorRegistered(Actor* actor) const;

    // The entries in key order.
    ActorDataMap::iterator getActorDataContainerMapStart() { return m_serializeActorData.begin(); }
    ActorDataMap::iterator getActorDataContainerMapEnd() { return m_serializeActorData.end(); }

    // Friezes, by object reference; no flag is asked.
    void registerSerializeDataFrise(Frise* frise);
    void unregisterSerializeDataFrise(Frise* frise);
    FriseDataContainer* getSerializeDataFrise(Frise* frise);
    bool isFriseRegistered(Frise* frise) const;

    // Watched files: nothing here depends on them.
    void onNewFile(const Path& path) override;
    void onModifiedFile(const Path& path) override;

    ActorSpawnPoolManager m_spawnPoolManager;

private:
    ActorDataMap m_serializeActorData;
    FriseDataMap m_serializeFriseData;
};

} // namespace QAN
