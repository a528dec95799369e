#include "engine/display/UVAtlas.h"
#include "engine/display/UVAtlasManager.h"

#include "AtlasPack.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace UVAtlasTestSupport
{

std::vector<u8> pack(const std::string& source)
{
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(QANTools::packAtlases(source, out, error)) << error;
    return out;
}

// A container of one atlas whose last record field is a parameter mesh of
// three points and one triangle: the triangle's last index sits 12 bytes
// before the end.
const char* const MeshContainer = R"(container
atlas world/mesh.tga
size 256 128
uv 3 0.25 0.5 0.5 0.75
mesh 3 1.5 bend
point 1 0 ffffffff 0 0 0
point 0.5 2 ff0000ff 0.25 0.5 0.125
point 1 0 00ff00ff 0 1 0
triangle 0 1 2
hasWeight 1
hasColor 1
)";

bool readContainer(const std::vector<u8>& bytes, map<StringID, UVAtlas>& out)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    return UVAtlasManager::UVAtlasContainer::serializeAtlases(archive, out);
}

class AtlasFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.setDataRoot(String8((m_data.path() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
    }
    // Writes the bytes as the cooked file of a data path.
    void writeCooked(const char* path, const std::vector<u8>& bytes)
    {
        m_data.write(m_server.getCookedName(Path(path)).toString8().cStr(), bytes);
    }
    const UVAtlas* atlas(const char* texture) { return m_atlases.getAtlas(Path(texture)); }

    QANTest::TempDirectory m_data;
    FileServer m_server;
    FileManager_QAN_WII m_files;
    UVAtlasManager m_atlases;
};

} // namespace UVAtlasTestSupport

using namespace UVAtlasTestSupport;

TEST(UVAtlas, FourCornersOfRectanglesAndQuads)
{
    UVAtlas a;
    // A new entry holds the whole image's two corners until it is filled.
    a.m_uvMap[1].init(Vec2d(0.25f, 0.5f), Vec2d(0.5f, 0.75f));
    a.m_uvMap[2].m_UV.clear();
    for (const Vec2d& p : {Vec2d(0, 0), Vec2d(1, 0), Vec2d(1, 1), Vec2d(0, 1)})
        a.m_uvMap[2].m_UV.push_back(p);
    a.m_uvMap[3].m_UV.clear();
    a.m_uvMap[3].m_UV.push_back(Vec2d(0.5f, 0.5f));
    const struct
    {
        int index;
        Vec2d expected[4];
    } rows[] = {
        {1, {Vec2d(0.25f, 0.5f), Vec2d(0.25f, 0.75f), Vec2d(0.5f, 0.75f), Vec2d(0.5f, 0.5f)}},
        // A quad comes out first, fourth, third, second.
        {2, {Vec2d(0, 0), Vec2d(0, 1), Vec2d(1, 1), Vec2d(1, 0)}},
        // One point: the output is left as it was.
        {3, {Vec2d(9, 9), Vec2d(9, 9), Vec2d(9, 9), Vec2d(9, 9)}},
        // An unknown index has no points: the output is left as it was.
        {7, {Vec2d(9, 9), Vec2d(9, 9), Vec2d(9, 9), Vec2d(9, 9)}},
    };
    for (const auto& row : rows)
    {
        Vec2d out[4] = {Vec2d(9, 9), Vec2d(9, 9), Vec2d(9, 9), Vec2d(9, 9)};
        a.get4UVAt(row.index, out);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(out[i].m_x, row.expected[i].m_x) << row.index << " corner " << i;
            EXPECT_EQ(out[i].m_y, row.expected[i].m_y) << row.index << " corner " << i;
        }
    }
    EXPECT_TRUE(a.isIndexValid(2));
    EXPECT_FALSE(a.isIndexValid(7));
    EXPECT_TRUE(a.getUVDatabyIndex(7).m_UV.empty());
    EXPECT_EQ(a.getUvParameterByIndex(1), nullptr);
}

