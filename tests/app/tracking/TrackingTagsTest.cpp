/*
 * Pins the way of a tracking tag from typed values to text and to saved bytes. The first tests
 * feed values to the serializer and to single attributes and compare the texts. The next ones
 * build small tags and check the save record: version, size, then the persistent values in the
 * order they were added. The sending tests put a recording adapter into the singleton and follow a
 * tag through the manager, which resets the unsaved attributes once a send is accepted. The last
 * ones check the real collection, its registration for saving and a restart.
 */
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "core/archive/ArchiveMemory.h"
#include "core/misc/StopWatch.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/TrackingAdapter.h"
#include "engine/singleton/Singletons.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "online/tracking/TrackingManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Bytes = std::vector<u8>;

// Starts from a non-empty string, so a serializer that appended or wrote nothing would fail the
// comparison.
std::string text(TrackingTagAttribAbstract& attrib)
{
    String8 out("stale");
    attrib.serializeValue(out);
    return out.cStr();
}

TEST(TrackingSerializer, EnumerationTextsAndFallbacks)
{
    using S = QK_TrackingSerializer;
    // A row stores a callable because the serialize overload is picked by the argument's type,
    // which a plain column of numbers would lose.
    struct Case
    {
        std::function<void(String8&)> write;
        const char* expected;
    };
    // A value outside its enumeration gets a fixed text: NA for ETrackingGVXResult, for instance,
    // but ERR for the game mode and the cluster. Cluster_None still gives NA, while clusters -1
    // and 6 give ERR. The localisation id 4000000000 is beyond the signed 32-bit range, so it has
    // to be written as unsigned.
    const Case cases[] = {
        {[](String8& o) { S::serialize(o, ETrackingShopLaunchMeth_CoverFlow); }, "COVER"},
        {[](String8& o) { S::serialize(o, ETrackingShopLaunchMeth_Popup); }, "POPUP"},
        {[](String8& o) { S::serialize(o, ETrackingShopLaunchMeth(5)); }, "NA"},
        {[](String8& o) { S::serialize(o, ETrackingShopActionType_Redownload); }, "REDOWNLOAD"},
        {[](String8& o) { S::serialize(o, ETrackingShopActionType_None); }, "NA"},
        {[](String8& o) { S::serialize(o, ETrackingQKTVLaunchMeth_PreLobby); }, "PRELOBBY"},
        {[](String8& o) { S::serialize(o, ETrackingGVXAccess_MapCoverFlow); }, "MAPCOV"},
        {[](String8& o) { S::serialize(o, ETrackingGVXResult_ProfanityNickName); }, "PROFANITYNICKNAME"},
        {[](String8& o) { S::serialize(o, ETrackingGVXResult(-1)); }, "NA"},
        {[](String8& o) { S::serialize(o, ETrackingGVXSessionAccess_Friends); }, "FRIENDS"},
        {[](String8& o) { S::serialize(o, ETrackingGVXSessionResult_Cancel); }, "CANCEL"},
        {[](String8& o) { S::serialize(o, ETrackingGVXSessionAbort_Back); }, "BACK"},
        {[](String8& o) { S::serialize(o, ETrackingGVXDancerCardType_Default); }, "DEF"},
        {[](String8& o) { S::serialize(o, ETrackingGVXDancerCardType(4)); }, "NA"},
        {[](String8& o) { S::serialize(o, ETrackingSongGameMode_Classic); }, "NORM"},
        {[](String8& o) { S::serialize(o, ETrackingSongGameMode_OnStage); }, "OSC"},
        {[](String8& o) { S::serialize(o, ETrackingSongGameMode_GVX); }, "GVX"},
        {[](String8& o) { S::serialize(o, ETrackingSongGameMode(11)); }, "ERR"},
        {[](String8& o) { S::serialize(o, ETrackingSongGameMode_None); }, "ERR"},
        {[](String8& o) { S::serialize(o, QK_OfflineClustering::Cluster_None); }, "NA"},
        {[](String8& o) { S::serialize(o, QK_OfflineClustering::Cluster_CasualPlayer); }, "CASU"},
        {[](String8& o) { S::serialize(o, QK_OfflineClustering::Cluster_ControlGroup); }, "CTRL"},
        {[](String8& o) { S::serialize(o, QK_OfflineClustering::Cluster(-1)); }, "ERR"},
        {[](String8& o) { S::serialize(o, QK_OfflineClustering::Cluster(6)); }, "ERR"},
        {[](String8& o) { S::serializeProductState(o, 1); }, "SALE"},
        {[](String8& o) { S::serializeProductState(o, 5); }, "SALE"},
        {[](String8& o) { S::serializeProductState(o, 4); }, "FREE"},
        {[](String8& o) { S::serializeProductState(o, 3); }, "NA"},
        {[](String8& o) { S::serializeProductState(o, 6); }, "NA"},
        {[](String8& o) { S::serializeSongDifficulty(o, 2); }, "MED"},
        {[](String8& o) { S::serializeSongDifficulty(o, 5); }, "MAX"},
        {[](String8& o) { S::serializeSongDifficulty(o, 0); }, "NA"},
        {[](String8& o) { S::serialize(o, true); }, "Y"},
        {[](String8& o) { S::serialize(o, 'A'); }, "A"},
        {[](String8& o) { S::serialize(o, -12); }, "-12"},
        {[](String8& o) { S::serialize(o, LocalisationId(4000000000u)); }, "4000000000"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // A previous, longer text must be replaced whole.
        String8 out("PREVIOUS-TEXT-LONGER-THAN-ANY");
        cases[i].write(out);
        // Compares characters, not pointers; the index is the only label a row has.
        EXPECT_STREQ(out.cStr(), cases[i].expected) << "case " << i;
    }
}

// Each kind's text, unset (default text or the value's own) and set.
TEST(TrackingTagAttribs, ValueTexts)
{
    // The arguments are the name, the declared text length, whether the value is saved, and the
    // text sent while unset. With nullptr the value's own text is sent instead.
    TrackingTagAttrib_Int32 intNoDefault("I", 5, 0, nullptr);
    TrackingTagAttrib_Int32 intDefault("I", 5, 0, "NA");
    TrackingTagAttrib_Bool flag("B", 1, 0, nullptr);
    TrackingTagAttrib_String8 name("S", 12, 0, "NA");
    TrackingTagAttrib_LocalisationId loc("L", 6, 0, nullptr);
    TrackingTagAttrib_U64ID id("U", 20, 0, nullptr);
    TrackingTagAttrib_TimeSpan_Ms ms("MS", 7, 0, nullptr);
    TrackingTagAttrib_TimeSpan_Sec sec("SEC", 9, 0, nullptr);
    TrackingTagAttrib_TimeSpan_Min min("MIN", 5, 0, nullptr);
    TrackingTagAttrib_Array<String8> texts("AS", 9, 0, "NA");
    TrackingTagAttrib_Array<u32> numbers("AU", 9, 0, nullptr);
    TrackingTagAttrib_Array<LocalisationId> locs("AL", 40, 0, nullptr);
    QK_TrackingTagAttrib_Enum<ETrackingGVXAccess> access("E", 6, 0, nullptr);
    QK_TrackingTagAttrib_Enum<ETrackingGVXAccess> accessDefault("E", 6, 0, "NA");
    QK_TrackingTagAttrib_Enum<int> plainEnum("E", 4, 0, nullptr);
    QK_TrackingTagAttrib_SongDifficulty diff("D", 4, 0, nullptr);
    QK_TrackingTagAttrib_ProductState promo("P", 10, 0, nullptr);
    // The players kinds hold six entries joined by commas; an entry nobody wrote shows -1, or A in
    // the activity kind.
    QK_TrackingTagAttrib_PlayersI32 moves("P32", 23, 0, nullptr);
    QK_TrackingTagAttrib_PlayersActivity active("PACT", 11, 0, "NA");
    QK_TrackingTagAttrib_PlayersStrings cards("PSTR", 11, 0, nullptr);
    QK_TrackingTagAttrib_PlayersAvatars avatars("PAV", 24, 0, nullptr);

    // The lambda in set reaches its attribute by reference, so attrib and set of one row must name
    // the same object.
    struct Case
    {
        TrackingTagAttribAbstract* attrib;
        const char* unset;
        std::function<void()> set;
        const char* afterSet;
    };
    // Setting 0 is not the same as leaving a value unset: intDefault goes from NA to 0. The 64-bit
    // id prints its high and low halves, so (1 << 32) | 2 gives 1-2. The three time kinds take
    // seconds: 59.5 becomes 59500 ms, 59 whole seconds and 0 whole minutes.
    const Case cases[] = {
        {&intNoDefault, "0", [&] { intNoDefault.setValue(-42); }, "-42"},
        {&intDefault, "NA", [&] { intDefault.setValue(0); }, "0"},
        {&flag, "N", [&] { flag.setValue(7); }, "Y"},
        {&name, "NA", [&] { name.setValue("Song_A"); }, "Song_A"},
        {&loc, "0", [&] { loc.setValue(LocalisationId(3000000000u)); }, "3000000000"},
        {&id, "0-0", [&] { id.setValue((u64(1) << 32) | 2); }, "1-2"},
        {&ms, "0", [&] { ms.setValue(59.5); }, "59500"},
        {&sec, "0", [&] { sec.setValue(59.5); }, "59"},
        {&min, "0", [&] { min.setValue(59.5); }, "0"},
        {&texts, "NA", [&] { texts.addElement("a"); texts.addElement("bc"); }, "a,bc"},
        {&numbers, "", [&] { numbers.addElement(4000000000u); numbers.addElement(7); }, "4000000000,7"},
        {&locs, "", [&] { locs.addElement(LocalisationId(12)); }, "12"},
        {&access, "NA", [&] { access.setValue(ETrackingGVXAccess_CoverFlow); }, "COV"},
        {&accessDefault, "NA", [&] { accessDefault.setValue(9); }, "NA"},
        {&plainEnum, "-1", [&] { plainEnum.setValue(3); }, "3"},
        {&diff, "NA", [&] { diff.setValue(4); }, "EXTR"},
        {&promo, "NA", [&] { promo.setValue(2); }, "FREE"},
        {&moves, "-1,-1,-1,-1,-1,-1", [&] { moves.setPlayerValue(1, 3); }, "-1,3,-1,-1,-1,-1"},
        // A players array counts as set from the start: its default text is never sent.
        {&active, "A,A,A,A,A,A", [&] { active.setPlayerValue(5, 'I'); }, "A,A,A,A,A,I"},
        {&cards, "-1,-1,-1,-1,-1,-1", [&] { cards.setPlayerValue(0, "USER"); }, "USER,-1,-1,-1,-1,-1"},
        {&avatars, "-1,-1,-1,-1,-1,-1", [&] { avatars.setPlayerValue(2, 17); }, "-1,-1,17,-1,-1,-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attrib->getName());
        EXPECT_EQ(text(*c.attrib), c.unset);
        c.set();
        EXPECT_EQ(text(*c.attrib), c.afterSet);
        // Comes last because it has to undo the change just checked and bring back the first text.
        c.attrib->reset();
        EXPECT_EQ(text(*c.attrib), c.unset) << "a reset attribute sends as unset again";
    }
}

TEST(TrackingTagAttribs, PlayersCountersClampAndAdd)
{
    struct Step
    {
        int add; // added to player 0 when set is false
        bool set;
        int value; // stored by setPlayerValue when set is true
        int expected;
        bool marked;
    };
    // The steps share one counter, so each starts from the result of the one before: -1, 5, 10,
    // 10, 0, 0. Moving a row changes what the later ones must expect.
    const Step steps[] = {
        {0, true, -7, -1, true},   // below -1 is stored as -1
        {5, false, 0, 5, true},    // the default counts as 0
        {5, false, 0, 10, true},   // a second add sums
        {-1, false, 0, 10, true},  // an amount equal to the default adds nothing
        {-10, false, 0, 0, true},  // a plain sum, no clamp on adds
        {-1, false, 0, 0, true},   // 0 and an amount equal to the default: unchanged
    };
    QK_TrackingTagAttrib_PlayersI32 counter("C", 23, 0, nullptr);
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        if (steps[i].set)
            counter.setPlayerValue(0, steps[i].value);
        else
            counter.addPlayerValue(0, steps[i].add);
        EXPECT_EQ(counter.getPlayerValue(0), steps[i].expected) << "step " << i;
        // The mark tells that an entry was written, not that its value differs from the default:
        // after the first step the entry holds -1 and is marked.
        EXPECT_EQ(counter.isPlayerSet(0), steps[i].marked) << "step " << i;
    }
    // An entry still at the default with an amount equal to it stays unmarked.
    counter.addPlayerValue(1, -1);
    EXPECT_FALSE(counter.isPlayerSet(1));
    counter.addPlayerValue(6, 5); // past the table: ignored
    counter.setPlayerValue(6, 5);
    // Valid indices are 0 to 5; a read past them answers -1, the same as an entry still at its
    // default.
    EXPECT_EQ(counter.getPlayerValue(6), -1);
}

// A tag of three attributes: a saved integer, a saved minute counter and an
// unsaved text.
class SmallTag : public QK_TrackingTag
{
public:
    // The order of these calls fixes both the order of sending and the place of each value in the
    // save record. Swapping COUNT and TIME would keep the record at 20 bytes, so only a new
    // version number would keep old records from being read into the wrong attributes.
    SmallTag()
    {
        m_count = addAttrib<TrackingTagAttrib_Int32>("COUNT", 5, 1, nullptr);
        m_time = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TIME", 5, 1, nullptr);
        m_sku = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    }
    const char* getName() const override { return "SMALL"; }
    u32 getVersion() const override { return 3; }

    TrackingTagAttrib_Int32* m_count;
    TrackingTagAttrib_TimeSpan_Min* m_time;
    TrackingTagAttrib_String8* m_sku;
};

Bytes save(QK_TrackingTag& tag)
{
    ArchiveMemory archive;
    EXPECT_EQ(tag.onSaving(&archive), 1);
    // The bytes are copied out because the archive that holds them ends with this function.
    return Bytes(archive.getData(), archive.getData() + archive.getSize());
}

int load(QK_TrackingTag& tag, const Bytes& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    // The answer goes back unchecked, because several records in these tests are meant to be
    // refused.
    return tag.onLoading(&archive);
}

TEST(QK_TrackingTag, RecordBytesAndRefusedRecords)
{
    SmallTag tag;
    // Four different bytes, so a wrong byte order would show in the record.
    tag.m_count->setValue(0x01020304);
    tag.m_time->setValue(90.0);
    tag.m_sku->setValue("ignored");
    // The header takes 8 bytes, the integer 4 and the minute counter 8, as it is stored as a
    // double of seconds; the unsaved text is not counted.
    EXPECT_EQ(tag.getRequiredSpace(), 20u);
    // Version 3, size 20, the integer, then 90.0 as a big-endian double.
    const Bytes record = {0, 0, 0, 3, 0, 0, 0, 20, 1, 2, 3, 4, 0x40, 0x56, 0x80, 0, 0, 0, 0, 0};
    EXPECT_EQ(save(tag), record);

    // Copies the good record and changes a single byte, so that byte alone can be the reason for a
    // refusal.
    auto with = [&](size_t at, u8 value) {
        Bytes b = record;
        b[at] = value;
        return b;
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
        int answer;
    };
    // Byte 3 is the low byte of the version and byte 7 that of the size, here 20 turned into 21.
    // Byte 4 at 0x80 makes the size 0x80000014, which is negative when read as signed. The record
    // cut by one byte still holds the whole integer, yet m_count must stay at -5: a record that is
    // too short may not leave some of its values behind.
    const Case cases[] = {
        {"the record", record, 1},
        {"another version", with(3, 2), 0},
        {"version -1", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 20, 1, 2, 3, 4, 0x40, 0x56, 0x80, 0, 0, 0, 0, 0}, 0},
        {"another size", with(7, 21), 0},
        {"a hostile size", with(4, 0x80), 0},
        {"cut in the values", Bytes(record.begin(), record.end() - 1), 0},
        {"cut in the header", Bytes(record.begin(), record.begin() + 6), 0},
        {"empty", Bytes{}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SmallTag loaded;
        // Neither the default 0 nor the saved number, so a refused load that reset the attribute
        // would be noticed too.
        loaded.m_count->setValue(-5);
        EXPECT_EQ(load(loaded, c.bytes), c.answer);
        EXPECT_EQ(loaded.m_count->getValue(), c.answer ? 0x01020304 : -5);
        EXPECT_DOUBLE_EQ(loaded.m_time->getValue(), c.answer ? 90.0 : 0.0);
        EXPECT_EQ(text(*loaded.m_sku), "NA") << "unsaved attributes never load";
    }
}

// A text or a list saves a length-dependent number of bytes, which the
// record's size check cannot take: such attributes report their real size and
// are kept out of the save even when asked to persist.
TEST(QK_TrackingTag, VariableSizeAttributesAreNeverSaved)
{
    class TextTag : public QK_TrackingTag
    {
    public:
        TextTag()
        {
            // The third argument asks for saving in all three attributes; the checks on
            // isPersistent() and on the record show that the request has no effect.
            m_text = addAttrib<TrackingTagAttrib_String8>("T", 20, 1, nullptr);
            m_list = addAttrib<TrackingTagAttrib_Array<String8>>("L", 20, 1, nullptr);
            m_ids = addAttrib<TrackingTagAttrib_Array<u32>>("U", 20, 1, nullptr);
        }
        const char* getName() const override { return "TEXT"; }
        u32 getVersion() const override { return 1; }
        TrackingTagAttrib_String8* m_text;
        TrackingTagAttrib_Array<String8>* m_list;
        TrackingTagAttrib_Array<u32>* m_ids;
    } tag;
    tag.m_text->setValue("abc");
    tag.m_list->addElement("a");
    tag.m_list->addElement("bc");
    tag.m_ids->addElement(1);
    // A 4-byte length and three characters.
    EXPECT_EQ(tag.m_text->getRequiredSpace(), 7u);
    // A 4-byte count, then each text with a 4-byte length of its own: 4 + (4 + 1) + (4 + 2) = 15.
    EXPECT_EQ(tag.m_list->getRequiredSpace(), 4u + 5u + 6u);
    // A 4-byte count and one 4-byte number.
    EXPECT_EQ(tag.m_ids->getRequiredSpace(), 8u);
    EXPECT_FALSE(tag.isPersistent());
    // Saving the tag directly still succeeds and writes the bare header, version 1 and size 8; the
    // size includes the header itself.
    EXPECT_EQ(save(tag), (Bytes{0, 0, 0, 1, 0, 0, 0, 8}));

    // A list record with a count past its bytes reads as empty, without allocating.
    ArchiveMemory archive(Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}.data(), 8);
    tag.m_ids->serialize(archive);
    EXPECT_TRUE(tag.m_ids->getValue().empty());
}

