// Text styles: the font chosen per language, loaded and released through the
// template database; the cooked record read back, with and without its
// single font path, and refused when damaged or out of range; applying a
// style to an area.

#include "FontTestSupport.h"

#include "../gfxadapter/WiiTextureSupport.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/FontTextArea.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/singleton/Singletons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace QAN;

namespace TextStyleTest
{

// A localisation manager running in `language`.
struct Language
{
    // Puts one text, "x" under id 1, in a table for the wanted language, serializes it and loads
    // the bytes back, since the manager takes its languages from a cooked table. The singleton
    // then points at this object's own member, so the object must stay where it is while text
    // styles use it, and two alive at once would overwrite each other's pointer.
    explicit Language(QAN_LANGUAGE language)
    {
        Localisation_Template table;
        table.m_mapDataTextByLanguages[language][LocalisationId{1}].m_text = "x";
        ArchiveMemory out;
        table.serialize(out);
        EXPECT_TRUE(manager.loadFromMemory(out.getData(), out.getSize(), language, language, 0));
        EXPECT_EQ(manager.getCurrentLanguage(), language);
        Singletons::get()->m_LocalisationManager = &manager;
    }
    // The body runs before the members are destroyed, so the singleton is cleared while the
    // manager still exists and is never left dangling.
    ~Language() { Singletons::get()->m_LocalisationManager = nullptr; }
    LocalisationManager manager;
};

// `templateOnly`: a serializer that transfers template-only sections (the
// binary one never does).
std::vector<u8> writeStyle(FontTextArea::Style& style, u32 flags, bool templateOnly = false)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    // Cleared after Init, and in the same way in readStyle: both ends must agree on whether
    // template-only sections are in the stream, or the reader would take one field's bytes for
    // another's.
    if (templateOnly)
        writer.m_properties &= ~CSerializerObject::Property_Binary;
    style.Serialize(&writer, flags);
    // Copies the bytes out, because the archive that owns them ends with this function.
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Reads the bytes into `style`; false when the reader refused them.
bool readStyle(const std::vector<u8>& bytes, u32 flags, FontTextArea::Style& style, bool templateOnly = false)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    if (templateOnly)
        reader.m_properties &= ~CSerializerObject::Property_Binary;
    style.Serialize(&reader, flags);
    // A failure can be recorded by the serializer or by the archive, so both must be free of
    // errors for the record to count as accepted.
    return !reader.hasError() && !archive.hasError();
}

// Overwrites four bytes with the value, most significant first: 256 becomes 00 00 01 00. There is
// no bounds check, so at + 4 must not pass the end of the vector.
void putU32(std::vector<u8>& bytes, size_t at, u32 value)
{
    for (u32 i = 0; i < 4; ++i)
        bytes[at + i] = u8(value >> (24 - 8 * i));
}

// Offset of the first match, or npos when there is none. The string is built from the iterators
// rather than from a char pointer, so zero bytes inside the record do not end the search early.
size_t findText(const std::vector<u8>& bytes, const char* text)
{
    const std::string all(bytes.begin(), bytes.end());
    return all.find(text);
}

// A style with its fields set to values that are easy to tell apart when read back. The three
// paths have different file names, so a search for "single.fnt" in the bytes can only hit the
// single path. The font pointer is not set here; a test that needs one loads it or assigns it.
FontTextArea::Style sampleStyle()
{
    FontTextArea::Style style;
    style.m_fontPath = Path("fonts/single.fnt");
    style.m_fontSet.m_default = Path("fonts/latin.fnt");
    style.m_fontSet.m_japanese = Path("fonts/kana.fnt");
    style.m_fontSize = 24.0f;
    style.m_fontSizeMin = 12.0f;
    style.m_color = Color(1.0f, 0.5f, 0.25f, 0.0f);
    style.m_BlendMode = GFX_BLEND_ADD;
    style.m_hAlignment = FONT_ALIGN_RIGHT;
    style.m_vAlignment = FONT_ALIGN_MIDDLE;
    style.m_anchor = AREA_ANCHOR_BOTTOM_RIGHT;
    style.m_shadowOffset = Vec2d(2.0f, 3.0f);
    style.m_lineSpacing = 4.0f;
    style.m_paragraphSpacing = 5.0f;
    style.m_useGradient = 1;
    style.m_gradientSize = 0.5f;
    return style;
}


