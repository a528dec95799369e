/*
 * Checks the table that links maps to the resources they use: its byte layout, its loading from a
 * file or a buffer, and the usage counts drawn from it. Maps refer to resources by position in the
 * resource list. Most input comes from serializing a sample table, so the damaged buffers are good
 * bytes with one count or index overwritten or the end cut off. A load that fails must leave the
 * earlier content in place.
 */
#include "engine/resources/MetaPreres.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/archive/ArchiveMemory.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;
using QANTest::ByteBuilder;

namespace
{

// The id is made from the same name, so a lookup by StringID(name) finds the map. The indices are
// not checked against any resource list here.
MetaPreres::MapInfo mapOf(const char* name, std::vector<u32> indices)
{
    MetaPreres::MapInfo map;
    map.mapName = String8(name);
    map.mapNameID = StringID(name);
    for (u32 i : indices)
        map.resourceIndices.push_back(i);
    return map;
}

MetaPreres::ResourceInfo resourceOf(const char* path, u32 type)
{
    MetaPreres::ResourceInfo resource;
    resource.path = Path(path);
    resource.restype = type;
    return resource;
}

// The table as the data tools write it: the engine's own serializer.
std::vector<u8> written(MetaPreres& table)
{
    // With false the archive is written to, so serialize appends the table's fields to its memory
    // buffer.
    ArchiveMemory archive(false);
    table.serialize(archive);
    EXPECT_FALSE(archive.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Three maps over four resources; "club" is listed twice, the second entry
// never counted.
MetaPreres sampleTable()
{
    MetaPreres table;
    table.mapList.push_back(mapOf("world/maps/club", {0, 1, 2}));
    table.mapList.push_back(mapOf("world/maps/beach", {1, 2, 2, 3}));
    table.mapList.push_back(mapOf("world/maps/empty", {}));
    table.mapList.push_back(mapOf("world/maps/club", {3}));
    // Order matters from here on: the indices above are positions in this list, so beach's {1, 2,
    // 2, 3} means floor, sky twice and crowd.
    table.resourceList.push_back(resourceOf("actors/coach/coach.tpl", 1));
    table.resourceList.push_back(resourceOf("textures/floor.png", 2));
    table.resourceList.push_back(resourceOf("textures/sky.png", 2));
    table.resourceList.push_back(resourceOf("sounds/crowd.wav", 5));
    return table;
}

} // namespace

TEST(MetaPreres, FileLayoutIsPositionalBigEndian)
{
    MetaPreres table;
    table.mapList.push_back(mapOf("m", {0}));
    // A fixed id replaces the one made from "m", so the expected bytes can spell it out and a
    // mix-up in byte order would show.
    table.mapList.back().mapNameID = StringID(0x11223344u);
    table.resourceList.push_back(resourceOf("a/b.png", 7));
    const Path& path = table.resourceList.back().path;
    // The order is map count, then name, id, index count and indices for each map, then resource
    // count, then path and type for each resource. A path takes four fields: directory with its
    // slash, file name, id and flags. The last two are read from the path itself, as their values
    // are not the subject here.
    const std::vector<u8> expected = ByteBuilder()
                                         .word(1)
                                         .string("m")
                                         .word(0x11223344u)
                                         .word(1)
                                         .word(0)
                                         .word(1)
                                         .string("a/")
                                         .string("b.png")
                                         .word(path.getStringID().getId())
                                         .word(path.getFlags())
                                         .word(7)
                                         .bytes();
    EXPECT_EQ(written(table), expected);
}

TEST(MetaPreres, LoadsThroughTheFileManagerAndCountsUsage)
{
    QANTest::TempDirectory root;
    FileServer server;
    server.setDataRoot(String8((root.path() + "/").c_str()));
    FileManager_QAN_WII files;
    MetaPreres source = sampleTable();
    // Data paths are kept in lower case; the disc stand-in finds them so.
    root.write("maplist.metapreres", written(source));

    MetaPreres table;
    // Loading must replace this entry, not append to it: four maps are expected afterwards, not
    // five.
    table.mapList.push_back(mapOf("stale", {}));
    ASSERT_TRUE(table.loadFromFile(Path("MapList.metapreres")));
    ASSERT_EQ(table.mapList.size(), 4u);
    ASSERT_EQ(table.resourceList.size(), 4u);
    EXPECT_EQ(std::string(table.mapList[1].mapName.cStr()), "world/maps/beach");
    EXPECT_EQ(table.mapList[1].mapNameID, StringID("world/maps/beach"));
    EXPECT_TRUE(table.resourceList[3].path == Path("sounds/crowd.wav"));
    EXPECT_EQ(table.resourceList[3].restype, 5u);

    const StringID club("world/maps/club");
    const StringID beach("world/maps/beach");
    const StringID empty("world/maps/empty");
    // Usage counts each listed index, repeats included. For {club, beach}, club gives {1, 1, 1, 0}
    // and beach adds {0, 1, 2, 1}, which makes {1, 2, 3, 1}. Naming beach twice doubles its
    // counts, and an unknown map adds nothing. If the second club entry counted, {club} would end
    // in 1 instead of 0.
    const struct
    {
        std::vector<StringID> maps;
        std::vector<u32> usage;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{club}, {1, 1, 1, 0}},
        {{club, beach}, {1, 2, 3, 1}},
        {{beach, beach}, {0, 2, 4, 2}},
        {{empty, StringID("world/maps/unknown")}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        vector<StringID> maps;
        for (const StringID& id : c.maps)
            maps.push_back(id);
        vector<u32> usage;
        // The old value must go: the result has one count per resource, so a 99 left in front
        // would make five.
        usage.push_back(99);
        table.getResourceUsage(maps, usage);
        EXPECT_EQ(std::vector<u32>(usage.begin(), usage.end()), c.usage) << c.maps.size() << " maps";
    }

    EXPECT_FALSE(table.loadFromFile(Path("Missing.metapreres")));
    EXPECT_EQ(table.mapList.size(), 4u);
}

TEST(MetaPreres, EmptyAndMalformedTables)
{
    MetaPreres table = sampleTable();
    const std::vector<u8> good = written(table);

    LogSilencer silencer; // the archive reports each damaged table
    const std::vector<u8> empty = ByteBuilder().word(0).word(0).bytes();
    MetaPreres loaded;
    // Two zero counts, eight bytes in all, are a complete and valid table.
    ASSERT_TRUE(loaded.loadFromBuffer(empty.data(), static_cast<u32>(empty.size())));
    EXPECT_EQ(loaded.mapList.size(), 0u);
    vector<u32> usage;
    loaded.getResourceUsage(vector<StringID>(), usage);
    EXPECT_EQ(usage.size(), 0u);

    // The first map's first index (after count, name, id and index count).
    const size_t firstIndex = 4 + 4 + std::string("world/maps/club").size() + 4 + 4;
    std::vector<u8> badIndex = good;
    // With four resources the valid indices are 0 to 3, so 4 is the smallest one that must be
    // refused.
    QANTest::putU32(badIndex, firstIndex, 4);
    std::vector<u8> hugeCount = good;
    // Offset 0 holds the map count. At four bytes a map this count already stands for 2^32 bytes,
    // which a 32 bit product would wrap to 0.
    QANTest::putU32(hugeCount, 0, 0x40000000u);
    std::vector<u8> hugeIndexCount = good;
    // The index count is the word just before the first index: 4 + 4 + 15 + 4 + 4 puts that index
    // at byte 31, so the count is at 27.
    QANTest::putU32(hugeIndexCount, firstIndex - 4, 0x7FFFFFFFu);
    // The first cut leaves one byte of the last resource's type. The second ends at byte 43, right
    // behind the first map's three indices, while the count still promises four maps.
    const struct
    {
        const char* name;
        std::vector<u8> bytes;
    } cases[] = {
        {"index beyond the resources", badIndex},
        {"map count beyond the data", hugeCount},
        {"index count beyond the data", hugeIndexCount},
        {"cut in the resources", std::vector<u8>(good.begin(), good.end() - 3)},
        {"cut after the maps", std::vector<u8>(good.begin(), good.begin() + static_cast<long>(firstIndex + 12))},
        {"nothing", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a full table, so a load that cleared or half filled it before
        // failing would show in the sizes.
        MetaPreres kept = sampleTable();
        // For the last case the size is 0 and data() may be null.
        EXPECT_FALSE(kept.loadFromBuffer(c.bytes.data(), static_cast<u32>(c.bytes.size())));
        EXPECT_EQ(kept.mapList.size(), 4u);
        EXPECT_EQ(kept.resourceList.size(), 4u);
    }
    // Bytes behind the table are ignored.
    std::vector<u8> trailing = good;
    trailing.push_back(0xAB);
    // The table held no resources before, so the four counted below come from this load.
    EXPECT_TRUE(loaded.loadFromBuffer(trailing.data(), static_cast<u32>(trailing.size())));
    EXPECT_EQ(loaded.resourceList.size(), 4u);
}