// Writes each tag call down as a string, in order. An = marks a value passed as text and a # one
// passed as an integer, so a comparison of the list also tells which of the two calls was used.
class RecordingAdapter : public TrackingAdapter
{
public:
    bool init() override { return true; }
    void update() override {}
    void startTag(const char* name) override { calls.push_back(std::string("start ") + name); }
    void appendAttribute(const char* name, const char* value) override { calls.push_back(std::string(name) + "=" + value); }
    void appendAttributeInt(const char* name, s32 value) override { calls.push_back(std::string(name) + "#" + std::to_string(value)); }
    bool sendTag() override
    {
        // Noted before the answer is given, so a refused send leaves the same list of calls as an
        // accepted one.
        calls.push_back("send");
        return accepts;
    }
    bool accepts = true;
    std::vector<std::string> calls;
};

// Puts the recording adapter into the singleton for one test and the previous adapter back
// afterwards. The adapter is a member and dies with the fixture, so without TearDown() the
// singleton would keep a dangling pointer.
class TrackingSendTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = Singletons::get()->m_trackingAdapter;
        Singletons::get()->m_trackingAdapter = &m_adapter;
    }
    void TearDown() override { Singletons::get()->m_trackingAdapter = m_previous; }

    RecordingAdapter m_adapter;
    TrackingAdapter* m_previous = nullptr;
};

