// Blocks of mash-up flows: the paths a block builds from its song and
// edition, the block found at a beat, the alpha coach video chosen only when
// it exists, names that would leave the data root, and cooked flows read
// back whole or refused when cut short.
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowTemplate.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/file/BundleManager.h"
#include "platform/dvd/dvd.h"

#include "app/CookedActorTemplate.h"
#include "DiscDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace QAN;

// Fills in just the song, the edition and the beats. The stored paths are not built here; that
// takes generatePaths or a read from cooked bytes. The last beat is exclusive, so a block from 0
// to 16 ends where one from 16 begins.
QK_BlockDescriptor block(const char* song, u32 edition, int first, int last)
{
    QK_BlockDescriptor b;
    b.m_songName = song;
    b.m_qkVersion = edition;
    b.m_frstBeat = first;
    b.m_lastBeat = last;
    return b;
}

// A disc directory the file manager reads, for the alpha scenes.
class BlockFlow : public testing::Test, protected QKTest::DiscDirectory
{
protected:
    // The test framework builds a new fixture for each test, so files touched by one test are gone
    // before the next one starts.
    BlockFlow() : QKTest::DiscDirectory("qk_block_flow") {}
};

TEST_F(BlockFlow, PathsOfABlock)
{
    struct Case
    {
        const char* song;
        u32 edition;
        const char *map, *audio, *timeline, *preview, *coach;
    };
    // Edition 5 is the current one and has its maps directly under World, while edition 3 lies
    // under World/Database. The preview video of a current song is the exception: it comes from a
    // separate database entry whose name ends in _32.
    const Case cases[] = {
            {"Abc", 5, "World/QK5/Abc/", "World/QK5/Abc/Audio/Abc_AUDIO.isc", "World/QK5/Abc/Timeline/Abc_TML.isc",
             "World/Database/QK5/Abc_32/VideosCoach/Abc_32_VIDEO_PREVIEW.isc", "World/QK5/Abc/VideosCoach/Abc_VIDEO.isc"},
            {"Abc", 3, "World/Database/QK3/Abc/", "World/Database/QK3/Abc/Audio/Abc_AUDIO.isc",
             "World/Database/QK3/Abc/Timeline/Abc_TML.isc", "World/Database/QK3/Abc/VideosCoach/Abc_VIDEO_PREVIEW.isc",
             "World/Database/QK3/Abc/VideosCoach/Abc_VIDEO.isc"},
    };
    // An edition-3 alpha scene on the disc is never taken.
    touch(Path("World/Database/QK3/Abc/VideosCoach/Abc_VIDEO_ALPHA.isc"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.edition);
        QK_BlockDescriptor b = block(c.song, c.edition, 32, 96);
        EXPECT_EQ(b.isBlockFromCurrentKorvel(), c.edition == 5);
        // The map path is asked for before generatePaths, so it must be worked out from the song
        // and edition alone. The four paths after it are read from what generatePaths stores.
        EXPECT_STREQ(b.getMapPath().cStr(), c.map);
        b.generatePaths();
        EXPECT_EQ(b.getTrkPath(), Path(c.audio));
        EXPECT_EQ(b.getTmlPath(), Path(c.timeline));
        EXPECT_EQ(b.getMiniCoachVideoPath(), Path(c.preview));
        EXPECT_EQ(b.getCoachVideoPath(), Path(c.coach));
        // The duration is in beats: 96 - 32 = 64.
        EXPECT_EQ(b.getDuration(), 64);
    }
}

