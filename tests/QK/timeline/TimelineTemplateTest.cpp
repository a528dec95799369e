// The song timeline template read from files the timeline cooker writes, in
// both cooked forms: what the load links, splits, sorts and caches, the
// byte-exact round trip, and the refusal of damaged files.

#include "QK/gameplay/Managers/Timeline/BlockParameter.h"
#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "QK/gameplay/Managers/Timeline/TimelineModels.h"
#include "core/Log.h"
#include "core/strings/StringID.h"

#include "TimelineTestSupport.h"

#include <algorithm>
#include <cstring>

namespace
{

using namespace QAN;
using QANTest::cookSong;
using QANTest::ReadTimeline;
using QANTools::TimelineForm;

class TimelineFileTest : public testing::TestWithParam<TimelineForm>
{
protected:
    std::vector<u8> m_bytes = cookSong(QANTest::songSource(), GetParam());
};

INSTANTIATE_TEST_SUITE_P(Forms, TimelineFileTest, testing::Values(TimelineForm::Cooked, TimelineForm::CookedLoadInPlace),
                         [](const testing::TestParamInfo<TimelineForm>& info) {
                             return info.param == TimelineForm::Cooked ? "Binary" : "LoadInPlace";
                         });

TEST_P(TimelineFileTest, BlocksSplitByLowerCasedModelName)
{
    ReadTimeline read(m_bytes, GetParam());
    const QK_Timeline_Template* t = read.file.timeline;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->m_blocks.size(), 4u);
    // Sorted by start: b4 (0), b3 (1), b2 (16), b1 (20).
    EXPECT_EQ(t->m_blocks[0]->m_modelName, String8("camera"));
    ASSERT_EQ(t->getNbBlockGoldmove(), 2u);
    EXPECT_EQ(t->getBlockGoldmove(0)->m_idTml, String8("b2"));
    EXPECT_EQ(t->getBlockGoldmove(1)->m_idTml, String8("b1"));
    EXPECT_EQ(t->getBlockGoldmove(1)->m_modelName, String8("goldmove"));
    ASSERT_EQ(t->getNbBlockKaraoke(), 1u);
    EXPECT_EQ(t->getBlockKaraoke(0)->m_idTml, String8("b3"));
    // Loading links no block to its model.
    for (TimelineBlock* b : t->m_blocks)
        EXPECT_EQ(b->m_modelBlock, nullptr);
    EXPECT_EQ(t->m_BlockModelMoves[0]->m_name, String8("goldmovecascade"));
}

TEST_P(TimelineFileTest, ItemsAreSortedAndLinkedToTheFirstModelOfTheirName)
{
    ReadTimeline read(m_bytes, GetParam());
    const QK_Timeline_Template* t = read.file.timeline;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getNbMoveClip(MoveType_HandOnly), 4u);
    const float starts[][2] = {{1, 2}, {2, 4}, {10, 12}, {10, 14}};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, i)->m_startPosition, starts[i][0]) << i;
        EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, i)->m_endPosition, starts[i][1]) << i;
    }
    // Both "clap" clips point to the first "clap" model (length 8).
    EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, 2)->m_modelMove, t->m_modelMoves[0]);
    EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, 3)->m_modelMove, t->m_modelMoves[0]);
    EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, 1)->m_modelMove, t->m_modelMoves[2]);
    EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, 0)->m_modelMove, nullptr);
    EXPECT_EQ(t->getMoveClip(MoveType_FullBody, 0)->m_modelMove, t->m_kinectModelMoves[0]);
    ASSERT_EQ(t->getNbPictoClip(), 2u);
    EXPECT_EQ(t->getPictoClip(0)->m_pictoName, String8("spin"));
    EXPECT_EQ(t->getPictoClip(0)->m_modelPicto, nullptr);
    EXPECT_EQ(t->getPictoClip(1)->m_modelPicto, t->m_ModelPicto[0]);
    EXPECT_EQ(t->getPictoClip(1)->m_endPosition, -1.0f);
    ASSERT_EQ(t->getNbLyricClip(), 2u);
    EXPECT_EQ(t->getLyricClip(0)->m_lyricsLine, String8("hey"));
    EXPECT_EQ(t->getLyricClip(1)->m_islineEnding, 1);
    // Layers and models keep their file order.
    EXPECT_EQ(t->getLayer(0)->m_layerName, String8("Moves1"));
    EXPECT_EQ(t->m_modelMoves[1]->m_lengthInSubdivisions, 4u);
}