TEST_F(TrackingSendTest, SendsInOrderCountsAndResetsAllButPersistent)
{
    TrackingManager manager;
    SmallTag tag;
    EXPECT_EQ(manager.getSendCount(tag), 0u);
    tag.m_count->setValue(4);
    tag.m_sku->setValue("QK-EU");
    manager.sendTag(tag);
    // Attributes that were never set are sent as well: TIME goes out as 0.
    EXPECT_EQ(m_adapter.calls, (std::vector<std::string>{"start SMALL", "COUNT=4", "TIME=0", "SKU=QK-EU", "send"}));
    *tag.m_count += 1;
    manager.sendTag(tag);
    // One send makes five calls, so the second begins at index 5, with COUNT at 6 and SKU at 8.
    EXPECT_EQ(m_adapter.calls[6], "COUNT=5") << "the persistent value survives the first send";
    EXPECT_EQ(m_adapter.calls[8], "SKU=NA") << "the text was reset by the first send";
    EXPECT_EQ(manager.getSendCount(tag), 2u);
    EXPECT_EQ(tag.m_count->getValue(), 5);

    // Disabled, or without an adapter: nothing is sent, counted or reset.
    tag.m_sku->setValue("kept");
    manager.setTrackingEnabled(false);
    manager.sendTag(tag);
    manager.setTrackingEnabled(true);
    Singletons::get()->m_trackingAdapter = nullptr;
    manager.sendTag(tag);
    // Still the calls of the two accepted sends, 2 * 5.
    EXPECT_EQ(m_adapter.calls.size(), 10u);
    EXPECT_EQ(manager.getSendCount(tag), 2u);
    EXPECT_EQ(text(*tag.m_sku), "kept");

    // A tag the service does not take (not logged in yet) is not counted
    // and keeps its values, so a once-a-run tag goes on its next asking.
    Singletons::get()->m_trackingAdapter = &m_adapter;
    m_adapter.accepts = false;
    // The adapter answers only after it has been given the whole tag, so the manager has to wait
    // for that answer before it counts the send or resets a value.
    manager.sendTag(tag);
    EXPECT_EQ(manager.getSendCount(tag), 2u);
    EXPECT_EQ(text(*tag.m_sku), "kept");
    m_adapter.accepts = true;
    manager.sendTag(tag);
    EXPECT_EQ(manager.getSendCount(tag), 3u);
    EXPECT_EQ(m_adapter.calls.back(), "send");
    EXPECT_EQ(text(*tag.m_sku), "NA");
}

