#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/system/OSMutex.h"

namespace QAN
{

class FatBase;

// The loaded global file tables, asked in load order: the base table read at
// start-up, then the tables of mounted downloaded contents. Lookups may come
// from any thread; the lock covers loading's insertion, unloading and every
// lookup, and a table is fully decoded before it enters the list.
class GlobalFat
{
public:
    GlobalFat();
    ~GlobalFat();
    GlobalFat(const GlobalFat&) = delete;
    GlobalFat& operator=(const GlobalFat&) = delete;

    // Loads a table file and appends it. `append` 0 loads the base table,
    // whose engine signature the later ones must then carry; 1 an appended
    // table, refused when its signature differs. False, nothing kept, when
    // the table does not load.
    bool load(const Path& path, int append);
    // Detaches and deletes the first table loaded from `path`; false when none.
    bool unload(const Path& path);
    // The first table's answer that is not the empty path.
    Path findBundleContaining(const Path& file) const;

    // The base table's signature, 0 until one is loaded.
    u32 getEngineSignature() const;
    u32 getTableCount() const;

private:
    // Takes the decoded table into the list (or deletes it when it failed).
    bool insert(FatBase* table, bool loaded, int append);

    vector<FatBase*> m_fatList;
    mutable OSMutex m_fatListLock;
    u32 m_engineSignature = 0;
};

} // namespace QAN
