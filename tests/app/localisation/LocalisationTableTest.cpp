// The localisation table: its reader against tables our own writer made and
// damaged copies of them, the marker texts, and the choice of language.

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/localisation/LocalisationManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace QAN
{
namespace
{

Localisation_Template locSampleTable()
{
    Localisation_Template t;
    t.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH][LocalisationId{5}].m_text = "Play";
    t.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH][LocalisationId{6}].m_text = "";
    t.m_mapDataTextByLanguages[QAN_LANGUAGE_FRENCH][LocalisationId{5}].m_text = "Jouer";
    t.m_mapDataTextByLanguages[QAN_LANGUAGE_GERMAN][LocalisationId{5}].m_text = "Spielen";
    LocAudio audio;
    audio.m_pathID = 2;
    audio.m_basename = "intro";
    audio.m_volume = 0.5f;
    t.m_mapDataAudio[LocalisationId{5}] = audio;
    t.m_vecPathAudio.emplace_back("sound/voice/");
    // The flag word has one bit per region number: 1 << 2 is 4, while region 1 would need the bit
    // worth 2.
    t.m_supportedLanguage[QAN_LANGUAGE_GERMAN] = 4; // region 2 only
    return t;
}

// Writes through the same serialize call that reads: an ArchiveMemory built without a buffer
// writes, one built over bytes reads. The table is taken by value, so serialize works on a copy.
std::vector<u8> locWrite(Localisation_Template t)
{
    ArchiveMemory out;
    t.serialize(out);
    EXPECT_FALSE(out.hasError());
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

// Appends a word with its most significant byte first, the order the archive reads, so that tests
// can build tables by hand. For example, 0x10000000 becomes 10 00 00 00.
void locPutU32(std::vector<u8>& bytes, u32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(u8(v >> shift));
}

// A system adapter whose console language is fixed, to drive the choice.
class LocTestSystem : public SystemAdapter
{
public:
    QAN_LANGUAGE console = QAN_LANGUAGE_UNKNOWN;
    QAN_LANGUAGE getSystemLanguage(const QAN_LANGUAGE* supported, u32 count, QAN_LANGUAGE fallback) override
    {
        return filterSupportedLanguages(console, supported, count, fallback);
    }
};

TEST(LocalisationTable, WrittenTableReadsBackWithMarkers)
{
    const std::vector<u8> bytes = locWrite(locSampleTable());
    Localisation_Template t;
    ArchiveMemory in(bytes.data(), u32(bytes.size()));
    t.serialize(in);
    ASSERT_FALSE(in.hasError());
    EXPECT_EQ(in.getBytesLeft(), 0u);

    struct Case { u32 id; QAN_LANGUAGE language; const char* text; s32 found; };
    // Empty and absent lines get different markers, yet both report found as 0. The invalid id is
    // printed as a signed number, hence -1.
    const Case cases[] = {
        {5, QAN_LANGUAGE_ENGLISH, "Play", 1},
        {5, QAN_LANGUAGE_FRENCH, "Jouer", 1},
        {6, QAN_LANGUAGE_ENGLISH, "<EMPTY:6>", 0},
        {LocalisationId::InvalidValue, QAN_LANGUAGE_ENGLISH, "<MISSING:-1>", 0},
        {5, QAN_LANGUAGE_ITALIAN, "<MISSING:5>", 0},
    };
    for (const Case& c : cases)
    {
        // Starts at 7, which no case expects, so a getText that left it untouched would fail.
        s32 found = 7;
        EXPECT_STREQ(t.getText(LocalisationId{c.id}, c.language, &found).cStr(), c.text) << c.id;
        EXPECT_EQ(found, c.found) << c.id;
    }
    ASSERT_EQ(t.m_mapDataAudio.size(), 1u);
    EXPECT_STREQ(t.m_mapDataAudio.begin()->second.m_basename.cStr(), "intro");
    EXPECT_FLOAT_EQ(t.m_mapDataAudio.begin()->second.m_volume, 0.5f);
    ASSERT_EQ(t.m_vecPathAudio.size(), 1u);
    EXPECT_EQ(t.m_supportedLanguage[QAN_LANGUAGE_GERMAN], 4u);
    EXPECT_EQ(t.m_supportedLanguage[QAN_LANGUAGE_ENGLISH], 0xFFFFFFFFu);
}

TEST(LocalisationTable, FlagsAreReadOnlyWhileWholeWordsRemain)
{
    std::vector<u8> bytes = locWrite(locSampleTable());
    const size_t flagsStart = bytes.size() - 18 * 4;
    // The flags close the table as 18 words of 4 bytes. The first cut drops them all; the second
    // keeps 14 bytes, three whole words and half of the fourth. Running out here is no error: a
    // flag that cannot be read whole keeps its default.
    for (size_t keep : {size_t(0), size_t(3 * 4 + 2)})
    {
        std::vector<u8> cut(bytes.begin(), bytes.begin() + long(flagsStart + keep));
        Localisation_Template t;
        ArchiveMemory in(cut.data(), u32(cut.size()));
        t.serialize(in);
        EXPECT_FALSE(in.hasError()) << keep;
        // German is the fourth flag: neither cut reaches it whole.
        EXPECT_EQ(t.m_supportedLanguage[QAN_LANGUAGE_GERMAN], 0xFFFFFFFFu) << keep;
    }
}

TEST(LocalisationTable, DamagedTablesFailCleanly)
{
    const std::vector<u8> good = locWrite(locSampleTable());
    // Every cut inside the counted data leaves the archive in error, none reads past.
    const size_t flagsStart = good.size() - 18 * 4;
    // The same buffer is offered with a shorter length each time. The loop stops before flagsStart
    // because a table that ends exactly there is accepted.
    for (size_t n = 0; n < flagsStart; ++n)
    {
        Localisation_Template t;
        ArchiveMemory in(good.data(), u32(n));
        t.serialize(in);
        EXPECT_TRUE(in.hasError()) << n;
    }
    // Huge counts and lengths are refused before anything is allocated.
    std::vector<u8> hugeLanguages;
    locPutU32(hugeLanguages, 0xFFFFFFFFu);
    std::vector<u8> hugeLines;
    locPutU32(hugeLines, 1);
    locPutU32(hugeLines, 0);
    locPutU32(hugeLines, 0x10000000u);
    std::vector<u8> hugeText;
    // The counts are plausible here and only the length of the text is not: 0xFFFFFFF0 is so near
    // the top of 32 bits that adding it to a read position could wrap round.
    locPutU32(hugeText, 1);
    locPutU32(hugeText, 0);
    locPutU32(hugeText, 1);
    locPutU32(hugeText, 5);
    locPutU32(hugeText, 0xFFFFFFF0u);
    for (const std::vector<u8>* bytes : {&hugeLanguages, &hugeLines, &hugeText})
    {
        Localisation_Template t;
        ArchiveMemory in(bytes->data(), u32(bytes->size()));
        t.serialize(in);
        EXPECT_TRUE(in.hasError());
    }
}

// An unknown language must not fail the load, yet its block has to be read to its end, or the
// English block after it would be read from the wrong place. With 18 languages numbered from 0, 18
// is the first number out of range.
TEST(LocalisationTable, LanguagesOutsideTheModelAreSkipped)
{
    for (u32 language : {18u, 200u})
    {
        std::vector<u8> bytes;
        // Layout: a language count, then for each language its number, its line count and its
        // lines, each line being an id, a length and unterminated characters.
        locPutU32(bytes, 2);
        locPutU32(bytes, language);
        locPutU32(bytes, 1);
        locPutU32(bytes, 9);
        locPutU32(bytes, 3);
        bytes.insert(bytes.end(), {'B', 'a', 'd'});
        locPutU32(bytes, QAN_LANGUAGE_ENGLISH);
        locPutU32(bytes, 1);
        locPutU32(bytes, 9);
        locPutU32(bytes, 2);
        bytes.insert(bytes.end(), {'O', 'k'});
        locPutU32(bytes, 0); // audio
        locPutU32(bytes, 0); // paths
        Localisation_Template t;
        ArchiveMemory in(bytes.data(), u32(bytes.size()));
        t.serialize(in);
        ASSERT_FALSE(in.hasError()) << language;
        EXPECT_EQ(t.m_mapDataTextByLanguages.size(), 1u) << language;
        EXPECT_STREQ(t.getText(LocalisationId{9}, QAN_LANGUAGE_ENGLISH, nullptr).cStr(), "Ok");
    }
}

// A requested language is taken if its flags allow the region, otherwise the default; an unknown
// request asks the console. Region 0 does not filter: German, flagged 4, is accepted there as in
// region 2. Italian has all-ones flags but no lines in the sample, and is not chosen.
TEST(LocalisationManagerChoice, LanguageFollowsRequestRegionAndDefault)
{
    const std::vector<u8> bytes = locWrite(locSampleTable());
    // The manager is not handed this adapter, so it has to exist before the loads below for the
    // console language to count.
    LocTestSystem system;
    struct Case { QAN_LANGUAGE requested; QAN_LANGUAGE def; u32 region; QAN_LANGUAGE console; QAN_LANGUAGE expected; };
    const Case cases[] = {
        {QAN_LANGUAGE_FRENCH, QAN_LANGUAGE_ENGLISH, 1, QAN_LANGUAGE_ENGLISH, QAN_LANGUAGE_FRENCH},
        // German is flagged for region 2 only.
        {QAN_LANGUAGE_GERMAN, QAN_LANGUAGE_FRENCH, 1, QAN_LANGUAGE_ENGLISH, QAN_LANGUAGE_FRENCH},
        {QAN_LANGUAGE_GERMAN, QAN_LANGUAGE_ENGLISH, 2, QAN_LANGUAGE_ENGLISH, QAN_LANGUAGE_GERMAN},
        {QAN_LANGUAGE_GERMAN, QAN_LANGUAGE_ENGLISH, 0, QAN_LANGUAGE_ENGLISH, QAN_LANGUAGE_GERMAN},
        {QAN_LANGUAGE_UNKNOWN, QAN_LANGUAGE_ENGLISH, 1, QAN_LANGUAGE_FRENCH, QAN_LANGUAGE_FRENCH},
        {QAN_LANGUAGE_UNKNOWN, QAN_LANGUAGE_ENGLISH, 1, QAN_LANGUAGE_KOREAN, QAN_LANGUAGE_ENGLISH},
        // A default file holding a number past the languages means English.
        {QAN_LANGUAGE_ITALIAN, QAN_LANGUAGE(99), 1, QAN_LANGUAGE_ENGLISH, QAN_LANGUAGE_ENGLISH},
    };
    for (const Case& c : cases)
    {
        system.console = c.console;
        LocalisationManager manager;
        EXPECT_TRUE(manager.loadFromMemory(bytes.data(), u32(bytes.size()), c.requested, c.def, c.region));
        EXPECT_EQ(manager.getCurrentLanguage(), c.expected) << c.requested << " region " << c.region;
    }
}

TEST(LocalisationManagerChoice, DamagedTableLeavesNoText)
{
    std::vector<u8> bytes = locWrite(locSampleTable());
    // Ten bytes hold the language count, the first language number and half of its line count, so
    // reading fails before any text.
    bytes.resize(10);
    LocalisationManager manager;
    EXPECT_FALSE(manager.loadFromMemory(bytes.data(), u32(bytes.size()), QAN_LANGUAGE_FRENCH,
                                        QAN_LANGUAGE_ENGLISH, 1));
    EXPECT_EQ(manager.getCurrentLanguage(), QAN_LANGUAGE_ENGLISH);
    EXPECT_STREQ(manager.getText(LocalisationId{5}, nullptr).cStr(), "<MISSING:5>");
}

TEST(LocalisationManagerChoice, SecondInitChangesNothing)
{
    const std::vector<u8> bytes = locWrite(locSampleTable());
    LocalisationManager manager;
    manager.loadFromMemory(bytes.data(), u32(bytes.size()), QAN_LANGUAGE_FRENCH, QAN_LANGUAGE_ENGLISH, 0);
    // Region 1 rules out German but would allow English, so the second call would show if init
    // chose again.
    manager.init(QAN_LANGUAGE_GERMAN, 1);
    manager.init(QAN_LANGUAGE_ENGLISH, 1);
    EXPECT_EQ(manager.getCurrentLanguage(), QAN_LANGUAGE_FRENCH);
    EXPECT_STREQ(manager.getText(LocalisationId{5}, nullptr).cStr(), "Jouer");
    // Only the chosen language's lines stay.
    EXPECT_STREQ(manager.getTemplate().getText(LocalisationId{5}, QAN_LANGUAGE_GERMAN, nullptr).cStr(), "<MISSING:5>");
}

TEST(LocalisationManagerChoice, ClearExceptLanguageKeepsOnlyChosenLines)
{
    Localisation_Template t = locSampleTable();
    t.clearMapExceptLanguage(QAN_LANGUAGE_FRENCH);
    // The three language entries remain and only the lines of the others go, so an entry in the
    // map does not prove that a language has text.
    EXPECT_EQ(t.m_mapDataTextByLanguages.size(), 3u);
    EXPECT_STREQ(t.getText(LocalisationId{5}, QAN_LANGUAGE_FRENCH, nullptr).cStr(), "Jouer");
    EXPECT_STREQ(t.getText(LocalisationId{5}, QAN_LANGUAGE_ENGLISH, nullptr).cStr(), "<MISSING:5>");
}

} // namespace
} // namespace QAN