TEST(QK_TrackingTagsCollection, SeventeenTagsInOrderWithTheirRecords)
{
    QK_TrackingTagsCollection tags;
    struct Expected
    {
        const char* name;
        u32 version;
        size_t attribs;
        u32 recordSize; // 0: not saved
    };
    // Sizes include the 8-byte header. LEVEL_STOP saves 4 bytes of values; PLAYER_RECAP saves 36
    // values of 4 bytes and 35 of 8, 432 bytes in all. A saved attribute added or removed changes
    // the size, and a record with another size is refused on loading.
    const Expected expected[] = {
        {"GAME_START", 1, 11, 0},  {"GAME_DLC", 1, 5, 0},       {"GAME_CLUSTER", 1, 12, 0},
        {"LEVEL_STOP", 1, 53, 12}, {"QKTV_STOP", 1, 16, 0},     {"UGC_SHARED", 1, 12, 0},
        {"SHOP_EXIT", 1, 11, 0},   {"SHOP_START", 1, 6, 0},     {"AWARD_UNLOCK", 1, 5, 0},
        {"SWEAT_STOP", 1, 25, 0},  {"DANCER_CARD", 2, 16, 0},   {"PLAYER_RECAP", 16, 74, 8 + 36 * 4 + 35 * 8},
        {"SHOP_ACTION", 4, 19, 16}, {"ACTION_POPUP", 1, 7, 0},  {"MM_RESGVX", 1, 6, 0},
        {"MM_RESGVXS", 1, 16, 0},  {"__TEST__", 1, 4, 0},
    };
    // Ends the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(tags.getTags().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const QK_TrackingTag& tag = *tags.getTags()[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(tag.getName(), expected[i].name);
        EXPECT_EQ(tag.getVersion(), expected[i].version);
        EXPECT_EQ(tag.getAttribs().size(), expected[i].attribs);
        EXPECT_EQ(tag.isPersistent(), expected[i].recordSize != 0);
        // A 0 in the table means the tag is not saved; it is not a size to compare, as a bare
        // header already takes 8 bytes.
        if (expected[i].recordSize)
        {
            EXPECT_EQ(tag.getRequiredSpace(), expected[i].recordSize);
        }
    }
    // The list must point at the collection's own members, not at copies, so that values set
    // through a member are the ones sent.
    EXPECT_EQ(tags.getTags()[3], &tags.tagLevelStop);
    EXPECT_EQ(tags.getTags()[16], &tags.tagTest);
    // Spot checks of the built attributes: name, length, persistence, default.
    const TrackingTagAttribAbstract& songNb = *tags.tagLevelStop.getAttribs().back();
    EXPECT_STREQ(songNb.getName(), "GVXSONGNB");
    EXPECT_EQ(songNb.getSerializedLength(), 5u);
    // This attribute accounts for the 4 bytes LEVEL_STOP saves after its header.
    EXPECT_TRUE(songNb.isPersistent());
    EXPECT_STREQ(songNb.getSerializedDefault().cStr(), "NA");
    EXPECT_STREQ(tags.tagDancerCard.m_ADVTIMEDANCE->getName(), "ADVTIMEDANCE");
    EXPECT_EQ(tags.tagDancerCard.m_ADVTIMEDANCE->getSerializedLength(), 120u);
    EXPECT_EQ(text(*tags.tagGameStart.m_SKU), "NA");
    EXPECT_EQ(text(*tags.tagGameStart.m_SESSIONORDERID), "0");
    EXPECT_EQ(text(*tags.tagLevelStop.m_ADVACTIVE), "A,A,A,A,A,A");
    // An unset cluster attribute holds a value outside the enumeration, which the serializer
    // writes as ERR; Cluster_None would give NA.
    EXPECT_EQ(text(*tags.tagGameCluster.m_CLUSTER03), "ERR");
}