TEST(UVAtlas, RecordRoundTripsAndReadsAnyVersion)
{
    const std::vector<u8> bytes = pack(MeshContainer);
    // Unused word, count 1, key, then the record from its version word.
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(QANTest::getU32(bytes, 4), 1u);
    EXPECT_EQ(QANTest::getU32(bytes, 8), Path("world/mesh.tga").getStringID().getId());
    EXPECT_EQ(QANTest::getU32(bytes, 12), 18u);

    std::vector<u8> otherVersion = bytes;
    QANTest::putU32(otherVersion, 12, 7);
    for (const std::vector<u8>* input : {&bytes, static_cast<const std::vector<u8>*>(&otherVersion)})
    {
        map<StringID, UVAtlas> read;
        ASSERT_TRUE(readContainer(*input, read));
        ASSERT_EQ(read.size(), 1u);
        const UVAtlas& a = read.begin()->second;
        EXPECT_EQ(a.m_width, 256.0f);
        EXPECT_EQ(a.m_height, 128.0f);
        EXPECT_STREQ(a.getName().cStr(), "noname");
        const UVparameters* mesh = a.getUvParameterByIndex(3);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->m_Orientation, 1.5f);
        EXPECT_STREQ(mesh->m_flag.cStr(), "bend");
        ASSERT_EQ(mesh->m_Params.size(), 3u);
        // Stored in the order weight, depth, colour, offsets x, y, sinus.
        EXPECT_EQ(mesh->m_Params[1].m_Weight, 0.5f);
        EXPECT_EQ(mesh->m_Params[1].m_depth, 2.0f);
        EXPECT_EQ(mesh->m_Params[1].m_color, 0xff0000ffu);
        EXPECT_EQ(mesh->m_Params[1].m_offsetX, 0.25f);
        EXPECT_EQ(mesh->m_Params[1].m_offsetY, 0.5f);
        EXPECT_EQ(mesh->m_Params[1].m_offsetSinus, 0.125f);
        ASSERT_EQ(mesh->m_triangles.size(), 1u);
        EXPECT_EQ(mesh->m_triangles[0].m_index[2], 2);
        EXPECT_EQ(mesh->m_hasWeight, 1);
        EXPECT_EQ(mesh->m_hasColor, 1);

        // Written again, the bytes are the same (the version comes back as 18).
        ArchiveMemory again;
        ASSERT_TRUE(UVAtlasManager::UVAtlasContainer::serializeAtlases(again, read));
        EXPECT_EQ(std::vector<u8>(again.getData(), again.getData() + again.getSize()), bytes);
    }
}

TEST(UVAtlas, IndexesAreWrittenAscending)
{
    const std::vector<u8> bytes = pack("atlas t.tga\nsize 4 4\nuv 9 0 0 1 1\nuv -2 0 0 1 1\nuv 4 0 0 1 1\n");
    // Version, width, height, count, then entries of index, count 2, 4 floats.
    ASSERT_EQ(QANTest::getU32(bytes, 12), 3u);
    const u32 entry = 4 + 4 + 2 * 8;
    EXPECT_EQ(s32(QANTest::getU32(bytes, 16)), -2);
    EXPECT_EQ(s32(QANTest::getU32(bytes, 16 + entry)), 4);
    EXPECT_EQ(s32(QANTest::getU32(bytes, 16 + 2 * entry)), 9);
}

