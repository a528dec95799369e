// Text areas: markup parsed into blocks (trusted and plain text), blocks
// laid out in lines, aligned, grouped into runs and placed by the area's
// anchor and transform; text styles read, loaded per language and applied.
// The font is a grid: every glyph 10 units wide and 10 high at size 10, so
// widths are ten times the character count.

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/FontTextArea.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/singleton/Singletons.h"
#include "GridFont.h"
#include "engine/display/FontEffectList_Template.h"
#include "platform/digest/StateDigest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace QAN;

namespace TextAreaTest
{

using QANTest::gridFont;

// Colour as AARRGGBB, the markup's own notation.
u32 argb(const Color& c)
{
    // Rounds to the nearest step instead of cutting off, so a value that went through a float
    // division by 255 comes back as the same byte.
    const auto b = [](f32 v) { return u32(std::lround(v * 255.0f)) & 0xFFu; };
    return b(c.m_a) << 24 | b(c.m_r) << 16 | b(c.m_g) << 8 | b(c.m_b);
}

// A width of -1 leaves the lines unbounded, and the height is unbounded here too. Nothing is
// parsed or laid out until the caller runs Update, so a test may still change settings that raise
// no flag, such as setIs2D or setIsPassword, and have the first layout use them.
FontTextArea makeArea(const char* text, f32 size = 10.0f, f32 width = -1.0f, bool plain = false)
{
    FontTextArea area;
    area.setFont(&gridFont());
    area.setSize(size);
    area.setArea(Vec2d(width, -1.0f));
    area.setText(String8(text), plain);
    return area;
}

// A colour of 0 stands for a block without a colour of its own: it is fully transparent black in
// the block, and Draw puts the area's colour in its place. The flag breakable tells whether a line
// may end after the block.
struct ExpectedBlock
{
    FontTextArea::TEXT_BLOCK_TYPE type;
    const char* text;
    bool breakable;
    u32 color;
    f32 size;
};

void expectBlocks(const FontTextArea& area, const std::vector<ExpectedBlock>& expected, const std::string& what)
{
    // The sizes must match before the loop indexes the blocks. A failed assertion leaves only this
    // helper, and the calling test goes on with its next case.
    ASSERT_EQ(area.m_textBlocks.size(), expected.size()) << what;
    for (u32 i = 0; i < expected.size(); ++i)
    {
        const FontTextArea::FontTextBlock& block = area.m_textBlocks[i];
        const ExpectedBlock& e = expected[i];
        EXPECT_EQ(block.m_type, e.type) << what << " block " << i;
        EXPECT_STREQ(block.m_text.cStr(), e.text) << what << " block " << i;
        EXPECT_EQ((block.m_flags & FontTextArea::BlockFlag_Breakable) != 0, e.breakable) << what << " block " << i;
        EXPECT_EQ(argb(block.m_color), e.color) << what << " block " << i;
        EXPECT_FLOAT_EQ(block.m_size, e.size) << what << " block " << i;
    }
}

constexpr auto W = FontTextArea::TEXT_BLOCK_WORD;
constexpr auto A = FontTextArea::TEXT_BLOCK_ACTOR;


TEST(FontTextArea, DefaultsOfANewArea)
{
    // In the area and in the displayed character count -1 means no limit. A new area has no work
    // pending: all four flags start lowered, and a setter has to raise one before Update has
    // anything to redo.
    const FontTextArea area;
    EXPECT_EQ(area.m_area.m_x, -1.0f);
    EXPECT_EQ(area.m_area.m_y, -1.0f);
    EXPECT_EQ(area.m_linesMaxCount, 20u);
    EXPECT_EQ(area.m_displayedCharCount, -1);
    EXPECT_TRUE(area.m_isVisible);
    EXPECT_TRUE(area.m_isActive);
    EXPECT_EQ(area.m_BlendMode, GFX_BLEND_ALPHA);
    EXPECT_EQ(area.m_scrollType, TEXT_AUTOSCROLL_NONE);
    EXPECT_EQ(area.m_viewMask, 0xFFFFFFFFu);
    EXPECT_EQ(argb(area.m_color), 0xFFFFFFFFu);
    EXPECT_EQ(argb(area.m_shadowColor), 0xFF000000u);
    EXPECT_FALSE(area.m_needParsing || area.m_needUpdate || area.m_needAlign || area.m_needTransform);
}

TEST(FontTextArea, SettersRaiseTheirOwnFlagOnlyOnAChange)
{
    // The first four values double as indices into the vector that flags builds, so both must keep
    // the same order. None is 4, one past the end, and has to be tested before it is used as an
    // index.
    enum Flag { Parsing, UpdateF, Align, Transform, None };
    struct Case
    {
        const char* name;
        std::function<void(FontTextArea&)> set;
        Flag flag;
    };
    // The scene and actor pointers are invented addresses that serve only as values different from
    // null. They must not be followed, which is one reason why this test never calls Update. The
    // plain setText case passes an empty text, so it is the plain setting alone that asks for a
    // new parse.
    const Case cases[] = {
        {"setText", [](FontTextArea& a) { a.setText("Hello"); }, Parsing},
        {"setText plain", [](FontTextArea& a) { a.setText("", true); }, Parsing},
        {"setSize", [](FontTextArea& a) { a.setSize(12.0f); }, Parsing},
        {"setArea", [](FontTextArea& a) { a.setArea(Vec2d(100.0f, -1.0f)); }, Parsing},
        {"setHAlignment", [](FontTextArea& a) { a.setHAlignment(FONT_ALIGN_RIGHT); }, UpdateF},
        {"setVAlignment", [](FontTextArea& a) { a.setVAlignment(FONT_ALIGN_BOTTOM); }, UpdateF},
        {"setAnchor", [](FontTextArea& a) { a.setAnchor(AREA_ANCHOR_BOTTOM_RIGHT); }, UpdateF},
        {"setScene", [](FontTextArea& a) { a.setScene(reinterpret_cast<Scene*>(0x10)); }, UpdateF},
        {"setParent", [](FontTextArea& a) { a.setParent(reinterpret_cast<Actor*>(0x10)); }, UpdateF},
        {"setLinesMaxCount", [](FontTextArea& a) { a.setLinesMaxCount(3); }, UpdateF},
        {"setUseLinesMaxCount", [](FontTextArea& a) { a.setUseLinesMaxCount(true); }, UpdateF},
        {"setAddDots", [](FontTextArea& a) { a.setAddDots(true); }, UpdateF},
        {"setSizeMin", [](FontTextArea& a) { a.setSizeMin(4.0f); }, UpdateF},
        {"setSizeMinReached", [](FontTextArea& a) { a.setSizeMinReached(true); }, UpdateF},
        {"setAdapteSize", [](FontTextArea& a) { a.setAdapteSize(true); }, UpdateF},
        {"setLineSpacing", [](FontTextArea& a) { a.setLineSpacing(2.0f); }, UpdateF},
        {"setMaxWidth", [](FontTextArea& a) { a.setMaxWidth(50.0f); }, Align},
        {"setLocalScale", [](FontTextArea& a) { a.setLocalScale(Vec2d(2.0f, 2.0f)); }, Transform},
        {"setLocalAngle", [](FontTextArea& a) { a.setLocalAngle(0.5f); }, Transform},
        {"setPosition 3D", [](FontTextArea& a) { a.setPosition(Vec3d(1.0f, 2.0f, 3.0f)); }, Transform},
        {"setPosition 2D", [](FontTextArea& a) { a.setPosition(Vec2d(1.0f, 2.0f)); }, Transform},
        {"setColor", [](FontTextArea& a) { a.setColor(Color::red()); }, None},
        {"setProgressiveColor", [](FontTextArea& a) { a.setProgressiveColor(Color::red()); }, None},
        {"setShadowOffset", [](FontTextArea& a) { a.setShadowOffset(Vec2d(1.0f, 1.0f)); }, None},
        {"setShadowColor", [](FontTextArea& a) { a.setShadowColor(Color::red()); }, None},
        {"setIs2D", [](FontTextArea& a) { a.setIs2D(true); }, None},
        {"setIsPassword", [](FontTextArea& a) { a.setIsPassword(true); }, None},
        {"insertTextValue", [](FontTextArea& a) { a.insertTextValue("n", 7); }, None},
    };
    const auto flags = [](const FontTextArea& a) {
        return std::vector<bool>{a.m_needParsing, a.m_needUpdate, a.m_needAlign, a.m_needTransform};
    };
    const auto lower = [](FontTextArea& a) {
        a.m_needParsing = a.m_needUpdate = a.m_needAlign = a.m_needTransform = false;
    };
    for (const Case& c : cases)
    {
        // Every case gets a new area, so a flag raised by one setter cannot hide a missing flag in
        // another.
        FontTextArea area;
        c.set(area);
        std::vector<bool> expected(4, false);
        if (c.flag != None)
            expected[c.flag] = true;
        EXPECT_EQ(flags(area), expected) << c.name;
        // With the flags lowered, the same setter runs again with the same value. A setter that
        // raised its flag without comparing would make an area lay itself out each time its owner
        // repeats a setting.
        lower(area);
        c.set(area);
        EXPECT_EQ(flags(area), std::vector<bool>(4, false)) << c.name << " again";
    }
}

TEST(FontTextArea, InsertTextValueFillsTheTextInPlace)
{
    // The first Update lowers the parse flag, so the check at the end shows that filling in a
    // value does not raise it again. The number and the string each replace their own variable in
    // the stored text.
    FontTextArea area = makeArea("Score [var:n] / [var:who]");
    area.Update(0.0f);
    area.insertTextValue("n", 42);
    area.insertTextValue("who", String8("Ana"));
    EXPECT_STREQ(area.getText().cStr(), "Score 42 / Ana");
    EXPECT_FALSE(area.m_needParsing);
}

TEST(FontTextArea, ParserTable)
{
    struct Case
    {
        const char* text;
        bool password;
        std::vector<ExpectedBlock> blocks;
    };
    // A word keeps the space after it, and a space before closing punctuation does not split, so
    // "Go !" is one block. [S:20] sets a size, while [s:2] multiplies: 10 becomes 20. An empty
    // value returns to the default, and a malformed colour such as 80zz keeps the current one.
    // Unknown or unclosed tags stay as text, as does a sprite tag without an index. A password
    // shows one star per character, not per byte, and counts the space: "abc " gives four.
    const Case cases[] = {
        {"Hello world", false, {{W, "Hello ", true, 0, 10}, {W, "world", true, 0, 10}}},
        {"Go !", false, {{W, "Go !", true, 0, 10}}},
        {"Why ? Yes : no ; ok", false, {{W, "Why ? ", true, 0, 10}, {W, "Yes : ", true, 0, 10}, {W, "no ; ", true, 0, 10}, {W, "ok", true, 0, 10}}},
        {"a\nb", false, {{W, "a\n", true, 0, 10}, {W, "b", true, 0, 10}}},
        // A word glued to a tag cannot break there; the colour carries on.
        {"Hi[C:FFFF0000]there you",
         false,
         {{W, "Hi", false, 0, 10}, {W, "there ", true, 0xFFFF0000, 10}, {W, "you", true, 0xFFFF0000, 10}}},
        {"[C:FF00FF00]a [C:]b", false, {{W, "a ", true, 0xFF00FF00, 10}, {W, "b", true, 0, 10}}},
        {"[C:FF00FF00]a [C:80zz]b", false, {{W, "a ", true, 0xFF00FF00, 10}, {W, "b", true, 0xFF00FF00, 10}}},
        {"[s:2]a b[S:]c", false, {{W, "a ", true, 0, 20}, {W, "b", false, 0, 20}, {W, "c", true, 0, 10}}},
        {"[S:7.5]a", false, {{W, "a", true, 0, 7.5f}}},
        // Two style tags in a row: an empty block between them.
        {"[C:FF0000FF][S:20]x", false, {{W, "", false, 0xFF0000FF, 10}, {W, "x", true, 0xFF0000FF, 20}}},
        {"[sprite:menu/icons.act]x", false, {{W, "[sprite:menu/icons.act]x", true, 0, 10}}},
        {"[C:FF0000FF x", false, {{W, "[C:FF0000FF ", true, 0, 10}, {W, "x", true, 0, 10}}},
        {"[ruby:kan]x", false, {{W, "[ruby:kan]x", true, 0, 10}}},
        {"[key:name]x", false, {{W, "[key:name]x", true, 0, 10}}},
        {"x[", false, {{W, "x", false, 0, 10}, {W, "[", true, 0, 10}}},
        {"[actor:world/bird.act]Bob", false, {{A, "", true, 0, 10}, {W, "Bob", true, 0, 10}}},
        {"[sprite:menu/icons.act,3]", false, {{A, "", true, 0, 10}}},
        {"[icon:nosuchicon] ok", false, {{A, "", true, 0, 10}, {W, " ", true, 0, 10}, {W, "ok", true, 0, 10}}},
        {"abc def", true, {{W, "****", true, 0, 10}, {W, "***", true, 0, 10}}},
        {"a\xC3\xA9z", true, {{W, "***", true, 0, 10}}},
        {"", false, {}},
    };
    for (const Case& c : cases)
    {
        // The password setting raises no flag, so it has to be set before the first Update, which
        // is the one that parses.
        FontTextArea area = makeArea(c.text);
        area.setIsPassword(c.password);
        area.Update(0.0f);
        expectBlocks(area, c.blocks, c.text);
    }
}

TEST(FontTextArea, TagDetailsOfTheParser)
{
    // Four blocks come out: the sprite, "a ", "b " and the actor. The marker tags make no block;
    // they mark the words after them, and the empty [m:] returns the marker to -1.
    FontTextArea area = makeArea("[sprite:menu/icons.act,3][m:4]a [m:]b [actor:x.act]");
    area.Update(0.0f);
    ASSERT_EQ(area.m_textBlocks.size(), 4u);
    EXPECT_EQ(area.m_textBlocks[0].m_spriteIndex, 3u);
    EXPECT_EQ(area.m_textBlocks[0].m_actorIndex, u32(-1)) << "nothing spawned yet: an actor block without actor";
    EXPECT_EQ(area.m_textBlocks[1].m_marker, 4);
    EXPECT_EQ(area.m_textBlocks[2].m_marker, -1);
    EXPECT_EQ(area.m_textBlocks[3].m_type, A);
    EXPECT_TRUE(area.m_textBlocks[1].m_isEOL == 0);
    // The line feed belongs to the word before it, so the text gives one block that ends its line
    // and no empty block after it.
    FontTextArea lf = makeArea("a\n");
    lf.Update(0.0f);
    ASSERT_EQ(lf.m_textBlocks.size(), 1u);
    EXPECT_TRUE(lf.m_textBlocks[0].m_isEOL != 0);
    // A relative size follows the font's own size when the area gives none.
    FontTextArea own = makeArea("[s:2]a", -1.0f);
    // The area's size is -1 here, so the factor 2 applies to the font's own size of 10 and gives
    // 20.
    own.Update(0.0f);
    ASSERT_EQ(own.m_textBlocks.size(), 1u);
    EXPECT_FLOAT_EQ(own.m_textBlocks[0].m_size, 20.0f);
}

TEST(FontTextArea, PlainTextShowsMarkupAsTyped)
{
    struct Case
    {
        const char* text;
        std::vector<ExpectedBlock> blocks;
    };
    // Plain text still breaks at spaces, so "[S:40]ex " is a word like any other. The tags change
    // neither size nor colour, and the expected values stay at 10 and 0.
    const Case cases[] = {
        {"[C:FF0000FF]Bob", {{W, "[C:FF0000FF]Bob", true, 0, 10}}},
        {"[actor:world/bird.act]Bob", {{W, "[actor:world/bird.act]Bob", true, 0, 10}}},
        {"Al [S:40]ex [icon:a]", {{W, "Al ", true, 0, 10}, {W, "[S:40]ex ", true, 0, 10}, {W, "[icon:a]", true, 0, 10}}},
    };
    for (const Case& c : cases)
    {
        FontTextArea area = makeArea(c.text, 10.0f, -1.0f, true);
        area.Update(0.0f);
        expectBlocks(area, c.blocks, c.text);
        for (const auto& block : area.m_textBlocks)
            EXPECT_EQ(block.m_type, W) << c.text << ": nothing spawns from plain text";
        // No style differs between the words, so all of them join into one run that holds the text
        // exactly as typed.
        ASSERT_EQ(area.getFontTextCount(), 1u) << c.text;
        EXPECT_STREQ(area.getFontTextAt(0)->m_text.cStr(), c.text);
    }
    // The same text as markup, then as plain text again: a new parse each time.
    FontTextArea area = makeArea("[C:FF0000FF]Bob");
    area.Update(0.0f);
    EXPECT_STREQ(area.getFontTextAt(0)->m_text.cStr(), "Bob");
    // The string is the same as before and only the plain setting differs. A setter that compared
    // the string alone would skip the parse and leave "Bob" on screen.
    area.setText("[C:FF0000FF]Bob", true);
    EXPECT_TRUE(area.m_needParsing);
    area.Update(0.0f);
    EXPECT_STREQ(area.getFontTextAt(0)->m_text.cStr(), "[C:FF0000FF]Bob");
}

TEST(FontTextArea, LinesTable)
{
    struct Case
    {
        const char* text;
        f32 width;
        std::vector<s32> lineOfBlock;
    };
    // In the last case "aa " and "bb" take 50 of the 55 units and would fit, but "cc" brings the
    // line to 70. No break is allowed between "bb" and "cc", so both move down together. The two
    // widths near 70 pin the tolerance: an overshoot of 0.5 is kept on the line and one of 1.5
    // wraps.
    const Case cases[] = {
        {"aaaa bbbb cccc dddd", -1.0f, {0, 0, 0, 0}},
        {"aaaa bbbb\ncccc", -1.0f, {0, 0, 1}},
        // A word wider than the area stays alone, never after an empty line.
        {"abcdefgh ij", 30.0f, {0, 1}},
        {"ab abcdefgh", 30.0f, {0, 1}},
        // "abc " (40) and "def" (30) overshoot 69.5 by 0.5: they stay.
        {"abc def", 69.5f, {0, 0}},
        {"abc def", 68.5f, {0, 1}},
        // A word glued to a tag wraps with what follows the tag.
        {"aa bb[C:FF0000FF]cc", 55.0f, {0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        FontTextArea area = makeArea(c.text, 10.0f, c.width);
        area.Update(0.0f);
        ASSERT_EQ(area.m_textBlocks.size(), c.lineOfBlock.size()) << c.text;
        for (u32 i = 0; i < c.lineOfBlock.size(); ++i)
            EXPECT_EQ(area.m_textBlocks[i].m_line, c.lineOfBlock[i]) << c.text << " block " << i;
        // Lines count from 0, so the line of the last block plus one is the number of lines. Each
        // line must also have its own bounds entry.
        EXPECT_EQ(area.m_linesCount, c.lineOfBlock.back() + 1) << c.text;
        EXPECT_EQ(area.m_linesBounds.size(), u32(area.m_linesCount)) << c.text;
    }
}

TEST(FontTextArea, LineRangesSizeModesAndScrolling)
{
    // The widest line is the second: "bb " is 30 wide at size 10 and "cc" is 40 at size 20, and
    // the line feed adds nothing, so the text is 70 wide. The line spacing of 2 is added to the
    // height of every line.
    FontTextArea area = makeArea("a\nbb [S:20]cc\n[S:]ddd", 10.0f);
    area.setLineSpacing(2.0f);
    area.Update(0.0f);
    ASSERT_EQ(area.m_linesCount, 3);
    // Heights: 12, 22 (the 20-high word), 12.
    EXPECT_FLOAT_EQ(area.getTextHeight(0, -1), 46.0f);
    EXPECT_FLOAT_EQ(area.getTextHeight(1, 1), 22.0f);
    EXPECT_FLOAT_EQ(area.getTextHeight(1, 10), 34.0f);
    EXPECT_FLOAT_EQ(area.getTextWidth(0, -1), 70.0f);
    EXPECT_FLOAT_EQ(area.getTextWidth(2, 1), 30.0f);
    // With two lines allowed, the height covers 12 + 22 = 34, and asking for the third line gives
    // a width of 0 instead of its 30.
    area.setLinesMaxCount(2);
    area.setUseLinesMaxCount(true);
    area.Update(0.0f);
    EXPECT_FLOAT_EQ(area.getTextHeight(0, -1), 34.0f);
    EXPECT_FLOAT_EQ(area.getTextWidth(2, 1), 0.0f);
    // The area's height is still unbounded, so nothing scrolls, which a start line of -1 records.
    // The height of 20 set next is less than the text needs.
    EXPECT_EQ(area.m_scrollStartLine, -1);
    area.setArea(Vec2d(-1.0f, 20.0f));
    area.Update(0.0f);
    EXPECT_EQ(area.m_scrollStartLine, 0) << "taller than the area: vertical scrolling";

    // While the owner adapts the size, only line feeds break.
    FontTextArea adapting = makeArea("aaa bbb ccc", 10.0f, 40.0f);
    adapting.setAdapteSize(true);
    adapting.Update(0.0f);
    EXPECT_EQ(adapting.m_linesCount, 1);
    // Once the smallest size is reached, shrinking can no longer help, so words wrap at the width
    // again. "aaa " fills the 40 units on its own, and the three words take three lines.
    adapting.setSizeMinReached(true);
    adapting.Update(0.0f);
    EXPECT_EQ(adapting.m_linesCount, 3);
}

TEST(FontTextArea, AlignmentTable)
{
    struct Case
    {
        FONT_ALIGNMENT h;
        FONT_ALIGNMENT v;
        bool is2D;
        f32 x;
        f32 y;
    };
    // A 100-wide line in a 300 x 50 area; the line is 10 high.
    const Case cases[] = {
        {FONT_ALIGN_LEFT, FONT_ALIGN_TOP, true, 0.0f, 10.0f},
        {FONT_ALIGN_CENTER, FONT_ALIGN_TOP, true, 100.0f, 10.0f},
        {FONT_ALIGN_RIGHT, FONT_ALIGN_TOP, true, 200.0f, 10.0f},
        {FONT_ALIGN_JUSTIFY, FONT_ALIGN_TOP, true, 0.0f, 10.0f},
        {FONT_ALIGN_LEFT, FONT_ALIGN_MIDDLE, true, 0.0f, 30.0f},
        {FONT_ALIGN_LEFT, FONT_ALIGN_BOTTOM, true, 0.0f, 50.0f},
        {FONT_ALIGN_LEFT, FONT_ALIGN_TOP, false, 0.0f, -10.0f},
        {FONT_ALIGN_LEFT, FONT_ALIGN_BOTTOM, false, 0.0f, -50.0f},
    };
    for (const Case& c : cases)
    {
        FontTextArea area = makeArea("abcdefghij");
        area.setArea(Vec2d(300.0f, 50.0f));
        area.setHAlignment(c.h);
        area.setVAlignment(c.v);
        area.setIs2D(c.is2D);
        area.Update(0.0f);
        ASSERT_EQ(area.m_textBlocks.size(), 1u);
        EXPECT_FLOAT_EQ(area.m_textBlocks[0].m_position.m_x, c.x) << c.h << "/" << c.v << " 2D " << c.is2D;
        EXPECT_FLOAT_EQ(area.m_textBlocks[0].m_position.m_y, c.y) << c.h << "/" << c.v << " 2D " << c.is2D;
    }
    // Words after the first follow the pen; each line restarts it.
    FontTextArea area = makeArea("ab cd\nef", 10.0f, 300.0f);
    // The first line is 50 wide and starts at 250; "ab " takes 30, so "cd" stands at 280. The
    // second line is only 20 wide and also starts at 280, worked out from its own width.
    area.setIs2D(true);
    area.setHAlignment(FONT_ALIGN_RIGHT);
    area.Update(0.0f);
    ASSERT_EQ(area.m_textBlocks.size(), 3u);
    EXPECT_FLOAT_EQ(area.m_textBlocks[0].m_position.m_x, 250.0f);
    EXPECT_FLOAT_EQ(area.m_textBlocks[1].m_position.m_x, 280.0f);
    EXPECT_FLOAT_EQ(area.m_textBlocks[2].m_position.m_x, 280.0f);
    EXPECT_FLOAT_EQ(area.m_textBlocks[2].m_position.m_y, 20.0f);
}

TEST(FontTextArea, RunsTable)
{
    struct Case
    {
        const char* text;
        f32 width;
        s32 displayed;
        u32 maxLines;
        std::vector<const char*> runs;
    };
    // Neighbouring words join into one run until the colour, size, marker or line changes. With
    // dots, the end of the last shown line gives up three characters: "Zurück" becomes "Zur...",
    // and the shorter "Zu" is replaced whole. Lines past the maximum still have their runs in the
    // list. Some literals are split after a hex escape because a following e or c would be read as
    // another hex digit.
    const Case cases[] = {
        {"one two three", -1.0f, -1, 0, {"one two three"}},
        {"one [C:FFFF0000]two", -1.0f, -1, 0, {"one ", "two"}},
        // A marker always starts a run; the words after it may join that run.
        {"one [m:1]two three", -1.0f, -1, 0, {"one ", "two three"}},
        {"one [S:12]two", -1.0f, -1, 0, {"one ", "two"}},
        {"one two", 40.0f, -1, 0, {"one ", "two"}},
        // Typewriter: three characters of the first word, nothing of the second.
        {"abcde fgh", -1.0f, 3, 0, {"abc"}},
        {"abcde fgh", -1.0f, 7, 0, {"abcde f"}},
        {"ab\xC3\xA9 fgh", -1.0f, 3, 0, {"ab\xC3\xA9"}},
        // Two lines shown, a dot cut at the end of the second, whole
        // characters only.
        {"Eins Gr\xC3\xBC\xC3\x9F" "e Drei Vier", 60.0f, -1, 2, {"Eins ", "Gr\xC3\xBC...", "Drei ", "Vier"}},
        {"Eins\nZur\xC3\xBC" "ck[C:FFFF0000]\nDrei\nVier", -1.0f, -1, 2, {"Eins\n", "Zur...", "\n", "Drei\n", "Vier"}},
        {"Eins\nZu[C:FFFF0000]\nDrei", -1.0f, -1, 2, {"Eins\n", "...", "\n", "Drei"}},
    };
    for (const Case& c : cases)
    {
        FontTextArea area = makeArea(c.text, 10.0f, c.width);
        // The limit counts characters across all words, spaces included. With 7, "abcde " uses six
        // and "fgh" shows its first letter. An accented letter of two bytes counts once.
        area.setDisplayedCharCount(c.displayed);
        if (c.maxLines)
        {
            area.setLinesMaxCount(c.maxLines);
            area.setUseLinesMaxCount(true);
            area.setAddDots(true);
        }
        area.Update(0.0f);
        ASSERT_EQ(area.getFontTextCount(), c.runs.size()) << c.text;
        for (u32 i = 0; i < c.runs.size(); ++i)
            EXPECT_STREQ(area.getFontTextAt(i)->m_text.cStr(), c.runs[i]) << c.text << " run " << i;
    }
    // A block that shows nothing gets the run index -1 and no run is made for it, so asking for a
    // second run must give null rather than an empty text.
    FontTextArea typed = makeArea("abcde fgh");
    typed.setDisplayedCharCount(3);
    typed.Update(0.0f);
    EXPECT_EQ(typed.m_textBlocks[1].m_index, -1) << "a word with no character left is not drawn";
    EXPECT_EQ(typed.getFontTextAt(1), nullptr);
}

TEST(FontTextArea, EachAnchorPutsItsPointAtThePosition)
{
    struct Case
    {
        TEXT_AREA_ANCHOR anchor;
        f32 fx; // the point's place across the area, 0 left to 1 right
        f32 fy; // and down it, 0 top to 1 bottom
    };
    // The anchor names the point of the area that lands on the position. With
    // AREA_ANCHOR_MIDDLE_CENTER the 300-wide box runs from 850 to 1150 around x 1000.
    // AREA_ANCHOR_NONE behaves as the top left.
    const Case cases[] = {
        {AREA_ANCHOR_TOP_LEFT, 0.0f, 0.0f},      {AREA_ANCHOR_MIDDLE_CENTER, 0.5f, 0.5f},
        {AREA_ANCHOR_MIDDLE_LEFT, 0.0f, 0.5f},   {AREA_ANCHOR_MIDDLE_RIGHT, 1.0f, 0.5f},
        {AREA_ANCHOR_TOP_CENTER, 0.5f, 0.0f},    {AREA_ANCHOR_TOP_RIGHT, 1.0f, 0.0f},
        {AREA_ANCHOR_BOTTOM_CENTER, 0.5f, 1.0f}, {AREA_ANCHOR_BOTTOM_LEFT, 0.0f, 1.0f},
        {AREA_ANCHOR_BOTTOM_RIGHT, 1.0f, 1.0f},  {AREA_ANCHOR_NONE, 0.0f, 0.0f},
    };
    for (bool is2D : {true, false})
        for (const Case& c : cases)
        {
            FontTextArea area = makeArea("abc");
            area.setArea(Vec2d(300.0f, 100.0f));
            area.setIs2D(is2D);
            area.setAnchor(c.anchor);
            area.setPosition(Vec3d(1000.0f, 500.0f, 2.0f));
            area.Update(0.0f);
            // This box includes the position and the anchor, unlike the local box tested further
            // down. Its size must be the area's own, 300 by 100, even though the text is only 30
            // wide.
            const AABB box = area.getAABB();
            EXPECT_FLOAT_EQ(box.getMax().m_x - box.getMin().m_x, 300.0f);
            EXPECT_FLOAT_EQ(box.getMax().m_y - box.getMin().m_y, 100.0f);
            // Outside 2D y grows upwards: the top is the box's largest y.
            const f32 x = box.getMin().m_x + c.fx * 300.0f;
            const f32 y = is2D ? box.getMin().m_y + c.fy * 100.0f : box.getMax().m_y - c.fy * 100.0f;
            EXPECT_FLOAT_EQ(x, 1000.0f) << "anchor " << c.anchor << " 2D " << is2D;
            EXPECT_FLOAT_EQ(y, 500.0f) << "anchor " << c.anchor << " 2D " << is2D;
        }
}

TEST(FontTextArea, RunsArePlacedThroughTheAreaTransform)
{
    FontTextArea area = makeArea("ab cd\nef");
    // The x scale is 2 and the y scale is 3, so a mix-up of the axes would show. The first run
    // lands at y = 50 + 10 x 3 = 80 and the second at 50 + 20 x 3 = 110.
    area.setIs2D(true);
    area.setPosition(Vec3d(100.0f, 50.0f, 0.5f));
    area.setLocalScale(Vec2d(2.0f, 3.0f));
    area.Update(0.0f);
    ASSERT_EQ(area.getFontTextCount(), 2u);
    // Block positions (0, 10) and (0, 20), scaled about the pivot (0, 0).
    EXPECT_FLOAT_EQ(area.getFontTextAt(0)->m_position.m_x, 100.0f);
    EXPECT_FLOAT_EQ(area.getFontTextAt(0)->m_position.m_y, 80.0f);
    EXPECT_FLOAT_EQ(area.getFontTextAt(1)->m_position.m_y, 110.0f);
    EXPECT_FLOAT_EQ(area.getFontTextAt(0)->m_localScale.m_x, 2.0f);
    EXPECT_FLOAT_EQ(area.getFontTextAt(0)->m_localScale.m_y, 3.0f);
    const f32 updated = area.getUpdateDate();
    EXPECT_TRUE(area.getIsUpdated());

    // Only the transform moves: the runs stay, their place changes.
    area.setPosition(Vec2d(0.0f, 0.0f));
    EXPECT_TRUE(area.getIsUpdated());
    area.Update(0.0f);
    EXPECT_FLOAT_EQ(area.getFontTextAt(0)->m_position.m_x, 0.0f);
    // The position set just before has two components, and it must leave the depth of 0.5 from the
    // earlier call alone.
    EXPECT_FLOAT_EQ(area.getFontTextAt(0)->m_position.m_z, 0.5f);
    // The date may be equal, since the clock need not have moved between the two updates; it must
    // not go back.
    EXPECT_GE(area.getUpdateDate(), updated);

    // A quarter turn about the pivot: in 2D (y down) x goes to -y.
    FontTextArea turned = makeArea("ab");
    // Unturned, the run would stand at (0, 10). A quarter turn about the pivot carries it to (10,
    // 0); the tolerance covers the rounding of the angle.
    turned.setIs2D(true);
    turned.setLocalAngle(1.5707963f);
    turned.Update(0.0f);
    ASSERT_EQ(turned.getFontTextCount(), 1u);
    EXPECT_NEAR(turned.getFontTextAt(0)->m_position.m_x, 10.0f, 1e-4f);
    EXPECT_NEAR(turned.getFontTextAt(0)->m_position.m_y, 0.0f, 1e-4f);

    // The local box leaves out the transform and is in screen units in 2D.
    FontTextArea boxed = makeArea("ab");
    boxed.setArea(Vec2d(300.0f, 60.0f));
    boxed.setIs2D(true);
    boxed.setPosition(Vec3d(1000.0f, 1000.0f, 0.0f));
    // Asked for without any Update, so the local box has to come from the area's size alone. The
    // position of 1000 must not show in it: the right edge is at 190 and the lower one at 38.
    const AABB local = boxed.getLocalAABB();
    EXPECT_NEAR(local.getMax().m_x, 300.0f * 19.0f / 30.0f, 1e-3f);
    EXPECT_NEAR(local.getMax().m_y, 60.0f * 19.0f / 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(local.getMin().m_x, 0.0f);
    boxed.setIs2D(false);
    // Outside 2D the area hangs below its origin, so y runs from -60 to 0, and the size is used
    // without conversion.
    EXPECT_FLOAT_EQ(boxed.getLocalAABB().getMin().m_y, -60.0f);
    EXPECT_FLOAT_EQ(boxed.getLocalAABB().getMax().m_x, 300.0f);
}

TEST(FontTextArea, ActorBlocksTakeTheirActorsBoxAndFollowTheTextSize)
{
    struct Case
    {
        bool is2D;
        f32 base;
        Vec2d bound;
        Vec2d offset;
        f32 scale;
    };
    // The actor's box is (-2, -3) to (6, 5); the area draws at size 10.
    const Case cases[] = {
        {true, 0.0f, Vec2d(8.0f, 8.0f), Vec2d(2.0f, -5.0f), 1.0f},
        {false, 0.0f, Vec2d(8.0f, 8.0f), Vec2d(2.0f, 3.0f), 1.0f},
        {true, 20.0f, Vec2d(4.0f, 4.0f), Vec2d(1.0f, -2.5f), 0.5f},
        {false, 5.0f, Vec2d(16.0f, 16.0f), Vec2d(4.0f, 6.0f), 2.0f},
    };
    for (const Case& c : cases)
    {
        // The actor record and its block are put in by hand, so no actor has to be spawned. Update
        // is not called, as a parse would build the blocks anew from the empty text.
        FontTextArea area = makeArea("");
        area.setIs2D(c.is2D);
        FontTextArea::BlockActorData data;
        data.m_aabb = AABB(Vec2d(-2.0f, -3.0f), Vec2d(6.0f, 5.0f));
        data.m_fontSizeBase = c.base;
        area.m_spawnedActors.push_back(data);
        FontTextArea::FontTextBlock block;
        block.m_type = FontTextArea::TEXT_BLOCK_ACTOR;
        // An index into m_spawnedActors, here the record pushed just above.
        block.m_actorIndex = 0;
        block.m_size = 10.0f;
        area.m_textBlocks.push_back(block);
        // The two layout steps are run directly, in this order, and the results are read from the
        // block afterwards.
        area.computeBlockSize();
        area.computeBlockActor();
        const FontTextArea::FontTextBlock& out = area.m_textBlocks[0];
        EXPECT_FLOAT_EQ(out.m_bound.m_x, c.bound.m_x) << c.is2D << " base " << c.base;
        EXPECT_FLOAT_EQ(out.m_bound.m_y, c.bound.m_y) << c.is2D << " base " << c.base;
        EXPECT_FLOAT_EQ(out.m_offset.m_x, c.offset.m_x) << c.is2D << " base " << c.base;
        EXPECT_FLOAT_EQ(out.m_offset.m_y, c.offset.m_y) << c.is2D << " base " << c.base;
        EXPECT_FLOAT_EQ(out.m_scale.m_x, c.scale) << c.is2D << " base " << c.base;
    }
}

TEST(FontTextArea, ACopyStartsWithoutBlocksAndParsesAgain)
{
    FontTextArea area = makeArea("one [C:FFFF0000]two");
    area.Update(0.0f);
    ASSERT_EQ(area.getFontTextCount(), 2u);
    // Added after the update to give the copy something it must leave behind. Links from runs into
    // this list would otherwise point into the original area.
    area.m_dynamicFontEffects.emplace_back();
    const FontTextArea copy(area);
    EXPECT_TRUE(copy.m_textBlocks.empty());
    EXPECT_EQ(copy.getFontTextCount(), 0u);
    EXPECT_TRUE(copy.m_dynamicFontEffects.empty());
    // The copy takes the text but not what was built from it, so it has to ask for a parse;
    // without the flag it would stay empty.
    EXPECT_TRUE(copy.m_needParsing);
    FontTextArea assigned;
    assigned = copy;
    // The assigned area is two copies away from the first one and rebuilds both runs from the text
    // alone.
    assigned.Update(0.0f);
    EXPECT_EQ(assigned.getFontTextCount(), 2u);
    EXPECT_STREQ(assigned.getFontTextAt(1)->m_text.cStr(), "two");
    // The original's runs are its own still.
    EXPECT_STREQ(area.getFontTextAt(1)->m_text.cStr(), "two");
}

// A scrolling area: a line of `chars` characters (10 units each) in a
// window of `maxWidth`, laid out once.
FontTextArea makeScroller(u32 chars, f32 maxWidth, TEXT_AUTOSCROLL_TYPE type, f32 speed)
{
    FontTextArea area = makeArea(std::string(chars, 'x').c_str());
    area.setMaxWidth(maxWidth);
    area.setScrollType(type);
    area.setAutoScrollXSpeed(speed);
    // A step of zero lays the text out and sets the starting offset without scrolling, so the
    // tests can check the state before any movement.
    area.Update(0.0f);
    return area;
}

TEST(FontTextArea, ScrollTable)
{
    struct Case
    {
        const char* what;
        u32 chars;
        TEXT_AUTOSCROLL_TYPE type;
        f32 dt;
        f32 extent;
        f32 offsetBefore;
        f32 offsetAfter;
    };
    // The extent is the text's width less the window's: 30 - 100 = -70 and 150 - 100 = 50. A text
    // that fits but scrolls anyway gets an extent of 1. An offset of -100 puts the text one window
    // width to the right, just out of sight. At speed 10 a step of 0.05 s moves it by 0.5.
    const Case cases[] = {
        {"a fitting looping text does not scroll", 3, TEXT_AUTOSCROLL_LOOPING, 0.05f, -70.0f, 0.0f, 0.0f},
        {"looping-always scrolls anyway, entering from the right", 3, TEXT_AUTOSCROLL_LOOPING_ALWAYS, 0.05f, 1.0f,
         -100.0f, -99.5f},
        {"a long looping text enters from the right", 15, TEXT_AUTOSCROLL_LOOPING, 0.05f, 50.0f, -100.0f, -99.5f},
        {"a 0.5 s frame moves by 0.1 s at most", 3, TEXT_AUTOSCROLL_LOOPING_ALWAYS, 0.5f, 1.0f, -100.0f, -99.0f},
        {"no type: the offset stays", 15, TEXT_AUTOSCROLL_NONE, 0.05f, 50.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        FontTextArea area = makeScroller(c.chars, 100.0f, c.type, 10.0f);
        EXPECT_FLOAT_EQ(area.m_scrollXSize, c.extent) << c.what;
        EXPECT_FLOAT_EQ(area.m_scrollXOffset, c.offsetBefore) << c.what;
        area.Update(c.dt);
        EXPECT_FLOAT_EQ(area.m_scrollXOffset, c.offsetAfter) << c.what;
    }
}

TEST(FontTextArea, RoundTripWaitsAtEachEndThenTurns)
{
    // Extent 50 at speed 10 with a 2 s wait, in exact 1/16 s frames.
    FontTextArea area = makeScroller(15, 100.0f, TEXT_AUTOSCROLL_ROUND_TRIP, 10.0f);
    area.setAutoScrollXWaitTime(2.0f);
    // A sixteenth of a second has an exact binary form, and so has the move of 0.625 per frame.
    // The sums carry no rounding error, and the turn falls on an exact frame.
    const f32 dt = 0.0625f;
    // The end is reached in frame 80, since 50 / 0.625 = 80, which is 5 s. The wait of 2 s takes
    // 32 more frames, so frame 112 is the one that reverses the speed.
    for (int frame = 1; frame <= 112; ++frame)
    {
        area.Update(dt);
        if (frame == 79)
        {
            EXPECT_FLOAT_EQ(area.m_scrollXOffset, 49.375f);
        }
        if (frame == 80)
        {
            EXPECT_FLOAT_EQ(area.m_scrollXOffset, 50.0f) << "the end at 5 s";
        }
        if (frame == 111)
        {
            EXPECT_FLOAT_EQ(area.m_scrollXSpeed, 10.0f) << "still waiting before 7 s";
        }
    }
    EXPECT_FLOAT_EQ(area.m_scrollXOffset, 50.0f);
    EXPECT_FLOAT_EQ(area.m_scrollXSpeed, -10.0f) << "back after the 2 s wait";
    // The frame that reverses the speed does not move the text; the first step back comes here and
    // gives 50 - 0.625 = 49.375.
    area.Update(dt);
    EXPECT_FLOAT_EQ(area.m_scrollXOffset, 49.375f);
    // Right-aligned text runs the other way.
    FontTextArea right = makeScroller(15, 100.0f, TEXT_AUTOSCROLL_ROUND_TRIP, 10.0f);
    right.setHAlignment(FONT_ALIGN_RIGHT);
    // Changing the alignment asks for a new layout. The zero step does that work first, so that
    // the next step shows one frame of movement and nothing else.
    right.Update(0.0f);
    right.Update(0.0625f);
    EXPECT_FLOAT_EQ(right.m_scrollXOffset, -0.625f);
}

TEST(FontTextArea, ScrollOnceStopsAtTheFirstWrap)
{
    // At speed 1000 a step of 0.1 s moves the text by 100. The offset goes from -100 to 0 and then
    // to 100, which is past the text's width of 30 and so causes the wrap.
    FontTextArea area = makeScroller(3, 100.0f, TEXT_AUTOSCROLL_LOOPING_ALWAYS, 1000.0f);
    area.setScrollOnce(true);
    area.Update(0.1f);
    EXPECT_FLOAT_EQ(area.m_scrollXOffset, 0.0f);
    EXPECT_EQ(area.getScrollType(), TEXT_AUTOSCROLL_LOOPING_ALWAYS);
    area.Update(0.1f);
    EXPECT_FLOAT_EQ(area.m_scrollXOffset, -100.0f) << "past the text's width: back to the right";
    // Scrolling once works by clearing the scroll type at the wrap. The text therefore rests at
    // the starting offset, and the last update leaves it there.
    EXPECT_EQ(area.getScrollType(), TEXT_AUTOSCROLL_NONE);
    area.Update(0.1f);
    EXPECT_FLOAT_EQ(area.m_scrollXOffset, -100.0f);
}

TEST(FontTextArea, VerticalScrollMovesTheFirstShownLine)
{
    // Five lines, each 10 high, in an area 20 high: two lines show at a time.
    FontTextArea area = makeArea("a\nb\nc\nd\ne");
    area.setArea(Vec2d(-1.0f, 20.0f));
    area.Update(0.0f);
    ASSERT_EQ(area.m_scrollStartLine, 0);
    EXPECT_EQ(area.m_scrollLineCount, 2);
    area.setScrollPx(15.0f);
    EXPECT_EQ(area.m_scrollStartLine, 1);
    EXPECT_FLOAT_EQ(area.m_scrollDelta, -5.0f);
    // From 15 pixels down, going back 20 would end at -5, so the whole move is refused rather than
    // cut to the top.
    area.setScrollPx(-20.0f);
    EXPECT_EQ(area.m_scrollStartLine, 1) << "would go above the top";
    area.setScrollPx(-10.0f);
    EXPECT_EQ(area.m_scrollStartLine, 0);
    EXPECT_FLOAT_EQ(area.m_scrollDrawOffset, -5.0f);

    FontTextArea fitting = makeArea("a\nb");
    fitting.Update(0.0f);
    // This area has no height limit, so there is nothing to scroll: the start line stays -1 and
    // both lines are shown.
    fitting.setScrollPx(15.0f);
    EXPECT_EQ(fitting.m_scrollStartLine, -1);
    EXPECT_EQ(fitting.m_scrollLineCount, 2);
}

// The presets of the effects a run draws through, in chain order.
std::vector<const FontEffect_Template*> chainOf(FontTextArea& area, u32 run)
{
    // Collects the addresses of the presets, so a test can tell two presets with equal values
    // apart. The run must exist, as its chain is read without a check.
    std::vector<const FontEffect_Template*> presets;
    for (const FontEffectChain* link = area.getFontTextAt(run)->m_effectChain; link; link = link->m_next)
        presets.push_back(link->m_fontEffect->m_params);
    return presets;
}

TEST(FontTextArea, MarkersChooseTheRunsOfDynamicEffects)
{
    // The areas keep pointers to these two presets. They are declared before every area that uses
    // them and so are destroyed after it.
    FontEffect_Template needs;
    FontEffect_Template shuns;
    using Chains = std::vector<std::vector<const FontEffect_Template*>>;
    struct Case
    {
        const char* text;
        u32 marker;
        Chains chains;
    };
    const Case cases[] = {
        {"aa [m:3]bb cc", 3, {{&shuns}, {&needs}}},
        // Marker 67 is bit 3 of the set, as marker 3.
        {"aa [m:67]bb cc", 3, {{&shuns}, {&needs}}},
        // Marker 35 has no bit: it never joins the set.
        {"aa [m:35]bb cc", 35, {{&shuns}, {&shuns}}},
        {"aa bb", 3, {{&shuns}}},
    };
    for (const Case& c : cases)
    {
        FontTextArea area = makeArea(c.text);
        // The second argument is a marker the run must carry and the third is one it must not
        // carry; 0xFFFF stands for no condition. The first effect therefore draws only marked runs
        // and the second only the others.
        area.addFontEffect(&needs, c.marker, 0xFFFF);
        area.addFontEffect(&shuns, 0xFFFF, c.marker);
        area.addFontEffect(nullptr, 0xFFFF, 0xFFFF);
        area.Update(0.0f);
        // Adding a null preset must leave no entry behind, so the count is two and not three. The
        // entry packs its two conditions into one word, the required marker in the upper half.
        ASSERT_EQ(area.m_dynamicFontEffects.size(), 2u) << c.text;
        EXPECT_EQ(area.m_dynamicFontEffects[0].m_user, (c.marker << 16) | 0xFFFFu) << c.text;
        ASSERT_EQ(area.getFontTextCount(), c.chains.size()) << c.text;
        for (u32 run = 0; run < c.chains.size(); ++run)
            EXPECT_EQ(chainOf(area, run), c.chains[run]) << c.text << " run " << run;
    }
    // An effect added later re-links the runs at the next update.
    FontTextArea area = makeArea("aa bb");
    area.Update(0.0f);
    EXPECT_TRUE(chainOf(area, 0).empty());
    // Adding to the list can move its entries in memory, so the chains of the existing runs must
    // not keep pointers into it. They stay empty until the next update links them again.
    area.addFontEffect(&needs, 0xFFFF, 0xFFFF);
    EXPECT_TRUE(chainOf(area, 0).empty()) << "no link into a moved effect list";
    area.Update(0.0f);
    EXPECT_EQ(chainOf(area, 0), std::vector<const FontEffect_Template*>{&needs});
}

TEST(FontTextArea, DrawSetsColoursClippingDepthAndTheTextDigest)
{
    FontTextArea area = makeArea("[C:FFFF0000]red plain");
    area.setPosition(Vec3d(0.0f, 0.0f, 3.0f));
    // The components are in the order alpha, red, green, blue, so this is green. The run keeps the
    // red of its tag, and the area's colour must not replace it.
    area.setColor(Color(1.0f, 0.0f, 1.0f, 0.0f));
    area.setAlpha(0.5f);
    area.Update(0.0f);
    ASSERT_EQ(area.getFontTextCount(), 1u);
    // The digest is shared by the whole program. It starts from a known state here, so that the
    // hash covers only what the draws below write.
    digest::reset();
    digest::enable(true);
    const vector<View*> views;
    area.Draw(views, ObjectRef());
    const FontText& run = *area.getFontTextAt(0);
    // The area's alpha reaches the text and its shadow alike, while the red component stays at
    // full strength.
    EXPECT_FLOAT_EQ(run.m_color.m_a, 0.5f);
    EXPECT_FLOAT_EQ(run.m_color.m_r, 1.0f);
    EXPECT_FLOAT_EQ(run.m_shadowColor.m_a, 0.5f);
    EXPECT_FLOAT_EQ(run.m_position.m_z, 3.0f) << "no owner: the area's own depth";
    EXPECT_FALSE(run.isClipping());
    const digest::StreamId text = digest::findStream("text");
    ASSERT_NE(text, digest::INVALID_STREAM);
    const u64 once = digest::streamHash(text);

    // The block colour (0,0,0,0) takes the area's; a scrolling line is
    // clipped to the area.
    FontTextArea scrolling = makeScroller(15, 100.0f, TEXT_AUTOSCROLL_LOOPING, 10.0f);
    scrolling.setColor(Color(1.0f, 0.0f, 1.0f, 0.0f));
    scrolling.Draw(views, ObjectRef());
    const FontText& line = *scrolling.getFontTextAt(0);
    EXPECT_FLOAT_EQ(line.m_color.m_g, 1.0f);
    EXPECT_TRUE(line.isClipping());
    EXPECT_FLOAT_EQ(line.m_clippingRect.getMax().m_x - line.m_clippingRect.getMin().m_x, 100.0f);
    // The scroll offset is -100 at the start, and drawing turns its sign: the line begins 100 to
    // the right, at the window's far edge, where the clipping hides it.
    EXPECT_FLOAT_EQ(line.m_offset.m_x, 100.0f);
    EXPECT_NE(digest::streamHash(text), once);

    // Hidden or inactive areas draw nothing.
    const u64 drawn = digest::streamHash(text);
    // Each condition is tried on its own. The area is made visible again before it is made
    // inactive, so one check cannot cover for the other.
    scrolling.setIsVisible(false);
    scrolling.Draw(views, ObjectRef());
    scrolling.setIsVisible(true);
    scrolling.setIsActive(false);
    scrolling.Draw(views, ObjectRef());
    EXPECT_EQ(digest::streamHash(text), drawn);
    // Later tests in the same process would otherwise go on writing into an enabled digest.
    digest::enable(false);
    digest::reset();
}

TEST(FontTextArea, ActorTagsOutsideTheDataRootsSpawnNothing)
{
    // Without data every path is refused; with data, the same rule refuses
    // rooted and climbing paths before any file is looked at.
    for (const char* path : {"", "/etc/passwd.act", "../../outside.act", "c:/x.act", "world/none.act"})
        EXPECT_FALSE(FontTextArea::isSpawnablePath(Path(path))) << path;
    // A refused path still gives an actor block, with the index -1. The line layout has to cope
    // with it, and neither an actor record nor a spawner may be left behind.
    FontTextArea area = makeArea("a [actor:../../outside.act] b");
    area.Update(0.0f);
    u32 actorBlocks = 0;
    for (const FontTextArea::FontTextBlock& block : area.m_textBlocks)
        if (block.m_type == A)
        {
            ++actorBlocks;
            EXPECT_EQ(block.m_actorIndex, u32(-1));
            EXPECT_EQ(block.m_line, 0) << "laid out as an empty block";
        }
    EXPECT_EQ(actorBlocks, 1u);
    EXPECT_TRUE(area.m_spawnedActors.empty());
    EXPECT_TRUE(area.m_actorsSpawner.empty());
}

TEST(FontTextArea, DroppingUnusedInlineActorsShiftsLaterIndices)
{
    // The references are made-up numbers, so that the bookkeeping can be tested without live
    // actors. Records 12 and 14 are missing from the current parse and have to go.
    FontTextArea area;
    for (u32 ref : {11u, 12u, 13u, 14u})
        area.m_spawnedActors.emplace_back().m_ref = ActorRef(ObjectRef(ref));
    // The current parse uses the first and the third only.
    area.m_parsedActors.push_back(ActorRef(ObjectRef(11u)));
    area.m_parsedActors.push_back(ActorRef(ObjectRef(13u)));
    // The blocks point at records 0 and 2 and at none. Dropping record 1 moves the third record
    // down to index 1, so the second block must follow it; the first stays, and -1 must not be
    // shifted.
    for (u32 index : {0u, 2u, u32(-1)})
        area.m_textBlocks.emplace_back().m_actorIndex = index;
    // Compares the spawned records with the actors of the current parse, drops those no longer
    // named and corrects the block indices in the same call. A block left at index 2 would point
    // past the two remaining records.
    area.clearSpawnedActors();
    ASSERT_EQ(area.m_spawnedActors.size(), 2u);
    EXPECT_EQ(area.m_spawnedActors[1].m_ref, ActorRef(ObjectRef(13u)));
    EXPECT_EQ(area.m_textBlocks[0].m_actorIndex, 0u);
    EXPECT_EQ(area.m_textBlocks[1].m_actorIndex, 1u) << "one dropped record below it";
    EXPECT_EQ(area.m_textBlocks[2].m_actorIndex, u32(-1));
}

} // namespace TextAreaTest
