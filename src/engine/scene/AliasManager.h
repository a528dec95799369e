#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

namespace QAN
{

class ArchiveMemory;

// One alias: the name as stored, the path it stands for and the platforms it
// is meant for (kept, never consulted by lookups).
struct aliasSlot
{
    String8 m_key;
    Path m_path;
    u32 m_platforms = 0xFFFFFFFFu;
};

// One slot in archive form: key, path and, unless `version` is 0, the
// platform mask (a slot read without it keeps all platforms).
void serializeValue(aliasSlot& slot, ArchiveMemory& archive, u32 version);

// The alias table: names to paths, in the file form of "common.alias8"
// (big-endian): u32 version, u32 count, then per entry the map key and the
// slot.
class aliasContainer
{
public:
    // Version every table is written with.
    static constexpr u32 Version = 1;

    // Replaces the table with the file's contents. A file that does not open
    // or is damaged leaves the table empty; false then.
    bool load(const Path& file);
    // Reads or writes the table, following the archive's direction; a
    // writer may give an older version (0 drops the platform masks). A read
    // that fails part-way empties the table; false then.
    bool serialize(ArchiveMemory& archive, u32 writeVersion = Version);
    // The path of the name, found in lower case; the empty path when absent.
    const Path& getPath(const String8& name) const;

    // Adds or replaces the entry of `key` (as given: lookups are lower case).
    void addAlias(const String8& key, const Path& path, u32 platforms = 0xFFFFFFFFu);
    u32 size() const { return m_mSlot.size(); }
    const map<String8, aliasSlot>& getSlots() const { return m_mSlot; }
    // Version of the last table read.
    u32 getVersion() const { return m_version; }

private:
    map<String8, aliasSlot> m_mSlot;
    u32 m_version = Version;
};

// The engine's alias table: configuration templates and files found by short
// names. Start-up loads "enginedata/common.alias8" once; lookups are made on
// the main thread without a lock.
class AliasManager : public TemplateSingleton<AliasManager>
{
public:
    static const char* const DEFAULT_TABLE;

    AliasManager() = default;
    ~AliasManager() override = default;

    // Loads the default table; false (table empty) when it is absent or damaged.
    bool loadDefault();
    bool isDefaultFound() const { return m_aliasContainer.size() != 0; }
    const Path& getPath(const String8& name) const { return m_aliasContainer.getPath(name); }
    const aliasContainer& getContainer() const { return m_aliasContainer; }
    const Path& getFilename() const { return m_filename; }

private:
    aliasContainer m_aliasContainer;
    Path m_filename;
};

} // namespace QAN