TEST(UVAtlas, DamagedRecordsFailWhole)
{
    LogSilencer quiet;
    const std::vector<u8> good = pack(MeshContainer);
    map<StringID, UVAtlas> read;
    ASSERT_TRUE(readContainer(good, read));

    // Cut at every byte: never a partial container.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        std::vector<u8> part(good.begin(), good.begin() + long(cut));
        EXPECT_FALSE(readContainer(part, read)) << cut;
        EXPECT_EQ(read.size(), 0u) << cut;
    }

    // Words patched to hostile values: the atlas count, the UV entry count,
    // a point count, the flag's length, the mesh point count, the triangle
    // count, and a triangle index one past the points.
    const u32 record = 12;
    const u32 uvCount = record + 12;
    const u32 pointCount = uvCount + 8;
    const u32 meshCount = pointCount + 4 + 2 * 8;
    const u32 flagLength = meshCount + 4 + 4 + 4;
    const u32 meshPoints = flagLength + 4 + 4;
    const u32 triangleCount = meshPoints + 4 + 3 * 24;
    ASSERT_EQ(QANTest::getU32(good, flagLength), 4u);
    ASSERT_EQ(QANTest::getU32(good, triangleCount), 1u);
    const struct
    {
        size_t at;
        u32 value;
    } patches[] = {
        {4, 0xFFFFFFFFu},         {uvCount, 0x10000000u},     {pointCount, 0xFFFFFFF0u},
        {flagLength, 0x7FFFFFFFu}, {meshPoints, 0x01000000u}, {triangleCount, 0x00800000u},
        {good.size() - 12, 3u},   {good.size() - 16, 0xFFFFFFFFu},
    };
    for (const auto& patch : patches)
    {
        std::vector<u8> bad = good;
        QANTest::putU32(bad, patch.at, patch.value);
        EXPECT_FALSE(readContainer(bad, read)) << patch.at;
        EXPECT_EQ(read.size(), 0u) << patch.at;
    }

    // The writer refuses a triangle past its points too.
    std::vector<u8> out;
    std::string error;
    EXPECT_FALSE(QANTools::packAtlases("atlas t.tga\nmesh 0 0\npoint 1 0 ffffffff 0 0 0\ntriangle 0 0 1\n", out, error));
}

TEST_F(AtlasFiles, DefaultContainerFirstEachPathOnceAndDefaultNeverUnloaded)
{
    writeCooked("atlascontainer", pack("container\natlas world/tex.tga\nuv 0 0 0 0.5 0.5\n"));
    writeCooked("dlc/0/atlascontainer",
                pack("container\natlas world/tex.tga\nuv 0 0.5 0.5 1 1\natlas dlc/0/song.tga\nuv 1 0 0 1 1\n"));
    ASSERT_TRUE(m_atlases.loadDefault());
    EXPECT_EQ(m_atlases.hasContainerAccess(), 1);
    m_atlases.load(Path("dlc/0/atlascontainer"), 1);
    ASSERT_EQ(m_atlases.getContainerCount(), 2u);

    // Earlier containers win a key both hold.
    const UVAtlas* shared = atlas("world/tex.tga");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getUVDatabyIndex(0).m_UV[1].m_x, 0.5f);
    const UVAtlas* song = atlas("dlc/0/song.tga");
    ASSERT_NE(song, nullptr);
    EXPECT_TRUE(song->isIndexValid(1));
    EXPECT_EQ(atlas("world/other.tga"), nullptr);

    // A second load of a loaded path reads nothing: a new file is not seen.
    writeCooked("dlc/0/atlascontainer", pack("container\n"));
    m_atlases.load(Path("dlc/0/atlascontainer"), 1);
    EXPECT_EQ(m_atlases.getContainerCount(), 2u);
    EXPECT_EQ(atlas("dlc/0/song.tga"), song);

    m_atlases.unload(Path("atlascontainer"));
    EXPECT_EQ(m_atlases.getContainerCount(), 2u);
    EXPECT_EQ(atlas("world/tex.tga"), shared);

    m_atlases.unload(Path("dlc/0/atlascontainer"));
    EXPECT_EQ(m_atlases.getContainerCount(), 1u);
    EXPECT_EQ(atlas("dlc/0/song.tga"), nullptr);
    EXPECT_EQ(atlas("world/tex.tga"), shared);

    // Loaded again after an unload, the file is read anew (now empty).
    m_atlases.load(Path("dlc/0/atlascontainer"), 1);
    EXPECT_EQ(m_atlases.getContainerCount(), 2u);
    EXPECT_EQ(atlas("dlc/0/song.tga"), nullptr);
}

