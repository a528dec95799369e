#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/strings/StringID.h"
#include "core/system/OSMutex.h"
#include "engine/resources/DlcManager.h"

#include <atomic>
#include <map>

namespace QAN
{

class Path;
class QK_DLCDescriptor;

// Roots waiting for the main thread, by the key of the root's path. In the
// removal list the descriptors are null.
class QK_DLCToProcessList
{
public:
    OSMutex m_lock;
    std::map<StringID, QK_DLCDescriptor*> m_list;
    // Entries, kept in step with m_list under m_lock, for lock-free polling.
    std::atomic<u32> m_count{0};
};

// The bridge from the engine's enumeration thread: it only reads a root's
// descriptor and fills the manager's two lists.
class QK_DLCEnumerationObserver : public DLCEnumerationObserver
{
public:
    QK_DLCEnumerationObserver(QK_DLCToProcessList* toAdd, QK_DLCToProcessList* toRemove)
        : m_toAddList(toAdd), m_toRemoveList(toRemove)
    {
    }
    ~QK_DLCEnumerationObserver() override = default;
    void onAddDlc(const Path& root) override;
    void onRemoveDlc(const Path& root) override;

private:
    QK_DLCToProcessList* m_toAddList;
    QK_DLCToProcessList* m_toRemoveList;
};

// The game's downloaded-song manager: turns the mounted content packs into
// songs of the song database and takes them out again when they go. The
// enumeration thread queues; update, on the main thread, removes first, then
// installs, and both wait until the song database has finished starting.
class QK_DLCManager : public TemplateSingleton<QK_DLCManager>
{
public:
    // Registers with the engine's manager, which at once reports every root
    // already mounted.
    QK_DLCManager();
    ~QK_DLCManager() override;

    void update();
    // True while roots wait in either list.
    bool isBusy() const { return m_toAddList.m_count.load() != 0 || m_toRemoveList.m_count.load() != 0; }

    // Installed packs (main thread).
    u32 getInstalledCount() const { return static_cast<u32>(m_installedList.size()); }
    const QK_DLCDescriptor* getInstalled(const Path& root) const;

    // The observer, for an enumeration that is not the engine's.
    DLCEnumerationObserver* getObserver() const { return m_enumObserver; }

private:
    static void installDlc(const QK_DLCDescriptor& descriptor);
    static void uninstallDlc(const QK_DLCDescriptor& descriptor);

    std::map<StringID, QK_DLCDescriptor*> m_installedList;
    QK_DLCToProcessList m_toAddList;
    QK_DLCToProcessList m_toRemoveList;
    QK_DLCEnumerationObserver* m_enumObserver = nullptr;
};

} // namespace QAN