TEST_P(TimelineFileTest, CoachesComeFromTheLayerTableByExactName)
{
    ReadTimeline read(m_bytes, GetParam());
    const QK_Timeline_Template* t = read.file.timeline;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getNbCoachs(), 6u); // "KinectMoves6" is the highest
    EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, 0)->m_coachId, COACH_NONE); // layer 99 is missing
    EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, 1)->m_coachId, COACH_NONE); // "moves3"
    EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, 2)->m_coachId, COACH_0);    // "Moves1"
    EXPECT_EQ(t->getMoveClip(MoveType_HandOnly, 3)->m_coachId, COACH_2);    // "Moves3"
    EXPECT_EQ(t->getMoveClip(MoveType_FullBody, 0)->m_coachId, COACH_5);
    // Any other move type counts nothing but reads the hand-only list.
    EXPECT_EQ(t->getNbMoveClip(MoveType(2)), 0u);
    EXPECT_EQ(t->getMoveClip(MoveType(2), 3), t->getMoveClip(MoveType_HandOnly, 3));
    EXPECT_EQ(t->getLayerFromName(String8("moves3"))->m_layerID, 4);
    EXPECT_EQ(t->getLayerFromID(6)->m_layerName, String8("KinectMoves6"));
    EXPECT_EQ(t->getLayerFromID(5), nullptr);
}

TEST_P(TimelineFileTest, SongDataAndParametersReadBack)
{
    ReadTimeline read(m_bytes, GetParam());
    const QK_Timeline_Template* t = read.file.timeline;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getSong(), String8("Sample Song"));
    EXPECT_EQ(t->m_songGeneralData.m_qkVersion, 5u);
    EXPECT_EQ(t->m_songGeneralData.m_aeComp, String8("Main"));
    EXPECT_EQ(t->m_songGeneralData.m_firstSignatureBeat, 2);
    EXPECT_EQ(t->m_karaokeScoringData.m_params.m_windowSize, 512);
    ASSERT_EQ(t->m_karaokeScoringData.m_vect.size(), 1u);
    EXPECT_EQ(t->m_karaokeScoringData.m_vect[0].m_tolerance.m_pitchHigh, 450.0f);
    // b1 (last by start) holds int, uint, float and string; b3 flag and enum.
    const TimelineBlock* b1 = t->m_blocks[3];
    ASSERT_EQ(b1->getNbParameters(), 4u);
    EXPECT_EQ(static_cast<BlockParameterInt32*>(b1->getParameter(0))->m_value, -3);
    EXPECT_EQ(b1->getParameter(1)->GetType(), eParamTypeUInt);
    EXPECT_EQ(static_cast<BlockParameterString*>(b1->getParameter(3))->m_value, String8("big finish"));
    const TimelineBlock* b3 = t->m_blocks[1];
    ASSERT_EQ(b3->getNbParameters(), 2u);
    EXPECT_EQ(b3->getParameter(0)->GetType(), BlockParamType(141));
    EXPECT_EQ(static_cast<BlockParameterFlag*>(b3->getParameter(0))->m_value, 5u);
    EXPECT_EQ(b3->getParameter(1)->GetType(), BlockParamType(100));
    const TimelineModelBlock* model = t->m_BlockModelMoves[0];
    ASSERT_EQ(model->m_ParameterTypeArray.size(), 2u);
    EXPECT_EQ(model->m_ParameterTypeArray[0]->m_ParameterTypeAndDefaultValue->GetType(), eParamTypeFloat);
    EXPECT_EQ(model->m_ParameterTypeArray[1]->m_ParameterTypeAndDefaultValue, nullptr);
    EXPECT_EQ(model->m_enumTypeArray[0].m_enumValueArray[1], 1u);
    EXPECT_EQ(model->m_flagTypeArray[0].m_flagNameArray[1], String8("right"));
    EXPECT_FALSE(model->m_sizeInModel);
}

