/*
 * Keeps one entry with a status per registered avatar descriptor, in two lists, and stores the
 * statuses in the save game. init() loads a scene into a world of its own; descriptor components
 * come in through registerAvatarDesc() and leave through unregisterAvatarDesc(). A withdrawn entry
 * waits in m_releasedEntries under its avatar id, so that its status survives until the descriptor
 * returns or release() drops everything. onSaving() writes pairs of id and status, and onLoading()
 * applies them to entries that are registered by then.
 */
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"

#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"
#include "core/system/csAutoLock.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"

#include <algorithm>

namespace QAN
{

QK_AvatarDatabase* QK_AvatarDatabase::s_instance = nullptr;

void QK_AvatarDatabase::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_AvatarDatabase();
}

void QK_AvatarDatabase::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

QK_AvatarDatabase::QK_AvatarDatabase() : EventBroadcaster(String8("QK_AvatarDatabase"))
{
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_AvatarDatabase").getId(), this);
}

QK_AvatarDatabase::~QK_AvatarDatabase()
{
    release();
}

void QK_AvatarDatabase::init(const Path& scenePath, int edition)
{
    // Held while other members run that take m_cs as well, here and in registerAvatarDesc(), so
    // the same thread must be able to enter it again.
    csAutoLock lock(m_cs);
    // Starts from nothing: the former world goes, and so do the statuses kept for withdrawn
    // avatars.
    release();
    m_QKVersion = edition;
    // Without a path the database stays empty and without a world, so isReady() answers 0; the
    // edition is set all the same.
    if (scenePath.isEmpty())
        return;
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds)
        return;
    LoadWorldInfo info;
    info.m_mapPath = scenePath;
    info.m_init = 1;
    info.m_szUniqueName = String8("AvatarDatabaseWorld");
    m_databaseWorld = worlds->createAndLoadWorld(info);
}

void QK_AvatarDatabase::release()
{
    if (m_databaseWorld)
    {
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->deleteWorld(m_databaseWorld);
        m_databaseWorld = nullptr;
    }
    m_skuEntryList.releaseList();
    m_dlcEntryList.releaseList();
    // The actors belonged to the world just deleted.
    m_dlcActors.clear();
    // Emptied after the world is deleted, so that entries moved here by descriptors withdrawn
    // during that deletion are freed as well.
    for (auto& released : m_releasedEntries)
        deleteCategory(released.second);
    m_releasedEntries.clear();
}

int QK_AvatarDatabase::isReady() const
{
    // Having a world is not enough: its scene may still be loading, with descriptors yet to come.
    return m_databaseWorld && !m_databaseWorld->isSceneAsyncLoadRunning() ? 1 : 0;
}

int QK_AvatarDatabase::registerAvatarDesc(const QK_AvatarDescComponent* component)
{
    csAutoLock lock(m_cs);
    const QK_AvatarDescTemplate* descriptor = component ? component->getTemplate() : nullptr;
    // A version or avatar id of -1 marks a descriptor that gets no entry.
    if (!descriptor || descriptor->m_QKVersion == -1 || descriptor->m_avatarID == -1)
        return 0;
    // Tests both lists, whereas addDescEntryToEntryList() tests only the one it adds to; together
    // they keep an id from standing in both.
    if (isAvatarDescDuplicated(component))
        return 0;
    const Actor* actor = component->GetActor();
    // The origin is decided by the actor: if it is among m_dlcActors at this moment the entry goes
    // to m_dlcEntryList, otherwise to m_skuEntryList. A component without an actor goes to the
    // latter.
    for (const auto& spawned : m_dlcActors)
    {
        if (actor && spawned.second == actor)
            return addDescEntryToEntryList(m_dlcEntryList, component, 1);
    }
    return addDescEntryToEntryList(m_skuEntryList, component, 0);
}

int QK_AvatarDatabase::isAvatarDescDuplicated(const QK_AvatarDescComponent* component)
{
    csAutoLock lock(m_cs);
    const QK_AvatarDescTemplate* descriptor = component ? component->getTemplate() : nullptr;
    if (!descriptor)
        return 0;
    const u64 id = descriptor->getAvatarUniqueID();
    return m_skuEntryList.getEntry(id) || m_dlcEntryList.getEntry(id) ? 1 : 0;
}

