#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

class ArchiveMemory;

// For every map of the game, the resource files it uses ("MapList.metapreres"
// at the data root, written by the data tools). The preload thread asks it how
// many of the maps that may come next use each resource.
class MetaPreres
{
public:
    struct MapInfo
    {
        // Name length, id, index count.
        static constexpr u32 ArchiveMinBytes = 12;

        String8 mapName;
        // As stored; never recomputed from the name.
        StringID mapNameID;
        // Indices into resourceList.
        vector<u32> resourceIndices;

        void serialize(ArchiveMemory& archive);
    };

    struct ResourceInfo
    {
        // The path's two lengths, id and flags, then the type.
        static constexpr u32 ArchiveMinBytes = 20;

        Path path;
        u32 restype = 0;
        // Not stored.
        u64 fileSize = 0;

        void serialize(ArchiveMemory& archive);
    };

    // Reads the table through the file manager. False, the table unchanged,
    // when the file does not open, reads short, or is malformed (counts
    // beyond its bytes, an index that names no resource).
    bool loadFromFile(const Path& path);
    // The same over bytes in memory.
    bool loadFromBuffer(const u8* data, u32 size);
    // Reads or writes the table by the archive's direction; reading replaces
    // both lists. A reader checks the result with isValid.
    void serialize(ArchiveMemory& archive);
    // Every resource index of every map names an entry of resourceList.
    bool isValid() const;

    // usage[i] = how many of `maps` list resource i (each id counts the first
    // map of that id once per occurrence; unknown ids count nothing).
    void getResourceUsage(const vector<StringID>& maps, vector<u32>& usage) const;

    vector<MapInfo> mapList;
    vector<ResourceInfo> resourceList;
    s32 validResourceSizes = 0;
};

} // namespace QAN