TEST_P(TimelineFileTest, ClearingDestroysEverythingOnce)
{
    ReadTimeline read(m_bytes, GetParam());
    QK_Timeline_Template* t = read.file.timeline;
    ASSERT_NE(t, nullptr);
    t->clearTimelineContent();
    EXPECT_EQ(t->getNbPictoClip() + t->getNbMoveClip(MoveType_HandOnly) + t->getNbMoveClip(MoveType_FullBody) +
                  t->getNbLyricClip() + t->m_blocks.size() + t->getNbBlockKaraoke() + t->getNbBlockGoldmove() +
                  t->getNbLayer() + t->m_modelMoves.size() + t->m_kinectModelMoves.size() +
                  t->m_BlockModelMoves.size() + t->m_ModelPicto.size(),
              0u);
    EXPECT_EQ(t->getNbCoachs(), 0u);
    t->clearTimelineContent(); // nothing left; the sanitizer sees no double free
}

TEST_P(TimelineFileTest, WritingWhatWasReadGivesTheSameBytes)
{
    // A load sorts and lower-cases; the dump of a loaded timeline is the
    // canonical source, whose file reads and writes back byte for byte.
    std::string canonical;
    {
        ReadTimeline read(m_bytes, GetParam());
        ASSERT_NE(read.file.timeline, nullptr);
        canonical = QANTools::describeTimeline(*read.file.timeline);
    }
    const std::vector<u8> first = cookSong(canonical, GetParam());
    ReadTimeline read(first, GetParam());
    ASSERT_NE(read.file.timeline, nullptr);
    std::vector<u8> second;
    std::string error;
    ASSERT_TRUE(QANTools::writeTimeline(*read.file.timeline, GetParam(), second, error)) << error;
    EXPECT_EQ(second, first);
    EXPECT_EQ(QANTools::describeTimeline(*read.file.timeline), canonical);
}

TEST(TimelineFile, SizeWordsAreTheOnlyDifferenceBetweenTheForms)
{
    const char* source = "song \"s\"\nlayer id=1 name=\"Moves1\"\n";
    const std::vector<u8> plain = cookSong(source, TimelineForm::Cooked);
    const std::vector<u8> lip = cookSong(source, TimelineForm::CookedLoadInPlace);
    EXPECT_GT(lip.size(), plain.size());
    // The layer's own fields close both files: type 0, name, position -1,
    // id 1, colour 0, big-endian.
    const u8 tail[] = {0, 0, 0, 0, 0, 0, 0, 6, 'M', 'o', 'v', 'e', 's', '1', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0};
    for (const std::vector<u8>* bytes : {&plain, &lip})
    {
        ASSERT_GT(bytes->size(), sizeof tail + 13 * 4);
        // Then four empty model lists.
        const size_t end = bytes->size() - 16;
        EXPECT_EQ(std::memcmp(bytes->data() + end - sizeof tail, tail, sizeof tail), 0);
        for (size_t i = end; i < bytes->size(); ++i)
            EXPECT_EQ((*bytes)[i], 0u);
    }
    // In the load-in-place form the layer's size word precedes its fields.
    EXPECT_EQ(QANTest::beU32(lip, lip.size() - 16 - sizeof tail - 4), TimelineLayer::s_cookedSize);
}

