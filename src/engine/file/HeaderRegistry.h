#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/file/Path.h"
#include "core/system/OSMutex.h"

namespace QAN
{

class SharableBundleHeader;

// The decoded file tables of the bundles, by bundle file path, shared by
// every opened copy of a bundle and counted by them. A table goes once it is
// delete pending (its bundle was unregistered), unused and not persistent.
// Every operation takes the registry's own lock, which comes after the
// bundle manager's locks.
class HeaderRegistry
{
public:
    HeaderRegistry() = default;
    ~HeaderRegistry();
    HeaderRegistry(const HeaderRegistry&) = delete;
    HeaderRegistry& operator=(const HeaderRegistry&) = delete;

    // Stores a new table and counts it (true), or, when the path already has
    // one, deletes the given table, hands back and counts the registered one
    // (false).
    bool add(const Path& bundle, SharableBundleHeader*& header);
    // The registered table counted once more, or null.
    SharableBundleHeader* acquire(const Path& bundle);
    // One user less; an unused, delete-pending, non-persistent table goes.
    void release(const Path& bundle);
    // The bundle was unregistered: its table goes now or with its last user.
    void cleanHeader(const Path& bundle);
    // Bundle path of the first table (by priority Highest, Normal, Lowest;
    // within one, last registry entry first) that holds the file.
    Path searchFile(const Path& file) const;
    // The same within one priority.
    Path searchFile(const Path& file, s32 prio) const;
    // Bundle path of the last patch table that holds the file, or empty.
    Path searchPatch(const Path& file) const;
    // Whether any table holds the file.
    bool anyHolds(const Path& file) const;
    // Persistent tables become ordinary ones again.
    void clearPersistent(const Path& bundle);
    // The bundle is registered again: a table waiting for deletion is listed again.
    void relist(const Path& bundle);
    // Users of the path's table (0 when none), for checks.
    s32 getRefCount(const Path& bundle) const;
    u32 size() const;

private:
    Path searchPriority(const Path& file, s32 prio) const;

    mutable OSMutex m_cs;
    map<Path, SharableBundleHeader*> m_registry;
};

} // namespace QAN
