#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

class ArchiveMemory;
class File;

// One global file table: for each data file (by the StringID of its path)
// the bundles that hold it, and the names of those bundles, resolved in the
// directory of the table file. Lets a file be found without opening bundles.
//
// File form (big-endian): "ZOPH", u32 engine signature, u32 version 1,
// u32 F, F records of (u32 path id, u32 n, n bundle id bytes), u32 B,
// B records of (bundle id byte, name as a u32 length and its bytes).
class FatBase
{
public:
    static constexpr u32 Magic = 0x5A4F5048u; // "ZOPH"
    static constexpr u32 Version = 1;
    // A bundle name must leave room, within a base name, for the platform
    // suffix and extension ("_WII.ipk") added when the bundle is opened.
    static constexpr u32 MaxBundleNameLength = Path::MaxBaseNameLength - 8;
    // The lists of multi-bundle files are reached through 15-bit offsets.
    static constexpr u32 MaxBundleIdsOffset = 0x7FFF;

    // A file's bundles in 16 bits: bit 0 set, one bundle whose id is bits 1
    // to 15; bit 0 clear, bits 1 to 15 are the offset in m_bundleIds of a
    // count byte followed by that many ids.
    struct FileLink
    {
        u16 m_value = 0;

        static FileLink single(u32 bundleId) { return FileLink{u16((bundleId << 1) | 1u)}; }
        static FileLink list(u32 offset) { return FileLink{u16(offset << 1)}; }
        bool isSingle() const { return (m_value & 1u) != 0; }
        u32 bundleId() const { return m_value >> 1; }
        u32 bundleIds() const { return m_value >> 1; }
    };

    FatBase() = default;
    FatBase(const FatBase&) = delete;
    FatBase& operator=(const FatBase&) = delete;

    // Reads and decodes the table file at `path`; with `testSignature`
    // non-zero its engine signature must equal `expectedSignature`. Records
    // the path's id and directory. False for a missing, unreadable or
    // damaged file.
    bool load(const Path& path, u32 expectedSignature, int testSignature);
    // The same over a file the caller opened (read from its start).
    bool load(File& file, const Path& path, u32 expectedSignature, int testSignature);

    // Decodes a table; only reading archives (false at once otherwise).
    // False as soon as something is wrong: magic, version, signature,
    // counts past the end, a bundle name that could not name a bundle file
    // beside the table (see isValidBundleName), or a file with more bundles
    // than a count byte holds or whose list offset passes 15 bits.
    bool serialize(ArchiveMemory& archive, u32 expectedSignature, int testSignature);

    // The bundle holding the file, as the table directory with the bundle's
    // name for base name (no platform suffix or extension yet); the empty
    // path when the table does not know the file or its bundle.
    Path findBundleContaining(const Path& file) const;
    // Whether `path` is the file this table was loaded from.
    bool isFat(const Path& path) const { return path.getStringID() == m_id; }

    // A bundle name: one path component, non-empty, neither "." nor "..",
    // without NUL, control bytes or separators, and short enough to stay a
    // base name once suffixed.
    static bool isValidBundleName(const String8& name);

    u32 getEngineSignature() const { return m_engineSignature; }
    const Path& getBundleRoot() const { return m_bundleRoot; }
    StringID getId() const { return m_id; }
    u32 getFileCount() const { return m_files.size(); }
    // The file records, for tools that inspect a table.
    const map<StringID, FileLink>& getFiles() const { return m_files; }
    u32 getBundleCount() const { return m_bundleTOC.size(); }

private:
    map<u8, String8> m_bundleTOC;
    map<StringID, FileLink> m_files;
    vector<u8> m_bundleIds;
    Path m_bundleRoot;
    StringID m_id;
    u32 m_engineSignature = 0;
};

} // namespace QAN
