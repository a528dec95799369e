/*
 * Builds the song catalogue from description components that register here, and answers queries
 * and lookups over it. A song has one entry, shared by the list of each mode it offers; m_songs
 * holds every attached entry once and decides deletion. init loads the catalogue's world, then
 * repeated update calls take its configuration, link albums and measure lengths, moving entries
 * through the two pending lists and the status from NA to FullyReady. Unregistered songs wait in
 * m_releasedEntries for a return. Methods holding m_cs call others that take it again, so the lock
 * must be re-entrant.
 */
#include "QK/gameplay/Managers/QK_SongDatabase.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/actors/Actor.h"
#include "engine/resources/InstallManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "platform/digest/StateDigest.h"

#include <cstring>
#include <unordered_set>

namespace QAN
{

QK_SongDatabase* QK_SongDatabase::s_instance = nullptr;

namespace QK_SongDatabaseImpl
{

// Kept outside the instance so that the constructor adds the stream once and the destructor can
// hand it back.
digest::StreamId s_digestStream = digest::INVALID_STREAM;

// An edition of -1 is refused because queries use that value for "any edition", and a song without
// modes would stand in no mode list.
const QK_SongDescTemplate* usableTemplate(const QK_SongDescComponent* desc)
{
    const QK_SongDescTemplate* t = desc ? desc->getTemplate() : nullptr;
    return t && t->m_QKVersion != -1 && t->getGameModesFlags() != 0 ? t : nullptr;
}

// The database's state for the run digest: its status, then each song in
// registration order with its id, availability, length, statuses and counts.
void foldDigest(digest::Hasher& out, void*)
{
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    if (!database)
        return;
    out.u32v(u32(database->getStatus()));
    out.u32v(database->getSongs().size());
    for (const QK_SongDatabaseEntry* entry : database->getSongs())
    {
        const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
        out.u64v(desc ? desc->getUniqueSongID() : ~u64(0));
        out.f32v(entry ? entry->m_availability : 0.0f);
        out.f32v(entry ? entry->getDuration(0) : -1.0f);
        for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
        {
            out.u32v(entry ? u32(entry->getGameModeStatus(SongGameMode(mode))) : 0u);
            out.u32v(entry ? entry->getPlayCount(SongGameMode(mode)) : 0u);
        }
    }
}

// "Classic=3,Sweat=2": the offered modes with their statuses.
String8 modesText(const QK_SongDatabaseEntry& entry)
{
    // Indexed by SongGameMode, so the order has to follow the enumeration. A mode added there
    // without a name here leaves a null pointer at the end of the table.
    static const char* const s_names[SongGameMode_Max] = {"Classic", "Mashup", "PartyMaster", "Sweat", "Battle", "OnStage"};
    String8 text;
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
    {
        if (!(entry.getGameModesFlags() & (1u << mode)))
            continue;
        String8 one;
        one.setTextFormat("%s%s=%d", text.isEmpty() ? "" : ",", s_names[mode], s32(entry.getGameModeStatus(SongGameMode(mode))));
        text += one;
    }
    return text;
}

// A built path must stay below the roots it was made from: no absolute
// start, no parent or current-folder step, no backslash.
bool isContainedPath(const String8& text)
{
    const char* s = text.cStr();
    // A colon is refused as well, which rules out drive and scheme prefixes. An empty text passes,
    // as it has no segment to object to; a null one does not.
    if (!s || s[0] == '/' || std::strchr(s, '\\') || std::strchr(s, ':'))
        return false;
    // Dots count only as whole segments: "maps/../x" fails on its second segment, while
    // "maps/a..b" passes. An empty segment between two slashes still advances by the slash, so the
    // walk ends.
    for (const char* segment = s; *segment;)
    {
        const char* end = std::strchr(segment, '/');
        const size_t length = end ? size_t(end - segment) : std::strlen(segment);
        if ((length == 1 && segment[0] == '.') || (length == 2 && segment[0] == '.' && segment[1] == '.'))
            return false;
        segment += length + (end ? 1 : 0);
    }
    return true;
}

} // namespace QK_SongDatabaseImpl

// ---------------------------------------------------------------- lifetime

void QK_SongDatabase::QK_SongDatabaseEntryPtrList::releaseEntries()
{
    // To be used on a list that is the sole owner of its entries. A mode list shares its entries
    // with other modes' lists, and releasing two of those would delete a song twice.
    for (QK_SongDatabaseEntry*& entry : *this)
    {
        deleteCategory(entry);
        entry = nullptr;
    }
    clear();
}

void QK_SongDatabase::create()
{
    // Further calls keep the existing instance and its songs.
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_SongDatabase();
}

void QK_SongDatabase::destroy()
{
    QK_SongDatabase* database = s_instance;
    // Cleared before the deletion, so code that runs during the destructor and reads s_instance
    // gets null instead of an object that is half gone.
    s_instance = nullptr;
    if (database)
        deleteCategory(database);
}

// Accepts ASCII letters, digits and '_' and refuses a null or empty name. With neither '/' nor '.'
// let through, an accepted name cannot add a folder step to the paths that spawnDlc and
// getFullPath build from it.
bool QK_SongDatabase::isSafeMapName(const String8& mapName)
{
    const char* s = mapName.cStr();
    if (!s || !*s)
        return false;
    for (; *s; ++s)
        if (!((*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z') || (*s >= '0' && *s <= '9') || *s == '_'))
            return false;
    return true;
}

bool QK_SongDatabase::isContainedPath(const String8& text)
{
    return QK_SongDatabaseImpl::isContainedPath(text);
}

QK_SongDatabase::QK_SongDatabase() : EventBroadcaster(String8("QK_SongDatabase"))
{
    forcePrepareLists();
    // The save manager files this object under the id of this string, so the id changes if the
    // text does.
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_SongDatabase").getId(), this);
    if (QK_SongDatabaseImpl::s_digestStream == digest::INVALID_STREAM)
        QK_SongDatabaseImpl::s_digestStream = digest::addStream("songdb", &QK_SongDatabaseImpl::foldDigest);
}

QK_SongDatabase::~QK_SongDatabase()
{
    // The songs go first, while all members still exist. Resetting the stream id afterwards lets a
    // later instance add its fold again.
    release();
    if (QK_SongDatabaseImpl::s_digestStream != digest::INVALID_STREAM)
    {
        digest::removeFold(QK_SongDatabaseImpl::s_digestStream);
        QK_SongDatabaseImpl::s_digestStream = digest::INVALID_STREAM;
    }
}

void QK_SongDatabase::init(const Path& songDbScene, int edition)
{
    csAutoLock lock(m_cs);
    // A second init starts from nothing: the old world, the entries and the released songs are
    // gone before the new scene and edition are stored.
    release();
    m_skuSongsScene = songDbScene;
    m_QKVersion = edition;
    // With an empty path no world is loaded, and the status then leaves NA through setSceneConfig
    // alone.
    if (!songDbScene.isEmpty())
        if (WorldManager* worlds = WorldManager::getptr())
        {
            LoadWorldInfo info;
            info.m_mapPath = songDbScene;
            info.m_szUniqueName = "SongDatabaseWorld";
            info.m_init = 1;
            m_databaseWorld = worlds->createAndLoadWorld(info);
        }
    forcePrepareLists();
}

void QK_SongDatabase::release()
{
    csAutoLock lock(m_cs);
    // The world goes before the entries. Descriptions that unregister while it is deleted still
    // find the lists intact, and whatever they move to m_releasedEntries is deleted further down.
    World* world = m_databaseWorld;
    m_databaseWorld = nullptr;
    if (world)
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->deleteWorld(world);
    // An entry stands in the list of every mode it offers: each is deleted
    // once, through m_songs, which holds every attached entry.
    for (QK_SongDatabaseEntry*& entry : m_songs)
    {
        // Has to precede the deletion, because the id to unregister is read through the entry's
        // description.
        removeInstallProgressObserver(entry);
        deleteCategory(entry);
        entry = nullptr;
    }
    m_songs.clear();
    m_skuSongs.clear();
    m_dlcSongs.clear();
    m_pendingEntries[0].clear();
    m_pendingEntries[1].clear();
    // These entries were taken out of m_songs by removeFromSpecLists, so the loop above has not
    // deleted them already.
    for (auto& released : m_releasedEntries)
        deleteCategory(released.second);
    m_releasedEntries.clear();
    m_albums.clear();
    m_orphans.clear();
    m_dlcActors.clear();
    m_dlcActorSongs.clear();
    // Holds pointers to the mode lists cleared above, which must not be followed any more.
    m_lastEntryLists.clear();
    forcePrepareLists();
    // Reports still queued name songs that are gone.
    m_installProgressObserver.clear();
    m_sceneConfig = nullptr;
    m_status = SongDBStatus_NA;
}

void QK_SongDatabase::update(f32)
{
    csAutoLock lock(m_cs);
    if (m_status == SongDBStatus_NA)
    {
        // Stays null while the world is absent or still loading, and the call then ends without
        // effect, to be tried again on the next one.
        Scene* root = m_databaseWorld && !m_databaseWorld->isSceneAsyncLoadRunning() && !m_sceneConfig
                              ? m_databaseWorld->getRootScene()
                              : nullptr;
        SceneConfig* config = root ? root->m_sceneConfigs.getCurrentSceneConfigMutable() : nullptr;
        if (!config)
            return;
        // The cast gives null for a configuration of another type. The status becomes Inited all
        // the same, and later calls stop at the test below until setSceneConfig supplies one.
        m_sceneConfig = DynamicCast<QK_SongDatabaseSceneConfig>(config);
        m_status = SongDBStatus_Inited;
        QAN_LOG_INFO("song database: catalogue \"%s\" of \"%s\" loaded, %u songs", getSkuName().cStr(),
                     m_skuSongsScene.toString8().cStr(), m_songs.size());
        return;
    }
    if (!m_sceneConfig)
        return;
    // Album links: from the last to the first, as removal moves the last
    // entry into the freed slot.
    QK_SongDatabaseEntryRefPtrList& linking = m_pendingEntries[0];
    for (u32 i = linking.size(); i-- > 0;)
    {
        QK_SongDatabaseEntry* entry = linking[i];
        // A linked entry moves on to be measured. One still missing albums stays here for the next
        // call, until its m_attachTryCount reaches ALBUM_LINK_TRIES.
        if (entry->updateAlbumsReferences())
        {
            m_pendingEntries[1].push_back(entry);
            linking.removeAtUnordered(i);
        }
        else if (entry->m_attachTryCount >= ALBUM_LINK_TRIES)
        {
            const QK_SongDescTemplate* desc = entry->getDescriptor();
            QAN_LOG_WARNING("song database: \"%s\" gives up waiting for its albums (%u of %u found)",
                            desc ? desc->m_mapName.cStr() : "?", entry->m_albums.size(),
                            desc ? desc->m_relatedAlbums.size() : 0u);
            // An orphan is a song with no album at all; one that found 1 of 2 is not listed. Both
            // move on to be measured, so a missing album cannot hold back the status.
            if (!entry->hasAlbums())
                m_orphans.push_back(entry);
            m_pendingEntries[1].push_back(entry);
            linking.removeAtUnordered(i);
        }
    }
    // Tested after the loop, so a catalogue with nothing to link passes at once, and one call can
    // go from Inited to FullyReady. The status does not fall back when a song registers later: its
    // entry still runs through both pending lists, under the status already reached.
    if (m_status == SongDBStatus_Inited && linking.empty())
        m_status = SongDBStatus_SongsLinked;
    // Lengths are measured once the boot is over (or when no game runs).
    const QK_GameManager* game = QK_GameManager::getptr();
    QK_SongDatabaseEntryRefPtrList& measuring = m_pendingEntries[1];
    if (!measuring.empty() && (!game || game->getBootSequenceStep() >= EBootSequence_Max))
        for (u32 i = measuring.size(); i-- > 0;)
        {
            // A negative length means not measured yet; such an entry is updated again on each
            // call and holds back FullyReady until its length is known.
            QK_SongDatabaseEntry* entry = measuring[i];
            entry->update();
            if (entry->getDuration(0) >= 0.0f)
                measuring.removeAtUnordered(i);
        }
    if (m_status == SongDBStatus_SongsLinked && measuring.empty())
    {
        m_status = SongDBStatus_FullyReady;
        QAN_LOG_INFO("song database: fully ready with %u songs, %u albums, %u orphans", m_songs.size(), m_albums.size(),
                     m_orphans.size());
        for (const QK_SongDatabaseEntry* entry : m_songs)
            if (const QK_SongDescTemplate* desc = entry->getDescriptor())
                QAN_LOG_VERBOSE("song database: song %s edition %d modes %s duration %.3f%s", desc->m_mapName.cStr(),
                                desc->m_QKVersion, QK_SongDatabaseImpl::modesText(*entry).cStr(),
                                f64(entry->getDuration(0)), entry->getSongVersion() == SongVersion_Dlc ? " (pack)" : "");
    }
    processInstallProgressEvents();
}

// ---------------------------------------------------------------- registration

QK_SongDatabase::QK_SongDatabaseEntryPtrList& QK_SongDatabase::modeList(int edition, bool dlc, int mode)
{
    // The edition matters for pack songs alone; catalogue songs have one list per mode. Indexing
    // creates a list that is not there yet, so even a caller that just looks can add an empty one.
    return dlc ? m_dlcSongs[edition][mode] : m_skuSongs[mode];
}

// Tells pack songs from catalogue songs: the index of the component's actor among the spawned pack
// actors, or -1. The const_cast serves the pointer comparison; the actor is not changed.
s32 QK_SongDatabase::findDlcActor(const QK_SongDescComponent* desc) const
{
    const Actor* actor = desc ? desc->GetActor() : nullptr;
    return actor ? m_dlcActors.find(const_cast<Actor*>(actor)) : -1;
}

bool QK_SongDatabase::isSongDuplicated(QK_SongDescComponent* desc)
{
    csAutoLock lock(m_cs);
    const QK_SongDescTemplate* t = desc ? desc->getTemplate() : nullptr;
    if (!t || t->getGameModesFlags() == 0)
        return false;
    const u64 id = t->getUniqueSongID();
    // Decides which lists are compared, so a pack song and a catalogue song with the same id do
    // not count as duplicates of each other.
    const bool dlc = findDlcActor(desc) >= 0;
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
    {
        if (!(t->getGameModesFlags() & (1u << mode)))
            continue;
        // The same component registering again is no duplicate; another component with the same id
        // in one shared mode is enough.
        for (const QK_SongDatabaseEntry* entry : modeList(t->m_QKVersion, dlc, int(mode)))
            if (entry && entry->m_songDesc != desc && entry->getDescriptor() &&
                entry->getDescriptor()->getUniqueSongID() == id)
                return true;
    }
    return false;
}

bool QK_SongDatabase::registerSongDesc(QK_SongDescComponent* desc, int fromDatabaseScene)
{
    csAutoLock lock(m_cs);
    const QK_SongDescTemplate* t = QK_SongDatabaseImpl::usableTemplate(desc);
    if (!t)
        return false;
    if (!isSafeMapName(t->m_mapName))
    {
        QAN_LOG_WARNING("song database: refused the song \"%s\": a map name holds only letters, digits and '_'",
                        t->m_mapName.cStr());
        return false;
    }
    // Must run before any list is touched, so that a refused component leaves no trace in them.
    if (isSongDuplicated(desc))
        return false;
    const s32 dlcIndex = findDlcActor(desc);
    const bool dlc = dlcIndex >= 0;
    const u64 id = t->getUniqueSongID();
    // One entry serves all modes. For a new song offering Classic and Sweat, the Classic pass
    // obtains the entry and adds it, and the Sweat pass adds the same pointer to its own list.
    QK_SongDatabaseEntry* chosen = nullptr;
    bool attached = false;
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
    {
        if (!(t->getGameModesFlags() & (1u << mode)))
            continue;
        QK_SongDatabaseEntryPtrList& list = modeList(t->m_QKVersion, dlc, int(mode));
        const u32 existing = list.findByUniqueID(id);
        if (existing == list.size())
        {
            if (!chosen)
            {
                // A song that was unregistered gets its old entry back, which leaves
                // m_releasedEntries so that it has one owner again.
                auto kept = m_releasedEntries.find(id);
                if (kept != m_releasedEntries.end())
                {
                    chosen = kept->second;
                    m_releasedEntries.erase(kept);
                }
                else
                    chosen = new (MemoryId::mId_GameplayMisc) QK_SongDatabaseEntry();
            }
            list.push_back(chosen);
            attached = true;
        }
        else if (fromDatabaseScene)
        {
            // A description from the database scene takes over the entry already listed. For other
            // callers a mode that is taken changes nothing, and if all are taken the registration
            // fails.
            chosen = list[existing];
            attached = true;
        }
    }
    if (!attached || !chosen)
        return false;
    // Marks pack songs: unspawnDlc needs this actor to destroy, and getAlbums uses it to add pack
    // albums after the configured ones.
    chosen->m_dlcActor = dlc ? m_dlcActors[u32(dlcIndex)] : nullptr;
    if (dlc)
        if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
            stats->setInstalledAtLeastOneDLC(true);
    chosen->setSongDesc(desc);
    // The test keeps an entry that registers again from standing here twice, since release deletes
    // once per slot.
    if (!m_songs.holds(chosen))
        m_songs.push_back(chosen);
    if (QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance)
        for (const Path& avatar : t->m_avatars)
            avatars->spawnAvatarDesc(avatar);
    // Also queued on a repeated registration, because a new description can name other albums.
    if (!m_pendingEntries[0].holds(chosen))
        m_pendingEntries[0].push_back(chosen);
    // Comes after setSongDesc, as both the watched path and the id are read from the entry's
    // description.
    addInstallProgressObserver(chosen);
    forcePrepareLists();
    return true;
}

// Clears the entry from the lists that are not sorted by mode. It has no owner once out of
// m_songs, so the caller must file it elsewhere or delete it.
void QK_SongDatabase::removeFromSpecLists(QK_SongDatabaseEntry* entry)
{
    m_albums.removeEntry(entry);
    m_pendingEntries[0].removeEntry(entry);
    m_pendingEntries[1].removeEntry(entry);
    m_orphans.removeEntry(entry);
    m_songs.removeEntry(entry);
}

// Undoes registerSongDesc but keeps the entry in m_releasedEntries under its id, where a later
// registration of the song picks it up. False when the component stands in no list of its modes.
bool QK_SongDatabase::unregisterSongDesc(QK_SongDescComponent* desc)
{
    csAutoLock lock(m_cs);
    const QK_SongDescTemplate* t = QK_SongDatabaseImpl::usableTemplate(desc);
    if (!t)
        return false;
    const s32 dlcIndex = findDlcActor(desc);
    QK_SongDatabaseEntry* found = nullptr;
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
    {
        if (!(t->getGameModesFlags() & (1u << mode)))
            continue;
        QK_SongDatabaseEntryPtrList& list = modeList(t->m_QKVersion, dlcIndex >= 0, int(mode));
        // Compared by component rather than id, so a component that was refused as a duplicate
        // cannot remove the song registered in its place.
        for (u32 i = 0; i < list.size(); ++i)
            if (list[i] && list[i]->m_songDesc == desc)
            {
                found = list[i];
                list.removeAtUnordered(i);
                break;
            }
    }
    if (!found)
        return false;
    if (QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance)
        for (const Path& avatar : t->m_avatars)
            avatars->unspawnAvatarDesc(avatar);
    // The links go while the entry still has its description; the release below comes last for the
    // same reason.
    found->removeFromLinks();
    removeFromSpecLists(found);
    const u64 id = t->getUniqueSongID();
    auto kept = m_releasedEntries.find(id);
    if (kept != m_releasedEntries.end())
    {
        // Cannot happen while ids are unique per list; never leak the older one.
        if (kept->second != found)
            deleteCategory(kept->second);
        kept->second = found;
    }
    else
        m_releasedEntries.insert(id, found);
    // Before release, because the observer is found by the id in the entry's description.
    removeInstallProgressObserver(found);
    found->release();
    if (dlcIndex >= 0)
    {
        // m_dlcActors and m_dlcActorSongs run in parallel: slot i of one belongs to slot i of the
        // other, so both need the same removal at the same index.
        m_dlcActors.removeAtUnordered(u32(dlcIndex));
        m_dlcActorSongs.removeAtUnordered(u32(dlcIndex));
    }
    forcePrepareLists();
    return true;
}

// Albums are ordinary song entries, listed here by reference: release empties this list without
// deleting them. Null and repeated albums are ignored.
void QK_SongDatabase::addAlbum(QK_SongDatabaseEntry* album)
{
    if (album && !m_albums.holds(album))
        m_albums.push_back(album);
}

// ---------------------------------------------------------------- queries

void QK_SongDatabase::fillSongEntryListEx(QK_SongDatabaseEntryRefPtrList& out, DatabaseQueryDesc& desc)
{
    fillSongEntryListPluginEx<IQKDefaultDatabasePlugin>(out, desc);
}

void QK_SongDatabase::fillSongEntryList(QK_SongDatabaseEntryRefPtrList& out, u32 gameModesFlags, u32 subFlags,
                                        int partialFlags, SongVersion version, SongGameModeStatus status, int append,
                                        int sort)
{
    // The edition, coach count and difficulty have no parameter here and keep the defaults of the
    // query description.
    DatabaseQueryDesc desc;
    desc.m_gameModesFlags = gameModesFlags;
    desc.m_gameModesSubFlags = subFlags;
    desc.m_partialFlags = partialFlags;
    desc.m_songVersion = version;
    desc.m_gameModeStatus = status;
    desc.m_append = append;
    desc.m_sort = sort;
    fillSongEntryListPluginEx<IQKDefaultDatabasePlugin>(out, desc);
}

void QK_SongDatabase::collectQueryEntries(QK_SongDatabaseEntryRefPtrList& out, DatabaseQueryDesc& desc)
{
    if (!desc.m_append)
        out.clear();
    // True when edition, coach count and difficulty are all left open, which spares validateEntry
    // those comparisons for each song.
    const int skipDetails = desc.m_qkVersion == -1 && desc.m_nbCoach == 0 && desc.m_difficulty == 0;
    prepareEntryLists(desc);
    // A song sits in several mode lists; a set keeps the query linear where
    // a search of `out` per entry made it quadratic in the catalogue's size.
    std::unordered_set<const QK_SongDatabaseEntry*> added(out.begin(), out.end());
    // Songs come out in the order of their first matching list, catalogue before packs. As the set
    // starts with what `out` holds, an appending query adds no song twice. The insertion is tested
    // last, so it marks just the songs that passed.
    for (QK_SongDatabaseEntryRefPtrList* list : m_lastEntryLists)
        for (QK_SongDatabaseEntry* entry : *list)
            if (validateEntry(entry, desc, skipDetails) && added.insert(entry).second)
                out.push_back(entry);
}

void QK_SongDatabase::prepareEntryLists(DatabaseQueryDesc& desc)
{
    csAutoLock lock(m_cs);
    // Edition, modes and version decide which lists are searched; the status, sub-flags and other
    // filters are tested per song and need no new selection. Since pointers to the lists are kept
    // and not copies, a song added to a selected list shows up too.
    if (desc.m_qkVersion == m_lastQueryDesc.m_qkVersion && desc.m_gameModesFlags == m_lastQueryDesc.m_gameModesFlags &&
        desc.m_songVersion == m_lastQueryDesc.m_songVersion)
        return;
    m_lastQueryDesc = desc;
    m_lastEntryLists.clear();
    ++m_listSelections;
    if (desc.m_songVersion & SongVersion_Sku)
        for (int mode = 0; mode < SongGameMode_Max; ++mode)
            if (desc.m_gameModesFlags & (1u << mode))
                m_lastEntryLists.push_back(&m_skuSongs[mode]);
    if (desc.m_songVersion & SongVersion_Dlc)
    {
        if (desc.m_qkVersion == -1)
        {
            // Any edition: lists are looked up without creating them, so one that appears later is
            // missing from this selection. That is why registerSongDesc ends with
            // forcePrepareLists.
            for (auto& edition : m_dlcSongs)
                for (int mode = 0; mode < SongGameMode_Max; ++mode)
                    if (desc.m_gameModesFlags & (1u << mode))
                    {
                        auto list = edition.second.find(mode);
                        if (list != edition.second.end())
                            m_lastEntryLists.push_back(&list->second);
                    }
        }
        else
        {
            // For a single edition, indexing creates the missing lists, so the selection points to
            // them before their first song arrives.
            ModeLists& lists = m_dlcSongs[desc.m_qkVersion];
            for (int mode = 0; mode < SongGameMode_Max; ++mode)
                if (desc.m_gameModesFlags & (1u << mode))
                    m_lastEntryLists.push_back(&lists[mode]);
        }
    }
}

bool QK_SongDatabase::validateEntry(QK_SongDatabaseEntry* entry, DatabaseQueryDesc& desc, int skipDetails)
{
    const QK_SongDescTemplate* t = entry ? entry->getDescriptor() : nullptr;
    if (!t)
        return false;
    // The modes both offered and asked for. The tests on sub-flags and status below look at these
    // alone, so a mode the query leaves out cannot exclude a song.
    const u32 modes = t->getGameModesFlags() & desc.m_gameModesFlags;
    if (modes == 0)
        return false;
    // Each common mode has to match, either in part or in full depending on m_partialFlags; zero
    // means no test.
    if (desc.m_gameModesSubFlags != 0)
        for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
        {
            const QK_SongDescTemplate::GameModeDesc* modeDesc =
                    (modes & (1u << mode)) ? t->getGameModeDesc(SongGameMode(mode)) : nullptr;
            if (modeDesc && !(desc.m_partialFlags ? modeDesc->hasPartialSubFlags(desc.m_gameModesSubFlags)
                                                  : modeDesc->hasSubFlags(desc.m_gameModesSubFlags)))
                return false;
        }
    if (desc.m_gameModeStatus != SGM_Status_Max)
    {
        // With every bit set, one mode in the wanted status is enough; with chosen modes, all the
        // common ones must have it. A song with Classic available and Sweat not passes an
        // "available" query over all bits, but fails one for Classic and Sweat.
        const bool anyMode = desc.m_gameModesFlags == 0xFFFFFFFFu;
        bool one = false;
        bool all = true;
        for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
            if (modes & (1u << mode))
            {
                const bool same = entry->getGameModeStatus(SongGameMode(mode)) == desc.m_gameModeStatus;
                one = one || same;
                all = all && same;
            }
        if (anyMode ? !one : !all)
            return false;
    }
    if (!skipDetails)
    {
        // Here -1 leaves the edition open, and 0 does the same for coach count and difficulty.
        if (desc.m_qkVersion != -1 && t->m_QKVersion != desc.m_qkVersion)
            return false;
        if (desc.m_nbCoach != 0 && t->m_nbCoach != desc.m_nbCoach)
            return false;
        if (desc.m_difficulty != 0 && t->m_difficulty != desc.m_difficulty)
            return false;
    }
    return true;
}

QK_SongDatabaseEntry* QK_SongDatabase::findSongEntry(const String8& mapName, const QK_SongDatabaseEntryRefPtrList& list)
{
    // The finders return the list's size when nothing matches, hence the comparison instead of a
    // test for -1.
    const u32 index = list.findByMapName(StringID(mapName));
    return index < list.size() ? list[index] : nullptr;
}

QK_SongDatabaseEntry* QK_SongDatabase::findSongEntry(u64 uniqueId, const QK_SongDatabaseEntryRefPtrList& list)
{
    const u32 index = list.findByUniqueID(uniqueId);
    return index < list.size() ? list[index] : nullptr;
}

QK_SongDatabaseEntry* QK_SongDatabase::findInMode(const QK_SongDatabaseEntryRefPtrList* lists[SongGameMode_Max],
                                                  SongGameMode mode, u64 uniqueId, StringID mapName) const
{
    const QK_SongDatabaseEntryRefPtrList* list = lists[mode];
    if (!list)
        return nullptr;
    // A valid name takes precedence and the id is then ignored. `mode` indexes the array
    // unchecked, so callers must pass a value below SongGameMode_Max.
    const u32 index = mapName.isValid() ? list->findByMapName(mapName) : list->findByUniqueID(uniqueId);
    return index < list->size() ? (*list)[index] : nullptr;
}

// Lookups take no lock and create no list: a missing list finds nothing.
QK_SongDatabaseEntry* QK_SongDatabase::searchLists(SongGameMode mode, SongVersion version, u64 uniqueId,
                                                   StringID mapName) const
{
    // Any value from SongGameMode_Max up asks for all modes; the cast sends negative values there
    // too.
    const bool anyMode = u32(mode) >= SongGameMode_Max;
    if (version & SongVersion_Sku)
    {
        const QK_SongDatabaseEntryRefPtrList* lists[SongGameMode_Max] = {};
        for (int m = 0; m < SongGameMode_Max; ++m)
        {
            auto found = m_skuSongs.find(m);
            lists[m] = found != m_skuSongs.end() ? &found->second : nullptr;
        }
        if (anyMode)
        {
            // The catalogue comes first: in a search over all modes a catalogue song wins over a
            // pack song of the same name, and packs are tried when it finds nothing.
            for (int m = 0; m < SongGameMode_Max; ++m)
                if (QK_SongDatabaseEntry* entry = findInMode(lists, SongGameMode(m), uniqueId, mapName))
                    return entry;
        }
        else if (lists[mode])
            return findInMode(lists, mode, uniqueId, mapName);
    }
    if (version & SongVersion_Dlc)
    {
        // Pack songs are searched in the edition given to init, not in the others that m_dlcSongs
        // may hold.
        auto edition = m_dlcSongs.find(m_QKVersion);
        if (edition == m_dlcSongs.end())
            return nullptr;
        const QK_SongDatabaseEntryRefPtrList* lists[SongGameMode_Max] = {};
        for (int m = 0; m < SongGameMode_Max; ++m)
        {
            auto found = edition->second.find(m);
            lists[m] = found != edition->second.end() ? &found->second : nullptr;
        }
        if (!anyMode)
            return findInMode(lists, mode, uniqueId, mapName);
        for (int m = 0; m < SongGameMode_Max; ++m)
            if (QK_SongDatabaseEntry* entry = findInMode(lists, SongGameMode(m), uniqueId, mapName))
                return entry;
    }
    return nullptr;
}

QK_SongDatabaseEntry* QK_SongDatabase::getSongEntry(const String8& mapName, SongGameMode mode, SongVersion version,
                                                    int) const
{
    // An invalid name must stop here, because searchLists would take it as a request by id and
    // look for id 0.
    const StringID id(mapName);
    return id.isValid() ? searchLists(mode, version, 0, id) : nullptr;
}

QK_SongDatabaseEntry* QK_SongDatabase::getSongEntry(u64 uniqueId, SongGameMode mode, SongVersion version) const
{
    // The invalid StringID makes the search go by id.
    return searchLists(mode, version, uniqueId, StringID());
}

QK_SongDatabaseEntry* QK_SongDatabase::getCurrentQKSongEntry(u32 songId, SongGameMode mode, SongVersion version) const
{
    // Completes a bare song id with the edition given to init, as ids are unique per edition and
    // song together.
    return getSongEntry(makeUniqueSongID(m_QKVersion, songId), mode, version);
}

void QK_SongDatabase::getCoverflowAlbumsAvailableIn(QK_SongDatabaseEntryRefPtrList& out, SongGameMode mode) const
{
    QK_SongDatabaseEntryRefPtrList albums;
    // Asks for cover order, which the filter below keeps. Until the database is ready the list is
    // empty, and so is the result.
    getAlbums(albums, 1);
    out.clear();
    for (QK_SongDatabaseEntry* album : albums)
        if (album && album->getGameModeStatus(mode) == SGM_Status_Available)
            out.push_back(album);
}

void QK_SongDatabase::getAlbums(QK_SongDatabaseEntryRefPtrList& out, int inCoverflowOrder) const
{
    out.clear();
    const QK_SongDatabaseSceneConfig* config = getSceneconfig();
    // Leaves `out` empty until the songs are ready, so an empty result does not mean that there
    // are no albums.
    if (!isReady() || !config)
        return;
    if (!inCoverflowOrder)
    {
        out = m_albums;
        return;
    }
    if (!config->m_songDatabaseComp)
        return;
    // The configuration sets the order and the names without a known album are passed over. With
    // "A, B, C" configured and B absent the result is A, C, followed by the pack albums.
    for (const CoverflowSong& song : config->m_coverflowSkuSongs)
        if (QK_SongDatabaseEntry* album = findSongEntry(song.m_name, m_albums))
            out.push_back(album);
    for (QK_SongDatabaseEntry* album : m_albums)
        if (album && album->m_dlcActor)
            out.push_back(album);
}

// ---------------------------------------------------------------- packs

bool QK_SongDatabase::spawnDlc(const String8& mapName, int edition)
{
    csAutoLock lock(m_cs);
    // Checked before anything else, since the name becomes part of a path further down.
    if (!isSafeMapName(mapName))
    {
        QAN_LOG_WARNING("song database: refused to spawn the pack \"%s\": not a map name", mapName.cStr());
        return false;
    }
    if (getSongEntry(mapName, SongGameMode_Max, SongVersion_Dlc, edition))
        return true;
    // A pack spawned but not registered yet has no entry to find; its id in m_dlcActorSongs keeps
    // a repeated call from spawning a second actor.
    const u64 id = makeUniqueSongID(edition, StringID(mapName).getId());
    if (m_dlcActorSongs.find(id) >= 0)
        return true;
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    WorldManager* worlds = WorldManager::getptr();
    const Scene* root = m_databaseWorld ? m_databaseWorld->getRootScene() : nullptr;
    if (!worlds || !root)
        return false;
    String8 text = config ? config->getQKPath(edition) : String8();
    text += mapName;
    text += "/SongDesc.act";
    // Tested on the finished text, because the edition's folder comes from the configuration and
    // is not covered by the name check.
    if (!QK_SongDatabaseImpl::isContainedPath(text))
        return false;
    SpawnActorInfo info;
    info.m_init = true;
    info.m_luaPath = Path(text.cStr());
    info.m_sceneRef = root->getUID();
    // Asynchronous: the description registers in a later frame, once the
    // actor below is filed as a pack actor.
    Actor* actor = worlds->spawnActor(info);
    if (!actor)
        return false;
    // Filed at the same index in both lists. findDlcActor depends on this when the description
    // registers; without it the song would land among the catalogue songs.
    m_dlcActors.push_back(actor);
    m_dlcActorSongs.push_back(id);
    forcePrepareLists();
    return true;
}

// True means that the destruction was requested. The lists do not change here; the song leaves
// them when its description goes through unregisterSongDesc.
bool QK_SongDatabase::unspawnDlc(const String8& mapName, int edition)
{
    csAutoLock lock(m_cs);
    QK_SongDatabaseEntry* entry = getSongEntry(mapName, SongGameMode_Max, SongVersion_Dlc, edition);
    if (!entry || !entry->m_dlcActor)
        return false;
    // Through its scene: deleting a registered actor outright would leave it
    // in the scene's lists, to be touched again when the world goes.
    entry->m_dlcActor->requestDestruction();
    return true;
}

void QK_SongDatabase::addInstallProgressObserver(QK_SongDatabaseEntry* entry)
{
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    InstallManager* installs = InstallManager::getptr();
    if (!desc || !installs)
        return;
    // The main scene stands for the whole song, watched under its cooked name when a file server
    // exists. The id goes along as the parameter, by which processInstallProgressEvents finds the
    // song again.
    const Path path = getFullPath(entry, "mainscene", nullptr);
    const FileServer* files = FileServer::getptr();
    installs->registerProgressObserver(files ? files->getCookedName(path, 1) : path, &m_installProgressObserver,
                                       static_cast<unsigned long>(desc->getUniqueSongID()));
}

void QK_SongDatabase::removeInstallProgressObserver(QK_SongDatabaseEntry* entry)
{
    // The id must be the one used at registration, so the entry still needs its description;
    // without one nothing is unregistered.
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    if (InstallManager* installs = InstallManager::getptr())
        if (desc)
            installs->unregisterProgressObserver(&m_installProgressObserver,
                                                 static_cast<unsigned long>(desc->getUniqueSongID()));
}

void QK_SongDatabase::processInstallProgressEvents()
{
    csAutoLock lock(m_cs);
    QK_SongDBInstallProgressObserver::ProgressEventData event;
    // Empties the queue in order of arrival, so the newest report wins: 0.4 followed by 1.0 leaves
    // the availability at 1.0. The observer has its own mutex, so reporting threads do not wait
    // for this database's lock.
    while (m_installProgressObserver.popProgressEvent(event))
    {
        const u64 id = u64(event.param);
        QK_SongDatabaseEntry* entry = findSongEntry(id, m_songs);
        if (!entry)
        {
            // A song gone since the report was queued keeps it among the released.
            auto kept = m_releasedEntries.find(id);
            if (kept != m_releasedEntries.end())
                kept->second->m_availability = event.progress;
            continue;
        }
        entry->m_availability = event.progress;
        // Complete, so no more reports are needed. Just the registration ends; the availability
        // stays on the entry.
        if (event.progress >= 1.0f)
            removeInstallProgressObserver(entry);
    }
}

// ---------------------------------------------------------------- paths and prices

Path QK_SongDatabase::getFullPath(const QK_SongDatabaseEntry* entry, const char* key, const String8Patcher* extra)
{
    // Fills the configured pattern for `key` with the song's root folder and map name. A pattern
    // "<root_dir><song_name>/x" with root "maps/" and song "Abc" gives "maps/Abc/x". An empty path
    // stands for each failure, from a missing configuration to an unknown key. The lock also
    // guards m_stringPatcher, which all calls share.
    csAutoLock lock(m_cs);
    const QK_SongDatabaseSceneConfig* config = getSceneconfig();
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    if (!config || !desc || !config->m_songDatabaseComp || !key)
        return Path();
    const QK_SongDatabaseTemplate* patterns = config->m_songDatabaseComp->getTemplate();
    String8 text = patterns ? patterns->getPathCreationFormat(key) : String8();
    if (text.isEmpty())
        return Path();
    // Drops the patches of the previous call, which belong to another song.
    m_stringPatcher.clear();
    const QK_GameManager* game = QK_GameManager::getptr();
    m_stringPatcher.addPatch(String8("<root_dir>"), game ? game->getRootMapPath(desc->m_QKVersion) : String8());
    m_stringPatcher.addPatch(String8("<song_name>"), desc->m_mapName);
    if (extra)
        m_stringPatcher += *extra;
    m_stringPatcher.patch(text);
    // Has to follow the patching, since the root folder and the caller's extra patches enter the
    // text there.
    if (!QK_SongDatabaseImpl::isContainedPath(text))
    {
        QAN_LOG_WARNING("song database: the %s path of \"%s\" leaves its root: \"%s\"", key, desc->m_mapName.cStr(),
                        text.cStr());
        return Path();
    }
    return Path(text.cStr());
}

bool QK_SongDatabase::isMapMissing(const QK_SongDatabaseEntry* entry)
{
    const Path path = getFullPath(entry, "mainscene", nullptr);
    // A song whose path cannot be built is not reported as missing, so without a configuration
    // randomFill keeps its pools whole.
    return !path.isEmpty() && !QK_BlockDescriptor::sceneFileExists(path);
}

const String8& QK_SongDatabase::getSkuName() const
{
    // The method returns a reference, so the empty case needs a string that outlives the call.
    // Otherwise the reference points into the configuration and lasts as long as that does.
    static const String8 s_empty;
    const QK_SongDatabaseSceneConfig* config = getSceneconfig();
    return config ? config->m_skuName : s_empty;
}

QK_SongDatabaseSceneConfig* QK_SongDatabase::getSceneconfig() const
{
    // Works before update has stored the configuration, and leaves the storing to it: an early
    // caller changes neither m_sceneConfig nor the status.
    if (m_sceneConfig)
        return m_sceneConfig;
    // Before update has taken it: the configuration of the catalogue's root
    // scene as soon as it is read.
    Scene* root = m_databaseWorld ? m_databaseWorld->getRootScene() : nullptr;
    return root ? DynamicCast<QK_SongDatabaseSceneConfig>(root->m_sceneConfigs.getCurrentSceneConfigMutable()) : nullptr;
}

void QK_SongDatabase::setSceneConfig(QK_SongDatabaseSceneConfig* config)
{
    csAutoLock lock(m_cs);
    m_sceneConfig = config;
    // Moves the status forward from NA and nowhere else; a null configuration clears the pointer
    // but leaves the status.
    if (config && m_status == SongDBStatus_NA)
        m_status = SongDBStatus_Inited;
}

bool QK_SongDatabase::isGameModeExcluded(const String8& mapName, StringID modeName) const
{
    // Without a configuration, or for a song its cover list does not name, no mode counts as
    // excluded.
    const QK_SongDatabaseSceneConfig* config = getSceneconfig();
    if (!config)
        return false;
    for (const CoverflowSong& song : config->m_coverflowSkuSongs)
        if (song.m_name == mapName)
            for (const StringID& excluded : song.m_excludedModes)
                if (excluded == modeName)
                    return true;
    return false;
}

u32 QK_SongDatabase::getGameModeMojoValue(SongGameMode mode, const QK_SongDescTemplate* desc) const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    if (!desc || !config)
        return 0;
    const char* key = nullptr;
    switch (mode)
    {
    case SongGameMode_Classic:
    {
        const QK_SongDescTemplate::GameModeDesc* classic = desc->getGameModeDesc(SongGameMode_Classic);
        // An ordinary Classic version leaves the key null and costs 0. With the lowest sub-flag
        // set it is an alternate, priced as extreme at difficulty 4 and as exotic otherwise.
        if (classic && (classic->m_subFlags & 1u))
            key = desc->m_difficulty == 4 ? "alternate_extreme" : "alternate_exotic";
        break;
    }
    case SongGameMode_Mashup: key = "mashup"; break;
    case SongGameMode_PartyMaster: key = "partymaster"; break;
    case SongGameMode_Sweat: key = "sweat"; break;
    case SongGameMode_Battle: key = "battle"; break;
    case SongGameMode_OnStage: key = "osc"; break;
    default: break;
    }
    return key ? u32(config->getMojoPrice(key)) : 0u;
}

// ---------------------------------------------------------------- save record

int QK_SongDatabase::onSaving(ArchiveMemory* archive)
{
    if (!archive)
        return 0;
    // The record starts with three 32-bit values: version, mode count and song count. Each song
    // follows with its id, all its statuses, then all its play counts. onLoading reads in this
    // order, so a change here needs a new version there.
    u32 version = RECORD_VERSION;
    u32 modes = SongGameMode_Max;
    u32 count = m_songs.size();
    archive->serialize(version);
    archive->serialize(modes);
    archive->serialize(count);
    for (const QK_SongDatabaseEntry* entry : m_songs)
    {
        const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
        // A song without a description is still written, with an id of all ones and zero statuses,
        // because the count above includes it.
        u64 id = desc ? desc->getUniqueSongID() : ~u64(0);
        archive->serialize(id);
        for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
        {
            u32 status = desc ? u32(entry->getGameModeStatus(SongGameMode(mode))) : 0u;
            archive->serialize(status);
        }
        for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
        {
            u32 played = entry ? entry->getPlayCount(SongGameMode(mode)) : 0u;
            archive->serialize(played);
        }
    }
    return archive->hasError() ? 0 : 1;
}

int QK_SongDatabase::onLoading(ArchiveMemory* archive)
{
    if (!archive)
        return 0;
    // Starts at the highest value, so a read that leaves it untouched fails the version test too.
    // Newer records are refused and older ones accepted.
    u32 version = 0xFFFFFFFFu;
    archive->serialize(version);
    if (archive->hasError() || version > RECORD_VERSION)
        return 0;
    u32 modes = 0;
    archive->serialize(modes);
    // Each song holds its id and, per stored mode, a status (and a count
    // from version 2): a count the bytes left cannot hold is refused before
    // anything changes. The per-song size is computed in 64 bits, so a
    // hostile mode count cannot wrap it.
    const u64 perSong = 8 + u64(modes) * (version >= 2 ? 8 : 4);
    u32 count = 0;
    // With 6 stored modes a song takes 8 + 6 * 8 = 56 bytes from version 2 on and 8 + 6 * 4 = 32
    // before. The limit on perSong keeps the narrowing to 32 bits from losing digits.
    if (archive->hasError() || perSong > 0xFFFFFFFFu || !archive->serializeCount(count, u32(perSong)))
        return 0;
    for (u32 i = 0; i < count && !archive->hasError(); ++i)
    {
        u64 id = 0;
        archive->serialize(id);
        // May be null for a song that is not registered now. Its statuses and counts are read all
        // the same, or the next song would start at the wrong byte.
        QK_SongDatabaseEntry* entry = getSongEntry(id, SongGameMode_Max, SongVersion_Any);
        // Statuses first, so that a count is only kept for an available mode.
        vector<u32> statuses;
        vector<u32> counts;
        for (u32 mode = 0; mode < modes; ++mode)
        {
            u32 status = 0;
            archive->serialize(status);
            statuses.push_back(status);
        }
        if (version >= 2)
            for (u32 mode = 0; mode < modes; ++mode)
            {
                u32 played = 0;
                archive->serialize(played);
                counts.push_back(played);
            }
        // Nothing is applied from a song cut short by a read error. Songs applied before it keep
        // their new values, though the call returns 0.
        if (!entry || archive->hasError())
            continue;
        // Bounded by both counts: modes this game does not know are read and dropped, and modes
        // the record lacks keep their present state.
        for (u32 mode = 0; mode < modes && mode < SongGameMode_Max; ++mode)
        {
            entry->setGameModeStatus(SongGameMode(mode), SongGameModeStatus(statuses[mode]));
            // Party Master is not offered in this game, whatever was kept.
            if (mode == SongGameMode_PartyMaster)
                entry->setGameModeStatus(SongGameMode_PartyMaster, SGM_Status_Unavailable);
            // An older record holds no counts, so `counts` is empty and the entry's own values
            // stay.
            if (version >= 2)
                entry->setPlayCount(SongGameMode(mode), counts[mode]);
        }
    }
    return archive->hasError() ? 0 : 1;
}

u32 QK_SongDatabase::getRequiredSpace() const
{
    // 12 bytes are the three header values. RECORD_SONG_BYTES has to match what onSaving writes
    // per song: 8 for the id plus 8 per mode.
    return 12 + RECORD_SONG_BYTES * m_songs.size();
}

} // namespace QAN
