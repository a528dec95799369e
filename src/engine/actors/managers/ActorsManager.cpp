/*
 * Keeps, by actor or frieze reference, the archives that hold serialised state. Registering makes
 * an empty entry, the getters hand out a pointer into the map, and unregistering deletes the
 * archives along with the entry. The containers hold raw pointers and have no destructor that
 * frees them, so each path that drops an entry calls its clear first.
 */
#include "engine/actors/managers/ActorsManager.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/display/Frieze/Frieze.h"

namespace QAN
{

namespace
{
// Takes the pointer by reference so that the container's own field becomes null; a second clear
// then finds nothing to delete.
void deleteKeptArchive(ArchiveMemory*& archive)
{
    if (archive)
        deleteCategory(archive);
    archive = nullptr;
}
} // namespace

void ActorsManager::ActorDataContainer::clearCheckpointArchive()
{
    deleteKeptArchive(m_checkpoint);
}

void ActorsManager::ActorDataContainer::clear()
{
    deleteKeptArchive(m_instance);
    deleteKeptArchive(m_internal);
    deleteKeptArchive(m_checkpoint);
}

void ActorsManager::FriseDataContainer::clear()
{
    deleteKeptArchive(m_checkpoint);
}

ActorsManager::~ActorsManager()
{
    // Clearing the map alone would drop the pointers and leak the archives, so these go first.
    for (auto& entry : m_serializeActorData)
        entry.second.clear();
    m_serializeActorData.clear();
    for (auto& entry : m_serializeFriseData)
        entry.second.clear();
    m_serializeFriseData.clear();
    m_spawnPoolManager.flushPools();
}

void ActorsManager::registerSerializeDataActor(Actor* actor)
{
    if (!actor || !actor->isSerializable())
        return;
    m_serializeActorData.insert(ActorRef(actor->getRef()), ActorDataContainer());
}

void ActorsManager::unregisterSerializeDataActor(Actor* actor)
{
    if (!actor)
        return;
    auto it = m_serializeActorData.find(ActorRef(actor->getRef()));
    if (it == m_serializeActorData.end())
        return;
    it->second.clear();
    m_serializeActorData.erase(it);
}

ActorsManager::ActorDataContainer* ActorsManager::getSerializeDataActor(Actor* actor)
{
    if (!actor)
        return nullptr;
    auto it = m_serializeActorData.find(ActorRef(actor->getRef()));
    // The result points into the map entry and must not be used once the actor is unregistered.
    return it == m_serializeActorData.end() ? nullptr : &it->second;
}

bool ActorsManager::isActorRegistered(Actor* actor) const
{
    return actor && m_serializeActorData.find(ActorRef(actor->getRef())) != m_serializeActorData.end();
}

void ActorsManager::registerSerializeDataFrise(Frise* frise)
{
    if (frise)
        m_serializeFriseData.insert(frise->getRef(), FriseDataContainer());
}

void ActorsManager::unregisterSerializeDataFrise(Frise* frise)
{
    if (!frise)
        return;
    auto it = m_serializeFriseData.find(frise->getRef());
    // A frieze without an entry is ignored, so unregistering twice does nothing more.
    if (it == m_serializeFriseData.end())
        return;
    it->second.clear();
    m_serializeFriseData.erase(it);
}

ActorsManager::FriseDataContainer* ActorsManager::getSerializeDataFrise(Frise* frise)
{
    if (!frise)
        return nullptr;
    auto it = m_serializeFriseData.find(frise->getRef());
    // Null means no entry; a registered frieze with nothing saved yet gives a container whose
    // m_checkpoint is null.
    return it == m_serializeFriseData.end() ? nullptr : &it->second;
}

bool ActorsManager::isFriseRegistered(Frise* frise) const
{
    return frise && m_serializeFriseData.find(frise->getRef()) != m_serializeFriseData.end();
}

void ActorsManager::onNewFile(const Path&) {}

void ActorsManager::onModifiedFile(const Path&) {}

} // namespace QAN