TEST_F(BlockFlow, AlphaCoachVideoOnlyWhenItsSceneOrCookedFileExists)
{
    const Path alpha("World/QK5/Abc/VideosCoach/Abc_VIDEO_ALPHA.isc");
    const Path plain("World/QK5/Abc/VideosCoach/Abc_VIDEO.isc");
    // The descriptor is const and the path is asked for again after each change on the disc, so
    // the answer has to come from a new look at the files and not from a stored result.
    const QK_BlockDescriptor b = block("Abc", 5, 0, 8);
    EXPECT_EQ(b.generateCoachVideoPath(), plain);
    touch(m_server.getCookedNamePlatform(alpha, Platform::current(), 1));
    EXPECT_EQ(b.generateCoachVideoPath(), alpha) << "its cooked file";
    // The cooked file lies under the cache directory. Removing that brings the plain video back,
    // so the last step tests the uncooked scene on its own.
    std::filesystem::remove_all(m_root / "cache");
    EXPECT_EQ(b.generateCoachVideoPath(), plain);
    touch(alpha);
    EXPECT_EQ(b.generateCoachVideoPath(), alpha) << "the scene itself";
}

TEST_F(BlockFlow, SongNamesThatWouldLeaveTheRootBuildNoPath)
{
    // The rule is stricter than staying below the root: a dot inside a name, a space and a
    // backslash are refused as well as slashes and parent directories.
    for (const char* name : {"../Abc", "Abc/..", "a/b", "..", "", "Abc\\x", "/abs", "Abc.old", "Ab c"})
    {
        QK_BlockDescriptor b = block(name, 5, 0, 8);
        b.generatePaths();
        // A refused name must leave each path empty. A path built in part could still be opened by
        // a caller that tests for emptiness.
        EXPECT_TRUE(b.getMapPath().isEmpty()) << name;
        EXPECT_TRUE(b.getTrkPath().isEmpty()) << name;
        EXPECT_TRUE(b.getTmlPath().isEmpty()) << name;
        EXPECT_TRUE(b.getMiniCoachVideoPath().isEmpty()) << name;
        EXPECT_TRUE(b.getCoachVideoPath().isEmpty()) << name;
    }
}

TEST(BlockFlowTemplate, BlockAtABeatAndByIndex)
{
    QK_BlockFlowTemplate flow;
    // The second block starts on the beat where the first ends, and beats 32 to 39 belong to no
    // block. The lookups below need both the shared border and the gap.
    for (auto [first, last] : {std::pair{0, 16}, std::pair{16, 32}, std::pair{40, 48}})
        flow.m_blockVector.emplace_back().m_baseBlock = block("Abc", 5, first, last);
    struct Case
    {
        int beat, index;
    };
    // A block covers its first beat but not its last: beat 16 belongs to index 1, while 32, in the
    // gap, and 48, after the last block, give -1.
    for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{15, 0}, Case{16, 1}, Case{31, 1}, Case{32, -1}, Case{40, 2}, Case{48, -1}})
        EXPECT_EQ(flow.getBlockReplacementsIndex(c.beat), c.index) << c.beat;
    // The addresses are compared, so the method must return the element inside the vector and not
    // a copy.
    EXPECT_EQ(flow.getBlockReplacements(2), &flow.m_blockVector[2]);
    EXPECT_EQ(flow.getBlockReplacements(3), nullptr) << "an index equal to the count";
}

