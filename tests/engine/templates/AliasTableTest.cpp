// The alias table: its file in both versions, lookups in any case, and
// files that are cut short or lie about their counts.

#include "engine/templates/TemplateTestSupport.h"

#include "DataCook.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "engine/scene/AliasManager.h"
#include "engine/vexo/VexoPlayerParam.h"

#include <fstream>
#include <sstream>

using namespace QAN;
using namespace QANTest;

namespace
{

// The rows differ on purpose: two carry a mask, two leave it out, and one name is stored with
// capitals. The tests below count on these four rows and on soundconfig being the first.
const char* const TableSource = R"(# name   path                              platforms
soundconfig      enginedata/config/sound.tpl       0x20
zinput           enginedata/config/zinput.tpl
localisationtrc  enginedata/config/trc.tpl         0x1
MixedCase        enginedata/config/mixed.tpl
)";

class AliasTableTest : public LooseDataFixture
{
protected:
    // The table written to the default place and loaded through the manager.
    bool loadDefault(const std::vector<u8>& bytes)
    {
        // The file has to be in place before the load, which takes its path from the same
        // constant. A second call replaces the file and loads over the table already held.
        writeData(AliasManager::DEFAULT_TABLE, bytes);
        return m_aliases.loadDefault();
    }

    // As a member of the derived fixture, the manager is built after the file server and file
    // manager it reads through, and destroyed before them.
    AliasManager m_aliases;
};

std::vector<u8> fileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error, so callers see it as a
    // mismatch in their comparison.
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(AliasTableTest, CookedTableAnswersLookupsInAnyCaseWithItsMasks)
{
    const std::vector<u8> bytes = cookedAliasTable(TableSource);
    // The file starts with the version word at offset 0 and the entry count at offset 4; the first
    // key follows at offset 8.
    ASSERT_EQ(getU32(bytes, 0), 1u);
    ASSERT_EQ(getU32(bytes, 4), 4u);
    ASSERT_TRUE(loadDefault(bytes));
    EXPECT_EQ(m_aliases.getFilename(), Path(AliasManager::DEFAULT_TABLE));

    const Path sound("enginedata/config/sound.tpl");
    for (const char* name : {"soundconfig", "SoundConfig", "SOUNDCONFIG"})
        EXPECT_EQ(m_aliases.getPath(String8(name)), sound) << name;
    EXPECT_EQ(m_aliases.getPath(String8("localisationTRC")), Path("enginedata/config/trc.tpl"));
    // Absent names and names stored with capitals give the shared empty path.
    EXPECT_EQ(&m_aliases.getPath(String8("gameconfig")), &Path::EmptyPath);
    // The query is spelled exactly as in the source and still misses, because a lookup ignores the
    // case of what is asked, not of what is stored. Comparing addresses shows that the shared
    // object itself is returned and not an equal copy.
    EXPECT_EQ(&m_aliases.getPath(String8("MixedCase")), &Path::EmptyPath);

    const auto& slots = m_aliases.getContainer().getSlots();
    // The MixedCase row is among the four: it is loaded and kept even though no lookup above
    // reaches it.
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots.find(String8("soundconfig"))->second.m_platforms, 0x20u);
    // A row without a platforms column gets a mask with all bits set.
    EXPECT_EQ(slots.find(String8("zinput"))->second.m_platforms, 0xFFFFFFFFu);
    EXPECT_STREQ(slots.find(String8("localisationtrc"))->second.m_key.cStr(), "localisationtrc");

    // Written again, the table gives the same bytes.
    ArchiveMemory again;
    // The container is serialized from a copy, so the table held by the manager stays as it was
    // loaded.
    aliasContainer copy = m_aliases.getContainer();
    ASSERT_TRUE(copy.serialize(again));
    EXPECT_EQ(std::vector<u8>(again.getData(), again.getData() + again.getSize()), bytes);
}

TEST_F(AliasTableTest, VersionZeroHasNoMasksAndARepeatedKeyTakesTheLaterSlot)
{
    const std::vector<u8> v0 = cookedAliasTable(std::string("version 0\n") + TableSource);
    const std::vector<u8> v1 = cookedAliasTable(TableSource);
    EXPECT_EQ(getU32(v0, 0), 0u);
    // Version 0 lacks one 4-byte mask in each of the four entries, which makes its file 16 bytes
    // shorter.
    EXPECT_EQ(v0.size(), v1.size() - 4 * 4);
    ASSERT_TRUE(loadDefault(v0));
    EXPECT_EQ(m_aliases.getContainer().getVersion(), 0u);
    // Even soundconfig and localisationtrc, whose source rows name a mask, load with all bits set,
    // since this version has no place to store one.
    for (const auto& entry : m_aliases.getContainer().getSlots())
        EXPECT_EQ(entry.second.m_platforms, 0xFFFFFFFFu) << entry.first.cStr();
    EXPECT_EQ(m_aliases.getPath(String8("zinput")), Path("enginedata/config/zinput.tpl"));

    // Two entries of one key, written with the archive by hand.
    ArchiveMemory archive;
    // The layout is written in the order the loader reads it: version, count, then a key and its
    // slot for each entry. The version is passed on to the slot as well, because it decides
    // whether the mask is written.
    u32 version = 1;
    u32 count = 2;
    archive.serialize(version);
    archive.serialize(count);
    for (const char* path : {"first/a.tpl", "second/b.tpl"})
    {
        String8 key("gameconfig");
        key.serialize(archive);
        aliasSlot slot;
        slot.m_key = key;
        slot.m_path = Path(path);
        slot.m_platforms = 7;
        serializeValue(slot, archive, version);
    }
    ASSERT_TRUE(loadDefault(std::vector<u8>(archive.getData(), archive.getData() + archive.getSize())));
    // The count word says 2, but both entries share a key, so one slot remains and it holds the
    // path read last.
    EXPECT_EQ(m_aliases.getContainer().size(), 1u);
    EXPECT_EQ(m_aliases.getPath(String8("GameConfig")), Path("second/b.tpl"));
}