TEST_F(AtlasFiles, MissingEmptyAndDamagedContainers)
{
    LogSilencer quiet;
    m_atlases.setContainerAccess(1);
    // Missing: dropped, and tried again by a later load.
    m_atlases.load(Path("dlc/1/atlascontainer"), 1);
    EXPECT_EQ(m_atlases.getContainerCount(), 0u);

    // A count of 0 is a valid, empty container.
    const std::vector<u8> empty = pack("container\n");
    ASSERT_EQ(empty, (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 0}));
    writeCooked("dlc/1/atlascontainer", empty);
    m_atlases.load(Path("dlc/1/atlascontainer"), 1);
    EXPECT_TRUE(m_atlases.isContainerLoaded(Path("dlc/1/atlascontainer")));

    // A damaged one gives nothing, not even its sound atlases.
    std::vector<u8> damaged = pack("container\natlas a.tga\nuv 0 0 0 1 1\natlas b.tga\nuv 0 0 0 1 1\n");
    damaged.resize(damaged.size() - 3);
    writeCooked("dlc/2/atlascontainer", damaged);
    m_atlases.load(Path("dlc/2/atlascontainer"), 1);
    EXPECT_FALSE(m_atlases.isContainerLoaded(Path("dlc/2/atlascontainer")));
    EXPECT_EQ(atlas("a.tga"), nullptr);

    // Nothing at all with container access off.
    m_atlases.setContainerAccess(0);
    writeCooked("dlc/3/atlascontainer", empty);
    m_atlases.load(Path("dlc/3/atlascontainer"), 1);
    EXPECT_FALSE(m_atlases.isContainerLoaded(Path("dlc/3/atlascontainer")));
}

TEST_F(AtlasFiles, UnloadWaitsForTheTexturesHoldingItsAtlases)
{
    m_atlases.setContainerAccess(1);
    writeCooked("dlc/0/atlascontainer", pack("container\natlas dlc/0/song.tga\nuv 1 0 0 1 1\n"));
    m_atlases.load(Path("dlc/0/atlascontainer"), 1);
    const Path texture("dlc/0/song.tga");
    const UVAtlas* held = m_atlases.acquireAtlas(texture);
    const UVAtlas* heldAgain = m_atlases.acquireAtlas(texture);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held, heldAgain);

    m_atlases.unload(Path("dlc/0/atlascontainer"));
    // Out of the lookup at once, but the atlas stays readable while held.
    EXPECT_EQ(m_atlases.getContainerCount(), 0u);
    EXPECT_EQ(m_atlases.getRetiredContainerCount(), 1u);
    EXPECT_EQ(atlas("dlc/0/song.tga"), nullptr);
    EXPECT_TRUE(held->isIndexValid(1));

    m_atlases.releaseAtlas(texture, held);
    EXPECT_EQ(m_atlases.getRetiredContainerCount(), 1u);
    m_atlases.releaseAtlas(texture, heldAgain);
    EXPECT_EQ(m_atlases.getRetiredContainerCount(), 0u);
    // A container nobody holds goes at once.
    m_atlases.load(Path("dlc/0/atlascontainer"), 1);
    m_atlases.unload(Path("dlc/0/atlascontainer"));
    EXPECT_EQ(m_atlases.getRetiredContainerCount(), 0u);
}

TEST_F(AtlasFiles, SingleAtlasFilesBesideTheTexture)
{
    m_atlases.setContainerAccess(0);
    const std::vector<u8> tex = pack("atlas a/b/tex.tga\nsize 64 32\nuv 5 0 0 1 1\n");
    writeCooked("a/b/tex.atl", tex);
    m_data.write("a/b/tex.atl", tex);

    UVAtlas read;
    ASSERT_TRUE(UVAtlas::openFile(read, Path("a/b/tex.atl")));
    EXPECT_STREQ(read.getName().cStr(), "tex");
    EXPECT_EQ(read.m_width, 64.0f);
    UVAtlas untouched;
    EXPECT_FALSE(UVAtlas::openFile(untouched, Path("a/b/none.atl")));
    EXPECT_STREQ(untouched.getName().cStr(), "noname");

    const UVAtlas* first = atlas("a/b/tex.tga");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isIndexValid(5));
    // Read again on every request, into the same atlas.
    writeCooked("a/b/tex.atl", pack("atlas a/b/tex.tga\nuv 6 0 0 1 1\n"));
    EXPECT_EQ(atlas("a/b/tex.tga"), first);
    EXPECT_TRUE(first->isIndexValid(6));
    EXPECT_FALSE(first->isIndexValid(5));
    EXPECT_EQ(atlas("a/b/other.tga"), nullptr);
}