TEST(FontTextStyle, FontPathPerLanguage)
{
    FontTextArea::FontSet set;
    set.m_default = Path("fonts/latin.fnt");
    set.m_japanese = Path("fonts/ja.fnt");
    set.m_korean = Path("fonts/ko.fnt");
    set.m_tradChinese = Path("fonts/zht.fnt");
    set.m_simpleChinese = Path("fonts/zhs.fnt");
    set.m_russian = Path("fonts/ru.fnt");
    struct Case
    {
        QAN_LANGUAGE language;
        // Refers to the member of the set itself, so a later change to the set also changes what
        // is expected here.
        const Path& expected;
    };
    // The last two rows have no path of their own in the set and must fall back to the default.
    const Case cases[] = {
        {QAN_LANGUAGE_ENGLISH, set.m_default},         {QAN_LANGUAGE_JAPANESE, set.m_japanese},
        {QAN_LANGUAGE_KOREAN, set.m_korean},           {QAN_LANGUAGE_TRADITIONALCHINESE, set.m_tradChinese},
        {QAN_LANGUAGE_SIMPLIFIEDCHINESE, set.m_simpleChinese}, {QAN_LANGUAGE_RUSSIAN, set.m_russian},
        {QAN_LANGUAGE_POLISH, set.m_default},          {QAN_LANGUAGE_UNKNOWN, set.m_default},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(set.getFontPath(c.language) == c.expected) << c.language;
    set.m_russian = Path();
    // Compared with the default directly: the Russian row above refers to the path just emptied,
    // so it could no longer tell a fallback from an empty result.
    EXPECT_TRUE(set.getFontPath(QAN_LANGUAGE_RUSSIAN) == set.m_default);
}

// Fonts cooked into a data root, read by the template database.
class FontTextStyleLoad : public WiiTextureTest::WiiFixture
{
protected:
    // All three files hold the same font, so a test can tell which one was loaded only by its
    // path, not by its contents.
    void SetUp() override
    {
        WiiFixture::SetUp();
        for (const char* path : {"fonts/single.fnt", "fonts/latin.fnt", "fonts/kana.fnt"})
            writeCooked(path, FontTest::cookFont(FontTest::fixtureFont(), false));
    }
};

TEST_F(FontTextStyleLoad, LoadsTheFontOfTheCurrentLanguage)
{
    struct Case
    {
        const char* name;
        const char* single;
        const char* defaultPath;
        const char* japanese;
        QAN_LANGUAGE language;
        const char* expected; // null: no font
    };
    // The single path is used only where the set gives nothing. With a default in the set, French
    // gets latin.fnt although single.fnt is filled in too, and Russian, whose own path stays empty
    // in this test, gets the same default.
    const Case cases[] = {
        {"single path, English", "fonts/single.fnt", "", "", QAN_LANGUAGE_ENGLISH, "fonts/single.fnt"},
        {"single path, Japanese", "fonts/single.fnt", "", "", QAN_LANGUAGE_JAPANESE, "fonts/single.fnt"},
        {"single path, Russian", "fonts/single.fnt", "", "", QAN_LANGUAGE_RUSSIAN, "fonts/single.fnt"},
        {"Japanese set, Japanese", "fonts/single.fnt", "fonts/latin.fnt", "fonts/kana.fnt", QAN_LANGUAGE_JAPANESE,
         "fonts/kana.fnt"},
        {"Japanese set, French", "fonts/single.fnt", "fonts/latin.fnt", "fonts/kana.fnt", QAN_LANGUAGE_FRENCH,
         "fonts/latin.fnt"},
        {"Russian without its path", "fonts/single.fnt", "fonts/latin.fnt", "", QAN_LANGUAGE_RUSSIAN,
         "fonts/latin.fnt"},
        {"nothing at all", "", "", "", QAN_LANGUAGE_ENGLISH, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new database for each row keeps the counts exact: one template after a load, none when
        // there was no path. It is declared before the style and so outlives it.
        TemplateDatabase database;
        database.enableModeBinary();
        Language language(c.language);
        FontTextArea::Style style;
        style.m_fontPath = Path(c.single);
        style.m_fontSet.m_default = Path(c.defaultPath);
        style.m_fontSet.m_japanese = Path(c.japanese);
        style.onLoaded(nullptr);
        if (!c.expected)
        {
            EXPECT_EQ(style.m_fontTemplate, nullptr) << c.name;
            EXPECT_EQ(database.getTemplateCount(), 0u) << c.name;
            // Unloading a style that never got a font must be harmless and must not add to the
            // unused count.
            style.onUnLoaded(nullptr);
            EXPECT_EQ(database.getUnusedCount(), 0u) << c.name;
            continue;
        }
        ASSERT_NE(style.m_fontTemplate, nullptr) << c.name;
        EXPECT_EQ(database.getTemplateCount(), 1u) << c.name;
        // Looks the template up by the expected path, which proves the right file was chosen and
        // not merely that some font was loaded.
        EXPECT_EQ(static_cast<const TemplateObj*>(style.m_fontTemplate), database.findTemplate(Path(c.expected)))
                << c.name;
        style.onUnLoaded(nullptr);
        EXPECT_EQ(style.m_fontTemplate, nullptr) << c.name;
        EXPECT_EQ(database.getUnusedCount(), 1u) << c.name << ": the font was given back";
        // The first unload set the pointer to null, so a second one has nothing left to give back.
        // The count staying at 1 shows that the reference is not released twice.
        style.onUnLoaded(nullptr);
        EXPECT_EQ(database.getUnusedCount(), 1u) << c.name << ": once";
        database.cleanUnusedTemplates(1);
    }
}

// The single path travels only when the template flag and the template sections come together;
// dropping either one leaves it out, while the other fields checked here must survive in all three
// cases.
TEST(FontTextStyle, RecordReadsBackWithTheSinglePathOnlyInTemplateSections)
{
    FontTextArea::Style style = sampleStyle();
    struct Case
    {
        const char* name;
        u32 flags;
        bool templateOnly;
        bool hasPath;
    };
    const Case cases[] = {
        {"template, template sections", CSerializerObject::Flags_Template, true, true},
        {"copy, template sections", CSerializerObject::Flags_ArchiveCopy, true, false},
        {"template, binary", CSerializerObject::Flags_Template, false, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> bytes = writeStyle(style, c.flags, c.templateOnly);
        // Checks the writer alone, by searching its bytes. The path comparison after reading
        // checks the reader: without the path, the fresh style keeps its empty one, which differs
        // from the sample.
        EXPECT_EQ(findText(bytes, "single.fnt") != std::string::npos, c.hasPath) << c.name;
        FontTextArea::Style read;
        ASSERT_TRUE(readStyle(bytes, c.flags, read, c.templateOnly)) << c.name;
        EXPECT_EQ(read.m_fontPath == style.m_fontPath, c.hasPath) << c.name;
        EXPECT_TRUE(read.m_fontSet.m_japanese == style.m_fontSet.m_japanese);
        // Exact comparison is sound here, as 24, 12, 3, 5 and 0.5 are all represented exactly in a
        // float.
        EXPECT_EQ(read.m_fontSize, 24.0f);
        EXPECT_EQ(read.m_fontSizeMin, 12.0f);
        EXPECT_TRUE(read.m_color == style.m_color);
        EXPECT_EQ(read.m_BlendMode, GFX_BLEND_ADD);
        EXPECT_EQ(read.m_hAlignment, FONT_ALIGN_RIGHT);
        EXPECT_EQ(read.m_vAlignment, FONT_ALIGN_MIDDLE);
        EXPECT_EQ(read.m_anchor, AREA_ANCHOR_BOTTOM_RIGHT);
        EXPECT_EQ(read.m_shadowOffset.m_y, 3.0f);
        EXPECT_EQ(read.m_paragraphSpacing, 5.0f);
        EXPECT_EQ(read.m_useGradient, 1);
        EXPECT_EQ(read.m_gradientSize, 0.5f);
    }
}

TEST(FontTextStyle, DamagedOrOutOfRangeRecordsAreRefused)
{
    LogSilencer silence;
    FontTextArea::Style style = sampleStyle();
    const u32 flags = CSerializerObject::Flags_Template;
    const std::vector<u8> good = writeStyle(style, flags);
    // Tries each shorter prefix, from no bytes up to one byte short. The last one shows that even
    // the final byte is required and that a missing tail is not filled with defaults.
    for (size_t size = 0; size < good.size(); ++size)
    {
        FontTextArea::Style read;
        EXPECT_FALSE(readStyle(std::vector<u8>(good.begin(), good.begin() + long(size)), flags, read))
                << "cut at " << size;
    }

    // Hostile lengths of the first path's directory and base name.
    ASSERT_NE(findText(good, "latin.fnt"), std::string::npos);
    // Each string follows its four-byte length, hence the 4 taken off. This record is written
    // without template sections, so the single path is absent and the first "fonts/" belongs to
    // latin.fnt.
    const size_t directory = findText(good, "fonts/") - 4;
    const size_t base = findText(good, "latin.fnt") - 4;
    // The record's own size is also too long as a length, because fewer bytes than that remain
    // after the length field.
    const std::pair<size_t, u32> lengths[] = {
        {directory, 0xFFFFFFFFu}, {directory, 256}, {directory, u32(good.size())}, {base, 0xFFFFFFFFu}, {base, 4000},
    };
    for (const auto& [at, value] : lengths)
    {
        std::vector<u8> bad = good;
        putU32(bad, at, value);
        FontTextArea::Style read;
        EXPECT_FALSE(readStyle(bad, flags, read)) << "length " << value << " at " << at;
    }

    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*spoil)(FontTextArea::Style&);
    };
    // The casts make enum values on both sides of the accepted ranges. Each row spoils one field
    // of an otherwise good sample, so a refusal can only come from that field.
    const Case cases[] = {
        {"blend mode 22", [](FontTextArea::Style& s) { s.m_BlendMode = GFX_BLENDMODE(22); }},
        {"blend mode -1", [](FontTextArea::Style& s) { s.m_BlendMode = GFX_BLENDMODE(-1); }},
        {"alignment 4", [](FontTextArea::Style& s) { s.m_hAlignment = FONT_ALIGNMENT(4); }},
        {"alignment -2", [](FontTextArea::Style& s) { s.m_vAlignment = FONT_ALIGNMENT(-2); }},
        {"anchor 9", [](FontTextArea::Style& s) { s.m_anchor = TEXT_AREA_ANCHOR(9); }},
        {"anchor -5", [](FontTextArea::Style& s) { s.m_anchor = TEXT_AREA_ANCHOR(-5); }},
    };
    for (const Case& c : cases)
    {
        FontTextArea::Style spoilt = sampleStyle();
        c.spoil(spoilt);
        FontTextArea::Style read;
        EXPECT_FALSE(readStyle(writeStyle(spoilt, flags), flags, read)) << c.name;
    }
    // The ends of the ranges are data the text code knows.
    FontTextArea::Style edges = sampleStyle();
    edges.m_BlendMode = GFX_BLEND_SCREEN;
    edges.m_hAlignment = FONT_ALIGN_NONE;
    edges.m_vAlignment = FONT_ALIGN_JUSTIFY;
    edges.m_anchor = AREA_ANCHOR_NONE;
    FontTextArea::Style read;
    EXPECT_TRUE(readStyle(writeStyle(edges, flags), flags, read));
}

TEST(FontTextStyle, ApplyingAStyleRaisesOnlyWhatChanged)
{
    FontTemplate font;
    font.m_common.m_lineHeight = 10;
    FontTextArea::Style style = sampleStyle();
    // Assigned by hand, so no database or language is needed. The font is declared before the
    // style and the area and therefore outlives both.
    style.m_fontTemplate = &font;
    FontTextArea area;
    area.setText("Hello");
    area.setStyle(style);
    EXPECT_EQ(area.getFont(), &font);
    EXPECT_EQ(area.m_size, 24.0f);
    EXPECT_EQ(area.m_sizeMin, 12.0f);
    EXPECT_EQ(area.m_BlendMode, GFX_BLEND_ADD);
    EXPECT_EQ(area.m_hAlignment, FONT_ALIGN_RIGHT);
    EXPECT_EQ(area.m_anchor, AREA_ANCHOR_BOTTOM_RIGHT);
    EXPECT_EQ(area.m_lineSpacing, 4.0f);
    EXPECT_EQ(area.m_paragraphSpacing, 5.0f);
    EXPECT_TRUE(area.m_useGradient);
    EXPECT_EQ(area.m_gradientSize, 0.5f);
    EXPECT_TRUE(area.m_needParsing);
    area.Update(0.0f);
    EXPECT_TRUE(area.getIsUpdated());
    // Lowered by hand so that all four flags are down before the same style is applied again; any
    // flag found up afterwards was raised by that call.
    area.m_needTransform = false;
    area.setStyle(style);
    EXPECT_FALSE(area.m_needParsing || area.m_needUpdate || area.m_needAlign || area.m_needTransform)
            << "the same style again parses nothing";
    // Going from 4 to 6 moves the lines but leaves the text and its font alone, so the area needs
    // an update without a new parse.
    style.m_lineSpacing = 6.0f;
    area.setStyle(style);
    EXPECT_FALSE(area.m_needParsing);
    EXPECT_TRUE(area.m_needUpdate);
}

} // namespace TextStyleTest