TEST(QK_TrackingTagsCollection, InitRegistersThePersistentTags)
{
    // The save manager has to exist before tags.init() registers the saved tags with it.
    QK_SaveManager::create();
    QK_SaveManager* saves = QK_SaveManager::getptr();
    QK_TrackingTagsCollection tags;
    tags.init();
    for (QK_TrackingTag* tag : tags.getTags())
    {
        // Registration uses this prefix and the tag's name, so renaming a tag changes the id it is
        // found under.
        const std::string saveName = std::string("QK_TrackingTag_") + tag->getName();
        const QK_SaveManager::SavableObject* found = saves->findRegisteredSavableObjectById(StringID(saveName.c_str()).getId());
        SCOPED_TRACE(saveName);
        // Checks both directions: a persistent tag must be found and any other must not.
        EXPECT_EQ(found != nullptr, tag->isPersistent());
        if (found)
        {
            // The cast yields the address of the ISavable part, which can differ from the address
            // of the tag object.
            EXPECT_EQ(found->m_instance, static_cast<ISavable*>(tag));
        }
    }
    int persistent = 0;
    for (QK_TrackingTag* tag : tags.getTags())
        persistent += tag->isPersistent() ? 1 : 0;
    // LEVEL_STOP, PLAYER_RECAP and SHOP_ACTION. Without this count the loop above would also pass
    // if no tag were persistent and none registered.
    EXPECT_EQ(persistent, 3);
    // The manager holds pointers into tags, a local of this test, so it is destroyed while they
    // are still valid.
    QK_SaveManager::destroy();
}

