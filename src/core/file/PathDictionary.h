#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/system/OSMutex.h"

namespace QAN
{

class MapEntry;

// The program's table of directory texts: each directory is stored once and
// shared by every path in it. 256 small ordered maps keyed by the text's
// StringID hash; texts whose hashes collide are chained behind the first one
// and told apart by an exact, case-sensitive comparison, so two colliding
// directories (or case variants kept by case-preserving paths) never share an
// entry.
class PathDictionary
{
public:
    static constexpr u32 BucketCount = 256;

    // The one dictionary, built on first use so that static initialisers of
    // any file may set paths. It is never destroyed: a path in a static object
    // of another file may be released after this file's statics are gone.
    static PathDictionary& instance();

    static u32 getBucket(u32 hash) { return (hash + (hash >> 8)) & 0xFFu; }

    // Entry of `directory` (a NUL-terminated normalised text whose
    // StringID::StrToCRC is `hash`) with one reference taken for the caller,
    // all under the lock. Null when no memory could be had.
    MapEntry* acquireEntry(const char* directory, u32 hash);

    // Finds the entry of the text, inserting one with a count of 0 when
    // absent. Null when no memory could be had. The caller holds getLock()
    // around this call and the count increment that follows.
    MapEntry* getMapEntry_Unsafe(const char* directory, u32 hash);

    OSMutex& getLock() { return m_lock; }

    // Number of entries (diagnostics and tests).
    u32 getEntryCount();

    PathDictionary(const PathDictionary&) = delete;
    PathDictionary& operator=(const PathDictionary&) = delete;

private:
    PathDictionary() = default;
    ~PathDictionary() = default;

    // Hash -> first entry of that hash; colliding texts hang from its m_next.
    map<u32, MapEntry*> m_entries[BucketCount];
    OSMutex m_lock;
};

} // namespace QAN
