#include "engine/actors/managers/ActorsManager.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

namespace QAN
{

namespace
{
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

ActorsManager::~ActorsManager()
{
    for (auto& entry : m_serializeActorData)
        entry.second.clear();
    m_serializeActorData.clear();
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
    if (!actor || !actor->isSerializable())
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
    return it == m_serializeActorData.end() ? nullptr : &it->second;
}

bool ActorsManager::isActorRegistered(Actor* actor) const
{
    return actor && m_serializeActorData.find(ActorRef(actor->getRef())) != m_serializeActorData.end();
}

} // namespace QAN
