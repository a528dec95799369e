// The timeline's data classes one by one, written and read by the engine's
// binary serializer: field order and byte order, the condition mask, the
// lower-casing on load, and the polymorphic parameters.

#include "QK/gameplay/Managers/Timeline/BlockParameter.h"
#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "QK/gameplay/Managers/Timeline/TimelineModels.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"

#include "TimelineTestSupport.h"

#include <cmath>
#include <limits>

namespace
{

using namespace QAN;
using QANTest::beU32;
using QANTest::readObject;
using QANTest::writeObject;

// Both flags read and write the same bytes. The template flag also runs the work after loading,
// such as lower-casing names; the copy flag leaves values as stored, so the tests write with it.
constexpr u32 kRead = CSerializerObject::Flags_Template;
constexpr u32 kCopy = CSerializerObject::Flags_ArchiveCopy;

// A template with one of everything, to be read under other flags.
QK_Timeline_Template* richTemplate()
{
    // The caller owns the result and gives it back through destroyTimeline. A parse failure is
    // reported here but does not stop the test, so callers check for null themselves.
    std::string error;
    QK_Timeline_Template* t = QANTools::parseTimeline(QANTest::songSource(), error);
    EXPECT_NE(t, nullptr) << error;
    return t;
}

// The mask consists of the bits 0x01, 0x02, 0x40 and 0x80. Flags with none of them make the read
// succeed without touching the archive or the defaults, so success alone does not prove that data
// was read.
TEST(TimelineData, FlagsOutsideTheMaskReadNothing)
{
    QK_Timeline_Template* source = richTemplate();
    ASSERT_NE(source, nullptr);
    const std::vector<u8> bytes = writeObject(*source, kCopy);
    for (u32 flags : {0u, 0x04u, 0x10u, 0x20u, 0x100u})
    {
        QK_Timeline_Template t;
        // Starts at 99 so that the 0 expected below must have come from the read.
        u32 consumed = 99;
        EXPECT_TRUE(readObject(t, bytes, flags, false, &consumed)) << flags;
        EXPECT_EQ(consumed, 0u) << flags;
        EXPECT_TRUE(t.getSong().isEmpty());
        EXPECT_EQ(t.m_songGeneralData.m_firstSignatureBeat, -1);
        EXPECT_EQ(t.getNbLayer() + t.m_blocks.size() + t.getNbPictoClip(), 0u);
    }
    // Each bit of the mask alone reads the whole template.
    for (u32 flags : {0x01u, 0x02u, 0x40u, 0x80u})
    {
        QK_Timeline_Template t;
        u32 consumed = 0;
        EXPECT_TRUE(readObject(t, bytes, flags, false, &consumed)) << flags;
        // The 4 bytes at the front of the buffer come before the object's own fields and are not
        // counted. The offsets in the tests below start at 4 for the same reason.
        EXPECT_EQ(consumed, bytes.size() - 4) << flags;
        EXPECT_EQ(t.m_blocks.size(), 4u) << flags;
    }
    QANTools::destroyTimeline(source);
}

// Code that looks up a model by name has to expect lower case after a template load but the stored
// spelling after a copy. Flag 0x01 shows that being in the mask is not enough to trigger the
// change.
TEST(TimelineData, ModelNamesAreLowerCasedOnlyWhenReadAsATemplate)
{
    TimelineBlock block;
    block.m_modelName = String8("GoldMoveCascade");
    TimelineModelBlock model;
    model.m_name = String8("KaraokeScoring");
    const std::vector<u8> blockBytes = writeObject(block, kCopy);
    const std::vector<u8> modelBytes = writeObject(model, kCopy);
    // Writing leaves the author's spelling alone.
    EXPECT_EQ(block.m_modelName, String8("GoldMoveCascade"));
    struct Case
    {
        u32 flags;
        const char* block;
        const char* model;
    } cases[] = {
        {kRead, "goldmovecascade", "karaokescoring"},
        {kCopy, "GoldMoveCascade", "KaraokeScoring"},
        {0x01, "GoldMoveCascade", "KaraokeScoring"},
    };
    for (const Case& c : cases)
    {
        TimelineBlock b;
        TimelineModelBlock m;
        ASSERT_TRUE(readObject(b, blockBytes, c.flags));
        ASSERT_TRUE(readObject(m, modelBytes, c.flags));
        EXPECT_EQ(b.m_modelName, String8(c.block)) << c.flags;
        EXPECT_EQ(m.m_name, String8(c.model)) << c.flags;
    }
    // Nor when the serializer skips post-load work.
    ArchiveMemory archive(blockBytes.data(), u32(blockBytes.size()));
    CSerializerObjectBinary reader;
    // The property belongs to the serializer, so this case sets up its own reader. The flag is
    // still the template one, which shows that the property overrides it.
    reader.m_properties |= CSerializerObject::Property_NoPostLoad;
    reader.Init(&archive, 0);
    TimelineBlock b;
    b.Serialize(&reader, kRead);
    EXPECT_EQ(b.m_modelName, String8("GoldMoveCascade"));
}

TEST(TimelineData, FlagAndEnumParametersStoreTheValueBeforeTheType)
{
    BlockParameterFlag flag;
    flag.m_value = 5;
    flag.m_flagType = BlockParamType(141);
    const std::vector<u8> bytes = writeObject(flag, kCopy);
    // The 4 leading bytes and two words make 12: the value at offset 4, the type at offset 8.
    ASSERT_EQ(bytes.size(), 4u + 8u);
    EXPECT_EQ(beU32(bytes, 4), 5u);
    EXPECT_EQ(beU32(bytes, 8), 141u);
    BlockParameterFlag f;
    BlockParameterEnum e;
    ASSERT_TRUE(readObject(f, bytes, kRead));
    // The same bytes are read into both classes, so the two must keep one layout; changing the
    // field order of one breaks this.
    ASSERT_TRUE(readObject(e, bytes, kRead));
    EXPECT_EQ(f.m_value, 5u);
    EXPECT_EQ(f.GetType(), BlockParamType(141));
    EXPECT_EQ(e.m_value, 5u);
    EXPECT_EQ(e.GetType(), BlockParamType(141));
}

TEST(TimelineData, ParameterListsAreBuiltThroughTheirFactory)
{
    // The factory knows the eight classes, in their registration order.
    const char* names[] = {"BlockParameterInt32",    "BlockParameterUInt",   "BlockParameterBool",
                           "BlockParameterFloat",    "BlockParameterBeatFlag", "BlockParameterString",
                           "BlockParameterFlag",     "BlockParameterEnum"};
    // The names are looked up by their hash, as a stored entry is, so renaming a class changes the
    // id that existing files carry.
    const BlockParameterFactory& factory = BlockParameterFactory::m_blockParameterFactory;
    EXPECT_EQ(factory.getRegisteredCount(), 8u);
    for (const char* name : names)
        EXPECT_NE(factory.GetClassInfo(classCRC(name)), nullptr) << name;

    // Three entries, the second a bool: it lands at position 1, and a bool is
    // one byte in the file.
    TimelineBlock block;
    auto* i = new (MemoryId::mId_Serialization) BlockParameterInt32();
    i->m_value = 1;
    auto* b = new (MemoryId::mId_Serialization) BlockParameterBool();
    b->m_value = true;
    auto* s = new (MemoryId::mId_Serialization) BlockParameterString();
    s->m_value = String8("x");
    block.m_parameterArray.push_back(i);
    block.m_parameterArray.push_back(b);
    block.m_parameterArray.push_back(s);
    const std::vector<u8> bytes = writeObject(block, kCopy);
    TimelineBlock read;
    ASSERT_TRUE(readObject(read, bytes, kRead));
    // Fatal on failure, since the entries are fetched by index right after. They come back as base
    // pointers, hence the class check on the bool before its value is read.
    ASSERT_EQ(read.getNbParameters(), 3u);
    EXPECT_TRUE(read.getParameter(1)->IsClassCRC(BlockParameterBool::GetClassCRCStatic()));
    EXPECT_TRUE(static_cast<BlockParameterBool*>(read.getParameter(1))->m_value);
    EXPECT_EQ(static_cast<BlockParameterString*>(read.getParameter(2))->m_value, String8("x"));
    // Block header: two empty strings and four words, then count 3, then int (4+4),
    // bool (4+1), string (4+4+1).
    EXPECT_EQ(bytes.size(), 4u + 6 * 4 + 4 + 8 + 5 + 9);
    // Both lists are destroyed by hand: the parameters made above with new, and the separate ones
    // that the read created.
    for (BlockParameter*& p : block.m_parameterArray)
        destroyBlockParameter(p, false);
    for (BlockParameter*& p : read.m_parameterArray)
        destroyBlockParameter(p, false);

    // An entry stored as the invalid id yields none and the list is shorter.
    TimelineBlock holes;
    // A null entry is written as the invalid id, so the stored count is 1 while the list read back
    // has 0 entries.
    holes.m_parameterArray.push_back(nullptr);
    const std::vector<u8> holeBytes = writeObject(holes, kCopy);
    TimelineBlock readHoles;
    ASSERT_TRUE(readObject(readHoles, holeBytes, kRead));
    EXPECT_EQ(readHoles.getNbParameters(), 0u);
}

TEST(TimelineData, ADefaultStoredAsTheInvalidIdReadsAsNone)
{
    TimelineParameterType none;
    none.m_name = String8("label");
    const std::vector<u8> bytes = writeObject(none, kCopy);
    // A missing default is the invalid class id as the last word, with no value after it.
    EXPECT_EQ(beU32(bytes, bytes.size() - 4), 0xFFFFFFFFu);
    TimelineParameterType read;
    // A default already there goes.
    read.m_ParameterTypeAndDefaultValue = new (MemoryId::mId_Serialization) BlockParameterFloat();
    // The read has to replace what the object held, not merge with it: the float set above must be
    // gone, or a reused object would keep a default that the file does not have.
    ASSERT_TRUE(readObject(read, bytes, kRead));
    EXPECT_EQ(read.m_name, String8("label"));
    EXPECT_EQ(read.m_ParameterTypeAndDefaultValue, nullptr);
}

TEST(TimelineData, AnUnknownParameterClassFailsTheRead)
{
    QAN::LogSilencer quiet;
    BlockParameterUInt p;
    p.m_value = 9;
    TimelineParameterType type;
    // Points at a local and is lent for the write alone; it is cleared right after, so that
    // nothing later frees a stack object through it.
    type.m_ParameterTypeAndDefaultValue = &p;
    std::vector<u8> bytes = writeObject(type, kCopy);
    type.m_ParameterTypeAndDefaultValue = nullptr;
    // The class id sits before the parameter's 4-byte value.
    const size_t at = bytes.size() - 8;
    ASSERT_EQ(beU32(bytes, at), BlockParameterUInt::GetClassCRCStatic());
    // The id is stored high byte first, so this changes its top byte and leaves the length as it
    // was. The read then fails on the class, not on running out of data, and leaves the pointer
    // null.
    bytes[at] ^= 0x5A;
    TimelineParameterType read;
    EXPECT_FALSE(readObject(read, bytes, kRead));
    EXPECT_EQ(read.m_ParameterTypeAndDefaultValue, nullptr);
}

TEST(TimelineData, FullBodyModelsKeepTheirScoringFieldsAfterTheBase)
{
    TimelineKinectModelMove model;
    EXPECT_EQ(model.m_scoreScale, 1.0f);
    EXPECT_EQ(model.m_scoreScaleDurango, 1.0f);
    model.m_name = String8("wave");
    model.m_energyEvaluation = true;
    model.m_scoreOffset = 0.5f;
    model.m_scoringMode = 3;
    model.m_scoreDisableEnergyDurango = 7;
    const std::vector<u8> bytes = writeObject(model, kCopy);
    // Base: name (4+4), eight words, a bool, two words, a bool; then ten words.
    ASSERT_EQ(bytes.size(), 4u + 8 + 8 * 4 + 1 + 2 * 4 + 1 + 10 * 4);
    // Offset of the first field after the base: 4 + 8 + 32 + 1 + 8 + 1 = 54. The ten words from
    // there bring the whole to 94 bytes.
    const size_t own = 4 + 8 + 8 * 4 + 1 + 2 * 4 + 1;
    EXPECT_EQ(bytes[own - 1], 1u); // m_energyEvaluation, last of the base
    EXPECT_EQ(beU32(bytes, own + 4), 0x3F800000u); // m_scoreScale 1.0
    // 36 bytes on is the tenth and last word, m_scoreDisableEnergyDurango, so a field put in
    // anywhere before it shows up here.
    EXPECT_EQ(beU32(bytes, own + 36), 7u);
    TimelineKinectModelMove read;
    ASSERT_TRUE(readObject(read, bytes, kRead));
    EXPECT_EQ(read.m_name, String8("wave"));
    EXPECT_TRUE(read.m_energyEvaluation);
    EXPECT_EQ(read.m_scoreOffset, 0.5f);
    EXPECT_EQ(read.m_scoreScale, 1.0f);
    EXPECT_EQ(read.m_scoringMode, 3);
    EXPECT_EQ(read.m_scoreScaleDurango, 1.0f);
    EXPECT_EQ(read.m_scoreDisableEnergyDurango, 7);
}

TEST(TimelineData, ClipsStoreTheirOwnFieldOrder)
{
    MoveClip move;
    move.m_moveName = String8("m");
    move.m_layerID = 2;
    move.m_startPosition = 1.0f;
    move.m_endPosition = 2.0f;
    move.m_goldMove = 1;
    move.m_energy = 0.5f;
    move.m_achievementAndQuest = 3;
    move.m_sweatIntensity = 4;
    std::vector<u8> b = writeObject(move, kCopy);
    // name (4+1), layer, classifier path, start, end, gold, energy, aq, sweat.
    const size_t tail = b.size() - 7 * 4;
    EXPECT_EQ(beU32(b, 4), 1u);
    EXPECT_EQ(b[8], 'm');
    // Offset 9 is the 4 leading bytes, the 4-byte length of the name and its single character.
    EXPECT_EQ(beU32(b, 9), 2u);
    const u32 expected[] = {0x3F800000u, 0x40000000u, 1u, 0x3F000000u, 3u, 4u};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(beU32(b, tail + 4 + 4 * i), expected[i]) << i;

    LyricClip lyric;
    lyric.m_lyricsLine = String8("la");
    lyric.m_layerID = 7;
    lyric.m_islineEnding = 1;
    // Starts after it ends on purpose of the check: the two beats are stored as given, neither
    // swapped nor clamped.
    lyric.m_startPosition = 2.0f;
    lyric.m_endPosition = 1.0f;
    b = writeObject(lyric, kCopy);
    // The text takes 4 + 2 bytes and the four words 16, so the words begin at offset 10.
    ASSERT_EQ(b.size(), 4u + 6 + 16);
    const u32 lyricWords[] = {7u, 1u, 0x40000000u, 0x3F800000u};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(beU32(b, 10 + 4 * i), lyricWords[i]) << i;

    PictoClip picto;
    picto.m_startPosition = 4.0f;
    picto.m_pictoName = String8("p");
    picto.m_layerID = 3;
    picto.m_endPosition = 9.0f;
    b = writeObject(picto, kCopy);
    EXPECT_EQ(beU32(b, 4), 0x40800000u);
    EXPECT_EQ(beU32(b, 8), 1u);
    // A pictogram puts its start before its name: start at 4, name length at 8, the character at
    // 12 and the layer at 13.
    EXPECT_EQ(beU32(b, 13), 3u);
    PictoClip read;
    ASSERT_TRUE(readObject(read, b, kRead));
    // The 9.0 set above is lost in the file, and the new object keeps its default. Code that needs
    // an end for a loaded pictogram has to set it after the read.
    EXPECT_EQ(read.m_endPosition, -1.0f); // not stored
    EXPECT_EQ(read.m_layerID, 3);
}

TEST(TimelineData, DefaultsAndNetworkIds)
{
    TimelineLayer layer;
    EXPECT_EQ(layer.m_layerName, String8("Undefined"));
    EXPECT_EQ(layer.m_layerID, -1);
    TimelineModelBlock model;
    EXPECT_EQ(model.m_defaultLengthInUnits, 1u);
    EXPECT_EQ(model.m_nbSubdivisionsInBeat, 2u);
    EXPECT_TRUE(model.m_sizeInModel);
    LyricClip lyric;
    // A lyric starts out as loaded, while a move starts unloaded and has to go through
    // loadResource first.
    EXPECT_EQ(lyric.m_currentState, TimelineClipState_ResourceLoaded);
    MoveClip move;
    EXPECT_EQ(move.m_currentState, TimelineClipState_ResourceUnloaded);
    EXPECT_EQ(move.m_coachId, COACH_NONE);
    // Each object takes the next id; none is stored.
    TimelineItem a;
    TimelineModelPicto b;
    TimelineBlock c;
    // Ids come from one shared counter, so another network object created between these three
    // would break the checks. The getNewNetworkId call at the end uses up an id too.
    EXPECT_EQ(b.m_networkID, a.m_networkID + 1);
    EXPECT_EQ(c.m_networkID, b.m_networkID + 1);
    EXPECT_GE(a.m_networkID, 2u);
    EXPECT_EQ(NetworkObject::getNewNetworkId(), c.m_networkID + 1);
}

// Clips and blocks answer with the class id of their base, so GetObjectClassCRC cannot tell a
// pictogram from a block. The template at the end, by contrast, answers with its own.
TEST(TimelineData, ItemsAnswerTheItemClass)
{
    PictoClip p;
    TimelineBlock b;
    EXPECT_EQ(p.GetObjectClassCRC(), classCRC("TimelineItem"));
    EXPECT_EQ(b.GetObjectClassCRC(), classCRC("TimelineItem"));
    EXPECT_TRUE(b.IsClassCRC(classCRC("NetworkObject")));
    IRTTIObject* made = b.CreateNewObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectClassCRC(), classCRC("TimelineItem"));
    // CreateNewObject hands its result to the caller, who has to free it; a plain delete would not
    // match the engine's allocation by category.
    deleteCategory(made);
    QK_Timeline_Template t;
    EXPECT_TRUE(t.IsClassCRC(ActorComponent_Template::GetClassCRCStatic()));
    EXPECT_EQ(t.GetObjectClassCRC(), classCRC("QK_Timeline_Template"));
}

} // namespace