double s_clock = 0.0;
double testClock() { return s_clock; }

TEST_F(TrackingSendTest, PlayerRecapKeepsItsSavedAttributesAcrossSendAndRestart)
{
    // Set before a collection is built, so its timers take their readings from s_clock, which
    // moves only when the test moves it.
    StopWatch::setTimeFunction(&testClock);
    TrackingManager manager;
    Bytes record;
    {
        // The inner scope destroys the first collection, so nothing but the bytes in record
        // reaches the second one, as after a restart.
        QK_TrackingTagsCollection tags;
        QK_TrackingTag_PLAYER_RECAP& recap = tags.tagPlayerRecap;
        recap.m_SKU->setValue("QK-EU");
        recap.m_PCTRLON->setValue(1);
        recap.m_CLUSTER->setValue(QK_OfflineClustering::Cluster_Sweater);
        recap.m_NBSONGS->setValue(12);
        *recap.m_MOJOEARN += 300;
        // A negative value, to show that the sign survives saving and loading.
        recap.m_NBGVXQI->setValue(-2);
        recap.m_TLEAD->startTimer();
        s_clock += 150.0;
        recap.m_TLEAD->stopTimer();
        // Relies on the fixture's adapter accepting by default; a refused send would leave all
        // values as they are.
        manager.sendTag(recap);
        EXPECT_EQ(text(*recap.m_SKU), "NA");
        EXPECT_EQ(text(*recap.m_PCTRLON), "N");
        EXPECT_EQ(text(*recap.m_CLUSTER), "ERR");
        EXPECT_EQ(recap.m_NBSONGS->getValue(), 12);
        // Saved after the send, so the record also proves that the reset spared the persistent
        // values.
        record = save(recap);
    }
    // 8 + 36 * 4 + 35 * 8, which is the 0x1B0 in the header. It is an assertion because the slices
    // below need that many bytes.
    ASSERT_EQ(record.size(), 432u);
    // Header, then SESSIONORDERID, NBSONGS (12) ... and TLEAD (150 s) last.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 16), (Bytes{0, 0, 0, 16, 0, 0, 1, 0xB0, 0, 0, 0, 0, 0, 0, 0, 12}));
    // These bytes are 150.0 as a big-endian double: the timer is saved in seconds although its
    // text is in minutes.
    EXPECT_EQ(Bytes(record.end() - 8, record.end()), (Bytes{0x40, 0x62, 0xC0, 0, 0, 0, 0, 0}));

    QK_TrackingTagsCollection restarted;
    ASSERT_EQ(load(restarted.tagPlayerRecap, record), 1);
    QK_TrackingTag_PLAYER_RECAP& recap = restarted.tagPlayerRecap;
    EXPECT_EQ(recap.m_NBSONGS->getValue(), 12);
    EXPECT_EQ(recap.m_MOJOEARN->getValue(), 300);
    EXPECT_EQ(recap.m_NBGVXQI->getValue(), -2);
    // 150 s are 2.5 minutes, and the text keeps the whole minutes only.
    EXPECT_EQ(text(*recap.m_TLEAD), "2");
    EXPECT_EQ(text(*recap.m_SKU), "NA");
    // A record of another version leaves the defaults.
    QK_TrackingTagsCollection other;
    // The low byte of the version, 16 turned into 15. Size and values stay as they were, so the
    // version alone causes the refusal.
    record[3] = 15;
    EXPECT_EQ(load(other.tagPlayerRecap, record), 0);
    EXPECT_EQ(other.tagPlayerRecap.m_NBSONGS->getValue(), 0);
    StopWatch::setTimeFunction(nullptr);
}

} // namespace