// The karaoke objects embedded in the sample's load-in-place form carry the
// console's sizes of their classes: the scoring data 80, its analyser
// settings 56 (then the sample's window size 512 and hop 128), and per reference note 44,
// its four floats, then the tolerance's 24 and five floats.
TEST(TimelineFile, KaraokeObjectsCarryTheConsoleSizeWords)
{
    const std::vector<u8> lip = cookSong(QANTest::songSource(), TimelineForm::CookedLoadInPlace);
    auto words = [](std::initializer_list<u32> list) {
        std::vector<u8> out;
        for (u32 w : list)
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(u8(w >> shift));
        return out;
    };
    const struct
    {
        const char* what;
        std::vector<u8> bytes;
    } groups[] = {
        {"scoring data and settings", words({80, 56, 512, 128})},
        {"reference note", words({44, 0x3FC00000, 0x40000000, 0x43DC0000, 0x3F000000, 24, 0x3DCCCCCD, 0x3DCCCCCD,
                                  0x43D70000, 0x43E10000, 0x3F800000})},
    };
    for (const auto& group : groups)
    {
        SCOPED_TRACE(group.what);
        EXPECT_NE(std::search(lip.begin(), lip.end(), group.bytes.begin(), group.bytes.end()), lip.end());
    }
}

// Damaged files: every cut, counts beyond the bytes, an unknown parameter
// class and hostile string lengths all fail the whole load, with nothing
// leaked (the sanitizer build checks) and no read past the bytes.
TEST_P(TimelineFileTest, DamagedFilesAreRefused)
{
    QAN::LogSilencer quiet;
    for (size_t cut = 0; cut < m_bytes.size(); ++cut)
    {
        std::vector<u8> part(m_bytes.begin(), m_bytes.begin() + cut);
        ReadTimeline read(part, GetParam());
        ASSERT_EQ(read.file.timeline, nullptr) << "cut at " << cut;
    }
    // Finds the first occurrence of a big-endian word at or after `from`.
    auto find = [&](u32 word, size_t from) {
        for (size_t i = from; i + 4 <= m_bytes.size(); ++i)
            if (QANTest::beU32(m_bytes, i) == word)
                return i;
        return size_t(0);
    };
    auto patch = [](std::vector<u8>& b, size_t at, u32 word) {
        b[at] = u8(word >> 24);
        b[at + 1] = u8(word >> 16);
        b[at + 2] = u8(word >> 8);
        b[at + 3] = u8(word);
    };
    const size_t boolClass = find(classCRC("BlockParameterBool"), 8);
    const size_t songLength = find(11, 8); // "Sample Song"
    // The picto count (2) is followed by the first picto's start, 12.0, after
    // its size word in the load-in-place form.
    size_t pictoCount = 0;
    for (size_t i = 8; i + 12 <= m_bytes.size() && !pictoCount; ++i)
        if (QANTest::beU32(m_bytes, i) == 2 &&
            (QANTest::beU32(m_bytes, i + 4) == 0x41400000u || QANTest::beU32(m_bytes, i + 8) == 0x41400000u))
            pictoCount = i;
    ASSERT_NE(pictoCount, 0u);
    ASSERT_NE(boolClass, 0u);
    ASSERT_NE(songLength, 0u);
    struct Case
    {
        const char* what;
        size_t at;
        u32 word;
    } cases[] = {
        {"unknown parameter class", boolClass, classCRC("BlockParameterVec3")},
        {"string longer than the file", songLength, 0x7FFFFFF0u},
        {"string length of all ones", songLength, 0xFFFFFFFFu},
        {"picto count past the end", pictoCount, 0x00FFFFFFu},
        {"picto count of all ones", pictoCount, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> bad = m_bytes;
        patch(bad, c.at, c.word);
        ReadTimeline read(bad, GetParam());
        EXPECT_EQ(read.file.timeline, nullptr) << c.what;
    }
}

} // namespace