// A flow cooked by the engine's serializer in its write direction.
std::vector<u8> cookFlow(QK_BlockFlowTemplate& flow)
{
    // Built with false, the archive is written to; readFlow builds one over existing bytes. Both
    // directions go through the same Serialize method, which is why a field's order cannot differ
    // between them.
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    flow.Serialize(&writer, CSerializerObject::Flags_Template);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// The size is passed apart from the vector so that a test can offer just the front part of the
// bytes. On failure the flow may already hold the fields read before the error, so callers should
// look at the result first.
bool readFlow(const std::vector<u8>& bytes, u32 size, QK_BlockFlowTemplate& flow)
{
    ArchiveMemory archive(bytes.data(), size);
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    flow.Serialize(&reader, CSerializerObject::Flags_Template);
    return !reader.hasError();
}

TEST_F(BlockFlow, CookedFlowReadsBackWithItsPathsAndRefusesCutsAndHugeCounts)
{
    QK_BlockFlowTemplate flow;
    flow.m_isMashUp = 1;
    QK_BlockReplacements& first = flow.m_blockVector.emplace_back();
    first.m_baseBlock = block("Abc", 5, 32, 96);
    first.m_baseBlock.m_coachScale = 0.5f;
    first.m_baseBlock.m_danceStepName = "Spin";
    // The alternative comes from an older edition, so its paths must be built from its own edition
    // and not from that of the base block.
    first.m_altBlocks.push_back(block("Old", 3, 32, 96));
    flow.m_blockVector.emplace_back().m_baseBlock = block("Abc", 5, 96, 128);
    const std::vector<u8> bytes = cookFlow(flow);

    QK_BlockFlowTemplate read;
    ASSERT_TRUE(readFlow(bytes, u32(bytes.size()), read));
    EXPECT_EQ(read.m_isMashUp, 1);
    ASSERT_EQ(read.m_blockVector.size(), 2u);
    const QK_BlockDescriptor& base = read.m_blockVector[0].m_baseBlock;
    EXPECT_STREQ(base.getSongName().cStr(), "Abc");
    EXPECT_EQ(base.getVideoCoachScale(), 0.5f);
    EXPECT_STREQ(base.getDanceStepName().cStr(), "Spin");
    EXPECT_EQ(base.getTrkPath(), Path("World/QK5/Abc/Audio/Abc_AUDIO.isc")) << "paths made after the read";
    ASSERT_EQ(read.m_blockVector[0].m_altBlocks.size(), 1u);
    EXPECT_EQ(read.m_blockVector[0].m_altBlocks[0].getTmlPath(), Path("World/Database/QK3/Old/Timeline/Old_TML.isc"));
    // Beat 100 lies in the second block, 96 to 128.
    EXPECT_EQ(read.getBlockReplacementsIndex(100), 1);

    // Cut anywhere (inside the flags, a block, the alternatives, the second
    // element): refused, never read past.
    LogSilencer quiet;
    // Each shorter length, from none to one byte less than the whole, has to fail. A field added
    // as an optional tail would break this.
    for (u32 size = 0; size < bytes.size(); ++size)
    {
        QK_BlockFlowTemplate cut;
        EXPECT_FALSE(readFlow(bytes, size, cut)) << size;
    }
    // A count of blocks far beyond the bytes left.
    // (The count is the last word of a flow without blocks.)
    QK_BlockFlowTemplate empty;
    // An empty flow ends with its block count, so the count starts four bytes before its end. The
    // fields in front of it have a fixed size, which makes the offset valid in the longer flow
    // too.
    const size_t countAt = cookFlow(empty).size() - 4;
    std::vector<u8> huge = bytes;
    // Confirms that the offset really points at the count, 2, stored with its lowest byte last.
    // The line below then changes the highest byte and makes the count 0x7F000002.
    ASSERT_EQ(huge[countAt + 3], 2u);
    huge[countAt] = 0x7F;
    QK_BlockFlowTemplate big;
    EXPECT_FALSE(readFlow(huge, u32(huge.size()), big));
    // Besides failing, the read must not have grown the vector to the claimed count; it may hold
    // no more than the two blocks that exist.
    EXPECT_LE(big.m_blockVector.size(), 2u);
    // A count of alternatives far beyond the bytes left (the count is the
    // last word of a flow whose one block has none).
    QK_BlockFlowTemplate oneBlock;
    oneBlock.m_isMashUp = 1;
    // The base block is the same as in the longer flow, strings included, so the count of
    // alternatives has the same offset in both.
    oneBlock.m_blockVector.emplace_back().m_baseBlock = flow.m_blockVector[0].m_baseBlock;
    const size_t altCountAt = cookFlow(oneBlock).size() - 4;
    std::vector<u8> alts = bytes;
    ASSERT_EQ(alts[altCountAt + 3], 1u);
    // Changes the count from 1 to 0x00FF0001, or 16711681. The highest byte stays 0, so the value
    // is positive even when it is read as signed.
    alts[altCountAt + 1] = 0xFF;
    QK_BlockFlowTemplate manyAlts;
    EXPECT_FALSE(readFlow(alts, u32(alts.size()), manyAlts));
    for (const QK_BlockReplacements& replacements : manyAlts.m_blockVector)
        EXPECT_LE(replacements.m_altBlocks.size(), 1u);
}

// A string length far beyond the bytes left, for each kind of string of a
// flow (a base block's song and dance step, an alternative's song): refused,
// never read past.
TEST_F(BlockFlow, CookedFlowRefusesHostileStringLengths)
{
    QK_BlockFlowTemplate flow;
    QK_BlockReplacements& first = flow.m_blockVector.emplace_back();
    first.m_baseBlock = block("Abc", 5, 32, 96);
    first.m_baseBlock.m_danceStepName = "Spin";
    // The three texts differ so that a plain search through the bytes finds the right one.
    first.m_altBlocks.push_back(block("Oldie", 3, 32, 96));
    const std::vector<u8> bytes = cookFlow(flow);
    // The length word in front of a string's text.
    auto lengthAt = [&](const std::string& text) -> size_t {
        // The search starts at 4 because the length word lies in the four bytes before the text
        // and the subtraction must not go below zero.
        for (size_t at = 4; at + text.size() <= bytes.size(); ++at)
            if (std::equal(text.begin(), text.end(), bytes.begin() + std::ptrdiff_t(at)))
                return at - 4;
        // The size means not found, which the ASSERT_LT in the loop turns into a failure before
        // any byte is changed.
        return bytes.size();
    };
    LogSilencer quiet;
    // Each length is tried on each string: the largest signed value, all bits set, which is -1
    // when read as signed, and the size of the whole flow. The last is a modest number but still
    // more than the bytes that follow the length word.
    for (const char* text : {"Abc", "Spin", "Oldie"})
        for (u32 hostile : {0x7FFFFFFFu, 0xFFFFFFFFu, u32(bytes.size())})
        {
            SCOPED_TRACE(testing::Message() << text << " " << hostile);
            const size_t at = lengthAt(text);
            ASSERT_LT(at, bytes.size());
            // Written in the cooked form's byte order, found from the true length.
            const bool bigEndian = bytes[at + 3] == std::strlen(text);
            std::vector<u8> bad = bytes;
            // With the highest byte first, i = 0 shifts by 24 and writes the top byte; with the
            // lowest byte first it shifts by 0.
            for (u32 i = 0; i < 4; ++i)
                bad[at + i] = u8(hostile >> (8 * (bigEndian ? 3 - i : i)));
            QK_BlockFlowTemplate read;
            EXPECT_FALSE(readFlow(bad, u32(bad.size()), read));
        }
}

// The cooker writes flows without the game's class; the game's reader must
// take its bytes field for field, in both cooked forms, and make the paths.
TEST(QK_BlockFlowTemplate, CookedByTheDataCookerReadsBackThroughTheGamesReader)
{
    ObjectFactory templates("BlockFlowTemplates");
    templates.RegisterObject<QK_BlockFlowTemplate>();
    // An alt line belongs to the block line above it. The block lines give no version and are
    // expected to come out as edition 5.
    const std::string source = "class Actor_Template\n"
                               "component QK_BlockFlowTemplate mashUp=1\n"
                               "block song=MashAbc first=0 last=32 scale=0.75 offset=0.25,-0.5 step=Spin\n"
                               "alt song=Old version=3 first=0 last=32 switch=1\n"
                               "alt song=Other first=0 last=32\n"
                               "block song=MashAbc first=32 last=64\n";
    // The same source and the same expectations serve both forms, so a field that is written in
    // just one of them shows up here.
    for (QANTools::TemplateForm form : {QANTools::TemplateForm::Binary, QANTools::TemplateForm::LoadInPlace})
    {
        const bool inPlace = form == QANTools::TemplateForm::LoadInPlace;
        SCOPED_TRACE(inPlace ? "load in place" : "binary");
        std::string error;
        Actor_Template* actor = QANTest::cookAndReadActor(source, form, templates, error);
        ASSERT_NE(actor, nullptr) << error;
        ASSERT_EQ(actor->m_components.size(), 1u);
        const auto* flow = DynamicCast<QK_BlockFlowTemplate>(actor->m_components[0]);
        ASSERT_NE(flow, nullptr);
        EXPECT_EQ(flow->m_isMashUp, 1);
        // The source does not set this flag, so it has to arrive as 0.
        EXPECT_EQ(flow->m_isPartyMaster, 0);
        ASSERT_EQ(flow->getBlockReplacementsCount(), 2u);
        const QK_BlockReplacements& first = *flow->getBlockReplacements(0);
        EXPECT_EQ(first.m_baseBlock.getVideoCoachScale(), 0.75f);
        EXPECT_EQ(first.m_baseBlock.getCoachOffset().m_x, 0.25f);
        EXPECT_EQ(first.m_baseBlock.getCoachOffset().m_y, -0.5f);
        EXPECT_STREQ(first.m_baseBlock.getDanceStepName().cStr(), "Spin");
        EXPECT_EQ(first.m_baseBlock.getQkVersion(), 5u);
        EXPECT_EQ(first.m_baseBlock.getTrkPath(), Path("World/QK5/MashAbc/Audio/MashAbc_AUDIO.isc"));
        ASSERT_EQ(first.m_altBlocks.size(), 2u);
        EXPECT_TRUE(first.m_altBlocks[0].isSongSwitch());
        // The version given on the alt line decides the directory: 3 leads to World/Database/QK3.
        EXPECT_EQ(first.m_altBlocks[0].getTrkPath(), Path("World/Database/QK3/Old/Audio/Old_AUDIO.isc"));
        EXPECT_STREQ(first.m_altBlocks[1].getSongName().cStr(), "Other");
        EXPECT_EQ(flow->getBlockReplacementsIndex(40), 1);
        // The flow lies inside the actor, so the actor is destroyed after the last check on it,
        // once for each form.
        TemplateDatabase::destroyTemplate(actor);
    }

    // Names that would build paths out of the data root, and statements out
    // of place, are refused.
    for (const char* bad : {"component QK_BlockFlowTemplate\nblock song=../x\n", "component QK_BlockFlowTemplate\nblock song=a/b\n",
                            "component QK_BlockFlowTemplate\nblock\n", "component QK_BlockFlowTemplate\nalt song=A\n",
                            "block song=A\n", "component QK_BlockFlowTemplate mashUp=2\n",
                            "component QK_BlockFlowTemplate\nblock song=A scale=big\n"})
    {
        // Both are new for each source, so a message found below was written by this very cook.
        // The sources cover song names with slashes, a block without a song, an alternative before
        // any block, a block before any component, a flag of 2 and a scale that is not a number.
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(QANTools::cookTemplate(std::string("class Actor_Template\n") + bad, QANTools::TemplateForm::Binary,
                                            bytes, error))
            << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(BlockFlowRegistry, UnsafeSongNamesAreNotFiled)
{
    QK_GameManager game;
    QK_BlockFlowTemplate good, bad;
    good.m_blockVector.emplace_back().m_baseBlock = block("MashAbc", 5, 0, 8);
    bad.m_blockVector.emplace_back().m_baseBlock = block("../MashAbc", 5, 0, 8);
    // Declared after the game manager and the templates, the components are destroyed before what
    // they point to or are registered with.
    QK_BlockFlowComponent goodFlow, badFlow;
    goodFlow.setTemplate(&good);
    badFlow.setTemplate(&bad);
    game.registerBlockFlow(&badFlow);
    // Looked up in lower case, since the lookup ignores case: a flow filed under this name in
    // spite of the rule would be found here.
    EXPECT_EQ(game.getBlockFlow(String8("../mashabc"), 0), nullptr);
    game.registerBlockFlow(&goodFlow);
    EXPECT_EQ(game.getBlockFlow(String8("MASHABC"), 0), &goodFlow);
    game.unRegisterBlockFlow(&goodFlow);
    // Unregistering in turn has to remove the name, or the manager would go on returning a
    // component its owner may have destroyed.
    EXPECT_EQ(game.getBlockFlow(String8("mashabc"), 0), nullptr);
}

} // namespace