int QK_AvatarDatabase::addDescEntryToEntryList(QK_AvatarDatabaseEntryList& list,
                                               const QK_AvatarDescComponent* component, int isDlc)
{
    const QK_AvatarDescTemplate* descriptor = component ? component->getTemplate() : nullptr;
    if (!descriptor)
        return 0;
    const u64 id = descriptor->getAvatarUniqueID();
    if (list.getEntry(id))
        return 0;
    QK_AvatarDatabaseEntry* entry = nullptr;
    auto released = m_releasedEntries.find(id);
    if (released != m_releasedEntries.end())
    {
        // Back after a withdrawal: its status and origin stay as they were.
        entry = released->second;
        // The entry passes from the released map to the list; left in both, it would be deleted
        // twice by release().
        m_releasedEntries.erase(released);
    }
    else
    {
        entry = new (MemoryId::mId_GameplayMisc) QK_AvatarDatabaseEntry();
        if (!entry)
            return 0;
        // Only a new entry takes its status from the descriptor; later changes live in the entry,
        // not in the descriptor.
        entry->m_avatarStatus = descriptor->m_status;
        entry->m_isDlc = isDlc;
    }
    entry->m_avatarDesc = component;
    list.push_back(entry);
    return 1;
}

int QK_AvatarDatabase::unregisterAvatarDesc(const QK_AvatarDescComponent* component)
{
    csAutoLock lock(m_cs);
    const QK_AvatarDescTemplate* descriptor = component ? component->getTemplate() : nullptr;
    if (!descriptor || descriptor->m_QKVersion == -1)
        return 0;
    // The component is looked for in one list, then in the other, since the caller does not say
    // where it was registered.
    QK_AvatarDatabaseEntry* entry = m_skuEntryList.getAndRemoveEntry(component);
    if (!entry)
        entry = m_dlcEntryList.getAndRemoveEntry(component);
    if (!entry)
        return 0;
    addEntryToReleasedList(entry);
    return 1;
}

// Parks a withdrawn entry under its avatar id. Without a descriptor there is no id to find it by
// again, so such an entry is deleted instead.
void QK_AvatarDatabase::addEntryToReleasedList(QK_AvatarDatabaseEntry* entry)
{
    const QK_AvatarDescTemplate* descriptor = entry ? entry->getDescriptor() : nullptr;
    if (!descriptor)
    {
        deleteCategory(entry);
        return;
    }
    QK_AvatarDatabaseEntry*& slot = m_releasedEntries[descriptor->getAvatarUniqueID()];
    // An entry already released under the id stands in no other list.
    if (slot && slot != entry)
        deleteCategory(slot);
    slot = entry;
    // Cleared last, after the id has been read through the descriptor. The component may go away
    // from here on, and the waiting entry must not point at it.
    entry->m_avatarDesc = nullptr;
}

int QK_AvatarDatabase::spawnAvatarDesc(const Path& actorPath)
{
    csAutoLock lock(m_cs);
    WorldManager* worlds = WorldManager::getptr();
    // The actor is spawned into the root scene of the database world, so init() must have made
    // that world first; otherwise the answer is 0.
    const Scene* root = m_databaseWorld ? m_databaseWorld->getRootScene() : nullptr;
    if (!worlds || !root)
        return 0;
    SpawnActorInfo info;
    info.m_init = true;
    info.m_luaPath = actorPath;
    info.m_sceneRef = root->getRef();
    Actor* actor = worlds->spawnActor(info);
    if (!actor)
        return 0;
    m_dlcActors[actorPath] = actor;
    return 1;
}

int QK_AvatarDatabase::unspawnAvatarDesc(const Path& actorPath)
{
    csAutoLock lock(m_cs);
    auto spawned = m_dlcActors.find(actorPath);
    if (spawned == m_dlcActors.end())
        return 0;
    if (WorldManager* worlds = WorldManager::getptr())
        worlds->deletePickable(spawned->second);
    // The path is forgotten together with its actor, so a second call for it answers 0.
    m_dlcActors.erase(spawned);
    return 1;
}

// Finds registered avatars only; a withdrawn one answers null, even though its entry still exists.
QK_AvatarDatabaseEntry* QK_AvatarDatabase::getAvatarDbEntry(u64 id) const
{
    if (QK_AvatarDatabaseEntry* entry = m_skuEntryList.getEntry(id))
        return entry;
    return m_dlcEntryList.getEntry(id);
}

// Fills the list with pointers to the database's own entries, not copies, so a change of status
// through them is seen everywhere. `version` is a set of bits: with both set, the entries of
// m_skuEntryList come first, then those of m_dlcEntryList.
void QK_AvatarDatabase::fillAvatarEntryList(QK_AvatarDatabaseEntryList& list, AvatarVersion version, int append,
                                            int sort, AvatarStatus filter) const
{
    if (!append)
        list.clear();
    const QK_AvatarDatabaseEntryList* sources[] = {(version & AvatarVersion_Sku) ? &m_skuEntryList : nullptr,
                                                   (version & AvatarVersion_Dlc) ? &m_dlcEntryList : nullptr};
    for (const QK_AvatarDatabaseEntryList* source : sources)
    {
        if (!source)
            continue;
        for (QK_AvatarDatabaseEntry* entry : *source)
        {
            // StatusNone switches the filter off and takes entries as they are; any other value
            // also demands a component, besides the equal status.
            if (filter == StatusNone || (entry && entry->m_avatarDesc && entry->m_avatarStatus == filter))
                list.push_back(entry);
        }
    }
    // Sorts the whole list, including entries it held before an append.
    if (sort)
        std::sort(list.begin(), list.end(), [](QK_AvatarDatabaseEntry* a, QK_AvatarDatabaseEntry* b) {
            return CompareAvatarEntry(a, b) != 0;
        });
}