TEST_F(AliasTableTest, DamagedOrMissingTablesLeaveItEmpty)
{
    LogSilencer quiet;
    // Nothing has been written to the fresh data root yet, so this is the case of a missing file.
    EXPECT_FALSE(m_aliases.loadDefault());
    EXPECT_EQ(m_aliases.getContainer().size(), 0u);

    const std::vector<u8> good = cookedAliasTable(TableSource);
    std::vector<std::vector<u8>> damaged;
    // Each proper prefix of the good file is tried, from one byte up to one byte short, so the cut
    // falls inside every word and string in turn.
    for (size_t length = 1; length < good.size(); ++length)
        damaged.emplace_back(good.begin(), good.begin() + long(length));
    std::vector<u8> hugeCount = good;
    // Offset 4 is the entry count. The file still holds four entries, so the load must fail on
    // missing data rather than trust a count of over a billion.
    putU32(hugeCount, 4, 0x40000000u);
    damaged.push_back(hugeCount);
    std::vector<u8> longKey = good;
    // Offset 8 is the length of the first key. The value is close to the 32-bit limit, where
    // adding 0x10 wraps to 0, so a bounds check that adds to the length could be fooled.
    putU32(longKey, 8, 0xFFFFFFF0u);
    damaged.push_back(longKey);
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        // A good table first, so a failed load is seen to empty it.
        ASSERT_TRUE(loadDefault(good));
        EXPECT_FALSE(loadDefault(damaged[i])) << i;
        EXPECT_EQ(m_aliases.getContainer().size(), 0u) << i;
        EXPECT_EQ(&m_aliases.getPath(String8("soundconfig")), &Path::EmptyPath) << i;
    }
}

// After a change to a source text or to the cooking tool, the checked-in outputs must be cooked
// again, or this test fails. It compares whole files byte for byte.
TEST(AliasTableData, DefaultTableAndFuzzSeedsAreWhatTheToolMakesOfTheirSources)
{
    // Checked-in cooked files may only change through their readable sources.
    const std::string root = QK_SOURCE_DIR;
    struct Cooked
    {
        const char* source;
        const char* output;
        int kind; // 0 alias table, 1 template, 2 template in place
    };
    // One source may feed several outputs: the shipped alias table is also a fuzz seed, and the
    // pickable template is cooked in both forms.
    const Cooked files[] = {
        {"tools/datacook/data/common.alias8.txt", "data/enginedata/common.alias8", 0},
        {"tools/datacook/data/common.alias8.txt", "tests/fuzz/corpus/alias_table/common.alias8", 0},
        {"tools/datacook/samples/version0.alias.txt", "tests/fuzz/corpus/alias_table/version0.alias8", 0},
        {"tools/datacook/samples/pickable.tpl.txt", "tests/fuzz/corpus/template_reader/pickable.bin", 1},
        {"tools/datacook/samples/pickable.tpl.txt", "tests/fuzz/corpus/template_reader/pickable.lip", 2},
    };
    for (const Cooked& f : files)
    {
        SCOPED_TRACE(f.output);
        std::ifstream in(root + "/" + f.source);
        ASSERT_TRUE(in);
        std::stringstream source;
        source << in.rdbuf();
        std::vector<u8> cooked;
        std::string error;
        const bool ok = f.kind == 0 ? QANTools::cookAliasTable(source.str(), cooked, error)
                                    : QANTools::cookTemplate(source.str(), f.kind == 2 ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary, cooked, error);
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(fileBytes(root + "/" + f.output), cooked);
    }
}

// A scene without a video of its own plays the clip the table names
// "vexoplaceholder"; without that alias the default names no clip.
TEST_F(AliasTableTest, VideoParametersDefaultToThePlaceholderAlias)
{
    // The parameters are given no alias manager, yet their default depends on the loaded table.
    // The path is a plain field filled during construction, so the table must be loaded before the
    // object is built; this first one is built too early on purpose.
    EXPECT_TRUE(VexoPlayerParam().m_videoPath.isEmpty()) << "no table loaded";
    ASSERT_TRUE(loadDefault(cookedAliasTable("vexoplaceholder  world/video/placeholder.webm\n")));
    const VexoPlayerParam param;
    EXPECT_EQ(param.m_videoPath, Path("world/video/placeholder.webm"));
    EXPECT_EQ(param.m_channelID, String8("MainChannel"));
}
