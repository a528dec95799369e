/*
 * Carries content packs from the enumeration callbacks to the song database through two locked
 * lists. The observer loads a descriptor and queues it under the key of its root; update later
 * spawns its songs and moves it to the installed list. Each descriptor has one owner at a time:
 * the add list, then the installed list, until it is deleted. A removal cancels a waiting add
 * before it is queued itself, so an add that update finds for a pack it has just removed was
 * reported after that removal.
 */
#include "QK/gameplay/Managers/QK_DLCManager.h"

#include "QK/gameplay/Managers/QK_DLCDescriptor.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"

#include <set>

namespace QAN
{

namespace
{
bool songDatabaseReady()
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    return songs && songs->initDone();
}

// Call with the list's lock held, or the count could be stored after another thread has changed
// the list again.
void setCount(QK_DLCToProcessList& list) { list.m_count.store(static_cast<u32>(list.m_list.size())); }
} // namespace

// ------------------------------------------------------------ observer

void QK_DLCEnumerationObserver::onAddDlc(const Path& root)
{
    // Read before any lock: the main thread never waits on a file.
    QK_DLCDescriptor* descriptor = new (MemoryId::mId_GameplayMisc) QK_DLCDescriptor();
    if (!descriptor)
        return;
    if (!descriptor->load(root))
    {
        deleteCategory(descriptor);
        return;
    }
    const StringID key = root.getStringID();
    csAutoLock lock(m_toAddList->m_lock);
    // emplace leaves an existing entry alone and does not take the new pointer, so the duplicate
    // still belongs to this method.
    if (!m_toAddList->m_list.emplace(key, descriptor).second)
    {
        // Reported twice before a frame: the first report stands.
        deleteCategory(descriptor);
        return;
    }
    setCount(*m_toAddList);
}

// The two locks are taken one after the other, never nested. The removal is queued even if the
// pack was never installed, because m_installedList has no lock and is left to the main thread;
// update drops such an entry.
void QK_DLCEnumerationObserver::onRemoveDlc(const Path& root)
{
    const StringID key = root.getStringID();
    // A pack that goes before it was installed must not be installed: its
    // files are no longer there.
    {
        csAutoLock lock(m_toAddList->m_lock);
        auto pending = m_toAddList->m_list.find(key);
        if (pending != m_toAddList->m_list.end())
        {
            deleteCategory(pending->second);
            m_toAddList->m_list.erase(pending);
            setCount(*m_toAddList);
        }
    }
    csAutoLock lock(m_toRemoveList->m_lock);
    m_toRemoveList->m_list.emplace(key, nullptr);
    setCount(*m_toRemoveList);
}

// ------------------------------------------------------------ manager

QK_DLCManager::QK_DLCManager()
{
    m_enumObserver = new (MemoryId::mId_GameplayMisc) QK_DLCEnumerationObserver(&m_toAddList, &m_toRemoveList);
    // Registering can call the observer at once, so the observer and both lists must exist by now.
    if (m_enumObserver && DlcManager::exists())
        DlcManager::getptr()->addObserver(m_enumObserver, 1);
}

// Unregisters the observer before deleting it, and only then frees the descriptors, both installed
// and still waiting.
QK_DLCManager::~QK_DLCManager()
{
    if (m_enumObserver && DlcManager::exists())
        DlcManager::getptr()->removeObserver(m_enumObserver);
    deleteCategory(m_enumObserver);
    m_enumObserver = nullptr;
    for (auto& installed : m_installedList)
        deleteCategory(installed.second);
    m_installedList.clear();
    csAutoLock lock(m_toAddList.m_lock);
    for (auto& pending : m_toAddList.m_list)
        deleteCategory(pending.second);
    m_toAddList.m_list.clear();
    setCount(m_toAddList);
}

const QK_DLCDescriptor* QK_DLCManager::getInstalled(const Path& root) const
{
    auto it = m_installedList.find(root.getStringID());
    return it == m_installedList.end() ? nullptr : it->second;
}

// Uses the database pointer unchecked: update calls this only after songDatabaseReady. A name that
// spawnDlc turns down is not logged, and the loop goes on with the next.
void QK_DLCManager::installDlc(const QK_DLCDescriptor& descriptor)
{
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    for (const String8& name : descriptor.m_songNames)
        if (songs->spawnDlc(name, descriptor.m_qkVersion))
            QAN_LOG_INFO("downloaded songs: %s of edition %d installed", name.cStr(), descriptor.m_qkVersion);
}

void QK_DLCManager::uninstallDlc(const QK_DLCDescriptor& descriptor)
{
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    for (const String8& name : descriptor.m_songNames)
        if (songs->unspawnDlc(name, descriptor.m_qkVersion))
            QAN_LOG_INFO("downloaded songs: %s of edition %d removed", name.cStr(), descriptor.m_qkVersion);
}

void QK_DLCManager::update()
{
    if (!isBusy() || !songDatabaseReady())
        return;
    // A pack taken out here leaves the song database at the end of the
    // frame; one put back at once waits for the next frame, or its songs
    // would be found still there and not spawned again.
    std::set<StringID> removedNow;
    if (m_toRemoveList.m_count.load() != 0)
    {
        csAutoLock lock(m_toRemoveList.m_lock);
        for (auto& removal : m_toRemoveList.m_list)
        {
            auto installed = m_installedList.find(removal.first);
            if (installed == m_installedList.end())
                continue;
            // Must come before the delete, since it reads the names and edition from the
            // descriptor.
            uninstallDlc(*installed->second);
            deleteCategory(installed->second);
            m_installedList.erase(installed);
            removedNow.insert(removal.first);
        }
        m_toRemoveList.m_list.clear();
        setCount(m_toRemoveList);
    }
    if (m_toAddList.m_count.load() != 0)
    {
        csAutoLock lock(m_toAddList.m_lock);
        for (auto it = m_toAddList.m_list.begin(); it != m_toAddList.m_list.end();)
        {
            // The entry stays in the list and keeps the count above zero, so isBusy remains true.
            // A pack removed and added again before one update is uninstalled in that update and
            // installed in a later one.
            if (removedNow.count(it->first))
            {
                ++it;
                continue;
            }
            auto installed = m_installedList.find(it->first);
            if (installed != m_installedList.end())
            {
                // Reported again while installed (a second catch-up): the
                // songs are there already.
                deleteCategory(it->second);
            }
            else
            {
                installDlc(*it->second);
                m_installedList.emplace(it->first, it->second);
            }
            // Drops only the pointer: the descriptor was deleted above or now belongs to
            // m_installedList.
            it = m_toAddList.m_list.erase(it);
        }
        setCount(m_toAddList);
    }
}

} // namespace QAN