// Orders by ascending id, entries without a descriptor last. Ids 7 and 9 give 1, 9 and 7 give 0, 7
// and a missing descriptor give 1. Two missing ones give 0 both ways, which std::sort needs from a
// strict order.
int QK_AvatarDatabase::CompareAvatarEntry(QK_AvatarDatabaseEntry* a, QK_AvatarDatabaseEntry* b)
{
    const QK_AvatarDescTemplate* first = a ? a->getDescriptor() : nullptr;
    const QK_AvatarDescTemplate* second = b ? b->getDescriptor() : nullptr;
    if (!first)
        return 0;
    if (!second)
        return 1;
    return first->getAvatarUniqueID() < second->getAvatarUniqueID() ? 1 : 0;
}

void QK_AvatarDatabase::setAvatarStatus(u64 id, AvatarStatus status)
{
    if (QK_AvatarDatabaseEntry* entry = getAvatarDbEntry(id))
        entry->m_avatarStatus = status;
}

void QK_AvatarDatabase::setAvatarStatus(const String8& songName, AvatarStatus status)
{
    // An empty name would match the descriptors that have no song name.
    if (songName.isEmpty())
        return;
    // Several avatars may belong to one song, so the search does not stop at the first match.
    for (QK_AvatarDatabaseEntryList* list : {&m_skuEntryList, &m_dlcEntryList})
    {
        for (QK_AvatarDatabaseEntry* entry : *list)
        {
            const QK_AvatarDescTemplate* descriptor = entry ? entry->getDescriptor() : nullptr;
            if (descriptor && descriptor->m_relativeSongName == songName)
                entry->m_avatarStatus = status;
        }
    }
}

int QK_AvatarDatabase::onSaving(ArchiveMemory* archive)
{
    if (!archive)
        return 0;
    u32 version = RECORD_VERSION;
    archive->serialize(version);
    // Both lists, ascending ids; a later equal id replaces an earlier one.
    map<u64, u32> statuses;
    for (const QK_AvatarDatabaseEntryList* list : {&m_skuEntryList, &m_dlcEntryList})
    {
        for (const QK_AvatarDatabaseEntry* entry : *list)
        {
            const QK_AvatarDescTemplate* descriptor = entry ? entry->getDescriptor() : nullptr;
            if (descriptor)
                statuses[descriptor->getAvatarUniqueID()] = u32(entry->m_avatarStatus);
        }
    }
    // Taken from the map, not from the lists, so that it equals the number of pairs written below;
    // the reader relies on it.
    u32 count = statuses.size();
    archive->serialize(count);
    for (auto& pair : statuses)
    {
        // Copied out, because the key of a map is const and serialize() takes a variable it can
        // change.
        u64 id = pair.first;
        archive->serialize(id);
        archive->serialize(pair.second);
    }
    return archive->hasError() ? 0 : 1;
}

int QK_AvatarDatabase::onLoading(ArchiveMemory* archive)
{
    if (!archive)
        return 0;
    // The start value is above any accepted version, so a read that leaves it untouched is
    // refused. Older versions pass, newer ones do not.
    u32 version = 0xFFFFFFFFu;
    archive->serialize(version);
    if (archive->hasError() || version > RECORD_VERSION)
        return 0;
    // The whole record is read before any status changes, so a damaged one
    // changes nothing.
    u32 count = 0;
    if (!archive->serializeCount(count, RECORD_PAIR_BYTES))
        return 0;
    map<u64, u32> statuses;
    for (u32 i = 0; i < count; ++i)
    {
        u64 id = 0;
        u32 status = 0;
        archive->serialize(id);
        archive->serialize(status);
        statuses[id] = status;
    }
    // One test after the loop covers all the reads in it; until here only the local map has been
    // filled.
    if (archive->hasError())
        return 0;
    // An id without a registered entry is passed over, so descriptors have to be registered before
    // loading for their status to take effect.
    for (const auto& pair : statuses)
        setAvatarStatus(pair.first, static_cast<AvatarStatus>(pair.second));
    return 1;
}

u32 QK_AvatarDatabase::getRequiredSpace() const
{
    u32 described = 0;
    for (const QK_AvatarDatabaseEntryList* list : {&m_skuEntryList, &m_dlcEntryList})
    {
        // The same condition as in onSaving(): an entry without a descriptor writes no pair. With
        // three entries, one of them without a descriptor, two are counted.
        for (const QK_AvatarDatabaseEntry* entry : *list)
            described += entry && entry->getDescriptor() ? 1 : 0;
    }
    return 4 + RECORD_PAIR_BYTES * described;
}

} // namespace QAN
