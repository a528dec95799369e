// Text box and multi text box components on actors of one scene: styles
// from the template's list with instance overrides, localised text, fitting
// into an area, placement in front of the actor, the pass each draws in,
// and their cooked instance data read back or refused.

#include "gameplay/Components/UI/MultiTextBoxComponent.h"
#include "gameplay/Components/UI/TextBoxComponent.h"
#include "gameplay/Components/UI/TextCounterComponent.h"

#include "GameplayTestSupport.h"
#include "app/fonts/GridFont.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/singleton/Singletons.h"
#include "DataCook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <new>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Two styles: 0 red, left, top-left anchor; 1 green, centred, anchored at
// its bottom right.
std::vector<FontTextArea::Style> twoStyles()
{
    std::vector<FontTextArea::Style> styles(2);
    for (FontTextArea::Style& style : styles)
    {
        // The style keeps a pointer to the font, so the font must outlive the styles and the areas
        // that use them. At size 10 a grid glyph is 10 wide, which the widths expected below rest
        // on.
        style.m_fontTemplate = &QANTest::gridFont();
        style.m_fontSize = 10.0f;
    }
    // Colour components are given alpha first, then red, green and blue.
    styles[0].m_color = Color(1.0f, 1.0f, 0.0f, 0.0f);
    styles[1].m_color = Color(1.0f, 0.0f, 1.0f, 0.0f);
    styles[1].m_hAlignment = FONT_ALIGN_CENTER;
    styles[1].m_anchor = AREA_ANCHOR_BOTTOM_RIGHT;
    return styles;
}

// Makes a component template of type T that holds exactly the two test styles. The result is a
// fresh heap object meant to be given to addActor(); the tests do not delete it.
template <typename T>
T* withStyles()
{
    T* t = new (MemoryId::mId_Serialization) T();
    // A new template already has one default style. Left in, it would take index 0 and shift both
    // test styles by one.
    t->m_styles.clear();
    for (const FontTextArea::Style& style : twoStyles())
        t->m_styles.push_back(style);
    return t;
}

// Each helper adds an actor with a single text component and returns that component, made from the
// template. The actor itself is returned through the optional second argument for tests that move
// it or switch it to 2D.
class TextBoxTest : public QANTest::GameplayActorFixture
{
protected:
    TextBoxComponent* addTextBox(const char* name, Actor** out = nullptr)
    {
        Actor* actor = addActor(name, {withStyles<TextBoxComponent_Template>()});
        if (out)
            *out = actor;
        return actor->GetComponent<TextBoxComponent>();
    }
    MultiTextBoxComponent* addMulti(const char* name, Actor** out = nullptr)
    {
        Actor* actor = addActor(name, {withStyles<MultiTextBoxComponent_Template>()});
        if (out)
            *out = actor;
        return actor->GetComponent<MultiTextBoxComponent>();
    }
};

// Compares the packed 32-bit colours, so float differences too small to change a packed channel do
// not matter.
bool sameColor(const Color& a, const Color& b)
{
    return a.getAsU32() == b.getAsU32();
}

TEST_F(TextBoxTest, ClassesPassesAndDefaults)
{
    // The literals pin the class ids, so a changed class name or hash shows up here.
    EXPECT_EQ(TextBoxComponent::GetClassCRCStatic(), 0x13E9D108u);
    EXPECT_EQ(TextBoxComponent_Template::GetClassCRCStatic(), 0x657ACC79u);
    EXPECT_EQ(MultiTextBoxComponent::GetClassCRCStatic(), 0xC7C07D02u);
    EXPECT_EQ(TextBoxComponent_Template().m_styles.size(), 1u);
    EXPECT_EQ(MultiTextBoxComponent_Template().m_styles.size(), 1u);
    const TextBoxComponent box;
    EXPECT_FALSE(box.m_textArea.getIsActive()) << "inactive until its actor is";
    EXPECT_STREQ(box.m_rawText.cStr(), "Text");
    // Without an actor the box counts as not 2D and belongs to the normal pass.
    EXPECT_TRUE(box.needsDraw());
    EXPECT_FALSE(box.needsDraw2D());
    const MultiTextBoxComponent multi;
    ASSERT_EQ(multi.m_textBoxList.size(), 1u);
    EXPECT_STREQ(multi.m_textBoxList[0].m_text.getText().cStr(), "Text");
}

// An index inside the list applies that style and then the instance's own colour and alignment
// over it; 0xFFFFFFFF stands for m_defaultStyle. An index beyond the list changes nothing, so a
// box asked for style 7 stays red and left although it has a blue override. Only
// onPropertyChanged() applies the overrides without a valid style.
TEST_F(TextBoxTest, StyleIndexAndOverridesTable)
{
    const Color blue(1.0f, 0.0f, 0.0f, 1.0f);
    struct Case
    {
        const char* what;
        u32 defaultStyle;
        Color color;
        FONT_ALIGNMENT hAlignment;
        u32 setStyle;
        bool propertyChanged;
        Color expectedColor;
        FONT_ALIGNMENT expectedAlignment;
    };
    const Color red = twoStyles()[0].m_color;
    const Color green = twoStyles()[1].m_color;
    const Case cases[] = {
        {"style 1", 0, Color(0, 0, 0, 0), FONT_ALIGN_NONE, 1, false, green, FONT_ALIGN_CENTER},
        {"an all-zero colour keeps the style's", 0, Color(0, 0, 0, 0), FONT_ALIGN_RIGHT, 1, false, green,
         FONT_ALIGN_RIGHT},
        {"a colour replaces the style's", 0, blue, FONT_ALIGN_NONE, 1, false, blue, FONT_ALIGN_CENTER},
        {"beyond the list nothing applies, overrides neither", 0, blue, FONT_ALIGN_RIGHT, 7, false, red,
         FONT_ALIGN_LEFT},
        {"0xFFFFFFFF is the default style", 1, Color(0, 0, 0, 0), FONT_ALIGN_NONE, 0xFFFFFFFFu, false, green,
         FONT_ALIGN_CENTER},
        {"a property change applies the overrides even beyond the list", 9, blue, FONT_ALIGN_RIGHT, 7, true, blue,
         FONT_ALIGN_RIGHT},
    };
    u32 n = 0;
    for (const Case& c : cases)
    {
        // The running number keeps the actor names apart.
        TextBoxComponent* box = addTextBox(("box" + std::to_string(n++)).c_str());
        ASSERT_NE(box, nullptr);
        // Puts each box into a known state, red and left, before the overrides are set. Cases in
        // which nothing applies are recognised by these values.
        box->setStyle(0);
        // Plain fields, as instance data would fill them; they take effect with the setStyle() or
        // onPropertyChanged() calls that follow.
        box->m_defaultStyle = c.defaultStyle;
        box->m_color = c.color;
        box->m_hAlignment = c.hAlignment;
        box->setStyle(c.setStyle);
        if (c.propertyChanged)
            box->onPropertyChanged();
        EXPECT_TRUE(sameColor(box->m_textArea.m_color, c.expectedColor)) << c.what;
        EXPECT_EQ(box->m_textArea.m_hAlignment, c.expectedAlignment) << c.what;
    }
}

// The scale is the area's width over the text's width, capped at 1. At 10 per character, 40
// characters are 400 wide and 200 / 400 gives 0.5; 20 characters fit exactly; 10 would allow 2 but
// stay at 1.
TEST_F(TextBoxTest, FitIntoAnAreaShrinksButNeverGrows)
{
    struct Case
    {
        u32 chars;
        f32 scale;
    };
    for (const Case& c : {Case{40, 0.5f}, Case{10, 1.0f}, Case{20, 1.0f}})
    {
        Actor* actor = nullptr;
        TextBoxComponent* box = addTextBox(("fit" + std::to_string(c.chars)).c_str(), &actor);
        box->m_scaleToMatchWithArea = 1;
        // A height of -1 means no limit, so the width alone decides the scale.
        box->m_area = Vec2d(200.0f, -1.0f);
        box->m_rawText = String8(std::string(c.chars, 'x').c_str());
        box->onPropertyChanged();
        // The text area itself gets no width. Otherwise it would fit the text to 200 in its own
        // way and there would be no natural width left to scale from.
        EXPECT_FLOAT_EQ(box->m_textArea.getArea().m_x, -1.0f) << "laid out at its own size";
        // The scale is checked after the second update; nothing is claimed about the one after the
        // first.
        box->updateText(0.0f);
        box->updateText(0.0f);
        EXPECT_FLOAT_EQ(box->m_textArea.m_localScale.m_x, c.scale) << c.chars;
        EXPECT_FLOAT_EQ(box->m_textArea.m_localScale.m_y, c.scale) << c.chars << ": the height never limits";
    }
}

// Makes a counter template from its four settings. Like the result of withStyles(), it is handed
// to addActor() and not deleted by the tests.
TextCounterComponent_Template* counterTemplate(u32 digits, f32 rate, u32 start, bbool fixed)
{
    auto* t = new (MemoryId::mId_Serialization) TextCounterComponent_Template();
    t->m_digits = digits;
    t->m_countsPerSecond = rate;
    t->m_startValue = start;
    t->m_fixedDigits = fixed;
    return t;
}

// The grid font with a narrow '1' and a wide '8'.
const FontTemplate& unevenDigitsFont()
{
    // Static because styles keep a pointer to the font; a local one would be gone before the text
    // is laid out.
    static const FontTemplate font = [] {
        FontTemplate f = QANTest::makeGridFont();
        for (FontTemplate::Char& glyph : f.m_chars)
            if (glyph.m_id == '1' || glyph.m_id == '8')
                glyph.m_advanceX = glyph.m_id == '1' ? 4 : 16;
        // Run after the advances were changed, so that whatever it prepares from the glyphs
        // matches them.
        f.buildCharsDesc();
        return f;
    }();
    return font;
}

// The counter adds up the time, multiplies it by the rate and shows start plus steps modulo 1000.
// After 0.0625 s that is half a step, still 995; after 0.125 s one step, 996. At 1.0 s it is 995 +
// 8 = 1003, shown as 003, and at 101 s 995 + 808 = 1803, shown as 803.
TEST_F(TextBoxTest, ACounterWritesItsDigitsOnTheFrameClockAndKeepsThemInPlace)
{
    // Three digits at 8 a second from 995 (steps exact in binary): it wraps
    // past 999.
    Actor* actor = addActor("counter", {withStyles<TextBoxComponent_Template>(), counterTemplate(3, 8.0f, 995, 1)});
    TextBoxComponent* box = actor->GetComponent<TextBoxComponent>();
    auto* counter = actor->GetComponent<TextCounterComponent>();
    ASSERT_TRUE(box && counter);
    struct Step
    {
        f32 dt;
        const char* shown;
    };
    // The negative and the NaN step must leave the summed time alone. If either were added, the
    // later values would be wrong as well, not just the one in its own row.
    const Step steps[] = {{0.0f, "995"},
                          {0.0625f, "995"},
                          {0.0625f, "996"},
                          {-1.0f, "996"},
                          {std::numeric_limits<f32>::quiet_NaN(), "996"},
                          {0.875f, "003"},
                          {100.0f, "803"}};
    for (const Step& step : steps)
    {
        // The first row makes no call at all, so it checks that the start value is written as soon
        // as the actor is set up.
        if (step.dt != 0.0f)
            counter->Update(step.dt);
        EXPECT_STREQ(box->m_rawText.cStr(), step.shown) << "after a step of " << step.dt;
    }
    // The argument is a time in seconds: 1e12 s at 8 a second are 8e12 steps, a multiple of 1000,
    // which leads back to 995. A count kept in 32 bits could not hold that.
    EXPECT_EQ(counter->valueAt(1e12), 995u) << "a long count stays in range (8e12 steps wrap to 0)";
    // With fixed digits the characters from '0' to '9' all advance by the width of '0', so the
    // number does not shift while it runs.
    EXPECT_EQ(box->m_textArea.m_constAdvanceChar_Size, '0');
    EXPECT_EQ(box->m_textArea.m_constAdvanceChar_Min, '0');
    EXPECT_EQ(box->m_textArea.m_constAdvanceChar_Max, '9');
    // Room for nine digits and the terminator.
    char nine[10];
    TextCounterComponent::formatDigits(1234567, 9, nine, sizeof(nine));
    EXPECT_STREQ(nine, "001234567");
    // A buffer of 4 holds three digits and the terminator. The lowest digits are the ones kept, so
    // 1234567 becomes 567.
    TextCounterComponent::formatDigits(1234567, 9, nine, 4);
    EXPECT_STREQ(nine, "567") << "never past the buffer";

    // With fixed digits "1111" and "8888" are laid out equally wide; without,
    // the narrow and wide glyphs show.
    f32 widths[2][2] = {};
    // Row 0 has fixed digits and row 1 free ones; column 0 shows "1111" and column 1 "8888".
    int row = 0;
    for (bbool fixed : {bbool(1), bbool(0)})
    {
        int column = 0;
        for (u32 start : {1111u, 8888u})
        {
            auto* t = withStyles<TextBoxComponent_Template>();
            // Only style 0 gets the uneven font, which is why setStyle(0) is called below. Each
            // actor has its own template, so the change does not reach the others.
            t->m_styles[0].m_fontTemplate = &unevenDigitsFont();
            Actor* a = addActor(("digits" + std::to_string(row) + std::to_string(column)).c_str(),
                                {t, counterTemplate(4, 0.0f, start, fixed)});
            TextBoxComponent* text = a->GetComponent<TextBoxComponent>();
            text->setStyle(0);
            text->updateText(0.0f);
            text->updateText(0.0f);
            // The local box is measured, which leaves the actor's position out of the comparison.
            widths[row][column++] = text->m_textArea.getLocalAABB().getSize().m_x;
        }
        ++row;
    }
    // Rules out that the two fixed widths are equal just because nothing was laid out.
    EXPECT_GT(widths[0][0], 0.0f);
    EXPECT_FLOAT_EQ(widths[0][0], widths[0][1]) << "fixed digits";
    // The advances of '1' and '8' are 4 and 16, so without fixed digits the second number must
    // come out wider.
    EXPECT_LT(widths[1][0], widths[1][1]) << "free digits";
}

TEST_F(TextBoxTest, LocalisedLineAndPlacementInFrontOfTheActor)
{
    LocalisationManager localisation;
    // The manager is a local, so the singleton has to be cleared again before this test returns.
    Singletons::get()->m_LocalisationManager = &localisation;
    Actor* actor = nullptr;
    TextBoxComponent* box = addTextBox("loc", &actor);
    box->m_rawText = String8("raw");
    box->refreshText();
    EXPECT_STREQ(box->m_textArea.getText().cStr(), "raw");
    const LocalisationId id(1234u);
    box->setLoc(id);
    // Compared with the manager's own answer for the id, so the test does not depend on any loaded
    // language data.
    EXPECT_STREQ(box->m_textArea.getText().cStr(), localisation.getText(id, nullptr).cStr());
    EXPECT_STRNE(box->m_textArea.getText().cStr(), "raw");
    // The raw text is kept while a line id is set and comes back when the id is made invalid.
    box->setLoc(LocalisationId::Invalid);
    EXPECT_STREQ(box->m_textArea.getText().cStr(), "raw");
    Singletons::get()->m_LocalisationManager = nullptr;

    actor->setPos(Vec3d(10.0f, 20.0f, 2.0f));
    // The offset is added to the actor's position: 10 + 3 = 13 and 20 + 4 = 24. The depth is the
    // actor's 2 plus 0.001, which puts the text just in front of it.
    box->m_offset = Vec2d(3.0f, 4.0f);
    box->updateText(0.0f);
    EXPECT_FLOAT_EQ(box->m_textArea.m_position.m_x, 13.0f);
    EXPECT_FLOAT_EQ(box->m_textArea.m_position.m_y, 24.0f);
    EXPECT_FLOAT_EQ(box->m_textArea.m_position.m_z, 2.001f);
}

TEST_F(TextBoxTest, MultiEntriesInOrderWithTheirDepthPassAndAnchor)
{
    Actor* actor = nullptr;
    MultiTextBoxComponent* multi = addMulti("multi", &actor);
    ASSERT_NE(multi, nullptr);
    // An empty cooked list shows one default text with style 0.
    multi->m_textBoxList.clear();
    // Called by hand so that the component sets up its areas again from the list the test has just
    // changed.
    multi->onActorLoaded(HotReloadType_None);
    ASSERT_EQ(multi->m_textBoxList.size(), 1u);
    EXPECT_STREQ(multi->m_textBoxList[0].m_textArea.getText().cStr(), "Text");
    EXPECT_TRUE(sameColor(multi->m_textBoxList[0].m_textArea.m_color, twoStyles()[0].m_color));

    // Keeps the default entry and adds two new ones; all three are then filled in below.
    multi->m_textBoxList.resize(3);
    const f32 offsetsZ[] = {0.0f, 0.5f, 0.0f};
    const TEXT_AREA_ANCHOR anchors[] = {AREA_ANCHOR_NONE, AREA_ANCHOR_MIDDLE_CENTER, AREA_ANCHOR_NONE};
    for (u32 i = 0; i < 3; ++i)
    {
        MultiTextBoxComponent::TextBox& entry = multi->m_textBoxList[i];
        entry.m_text = SmartLocId(String8(std::string(1, char('a' + i)).c_str()));
        // Style 1 has the bottom right anchor, so an entry that keeps the style's anchor can be
        // told from one that replaces it.
        entry.m_defaultStyle = 1;
        entry.m_offset = Vec3d(f32(i) * 100.0f, 0.0f, offsetsZ[i]);
        entry.m_anchor = anchors[i];
    }
    actor->setPos(Vec3d(0.0f, 0.0f, 1.0f));
    multi->m_mainAlpha = 0.25f;
    // The new entries' areas take their text, style and anchor here; updateText() afterwards gives
    // them position and alpha.
    multi->onActorLoaded(HotReloadType_None);
    multi->updateText(0.0f);
    for (u32 i = 0; i < 3; ++i)
    {
        const FontTextArea& area = multi->m_textBoxList[i].m_textArea;
        EXPECT_EQ(area.getText()[0], char('a' + i)) << "list order";
        EXPECT_FLOAT_EQ(area.m_position.m_x, f32(i) * 100.0f);
        // The actor's depth, the entry's own offset and the step in front of the actor add up: 1 +
        // 0.5 + 0.001 = 1.501 for the second entry.
        EXPECT_FLOAT_EQ(area.m_position.m_z, 1.0f + offsetsZ[i] + 0.001f);
        // The styles are opaque, so the component's main alpha comes through unchanged.
        EXPECT_FLOAT_EQ(area.m_alpha, 0.25f);
    }
    EXPECT_EQ(multi->m_textBoxList[0].m_textArea.m_anchor, AREA_ANCHOR_BOTTOM_RIGHT) << "-1 keeps the style's";
    EXPECT_EQ(multi->m_textBoxList[1].m_textArea.m_anchor, AREA_ANCHOR_MIDDLE_CENTER) << "1 replaces it";

    EXPECT_TRUE(multi->needsDraw());
    EXPECT_FALSE(multi->needsDraw2D());
    // The pass follows the actor's 2D flag at the time of asking; nothing has to be loaded again.
    actor->setIs2D(1);
    EXPECT_FALSE(multi->needsDraw()) << "a 2D actor's texts draw in the 2D pass only";
    EXPECT_TRUE(multi->needsDraw2D());
}

// Stands for the game's widget group, which the engine knows by class name
// only.
class WidgetGroupStandIn : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(WidgetGroupStandIn, ActorComponent, classCRC("QK_UIWidgetGroup"))

public:
    IRTTIObject* CreateNewObject() const override { return new (MemoryId::mId_Serialization) WidgetGroupStandIn(); }
};

class WidgetGroupStandIn_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(WidgetGroupStandIn_Template, ActorComponent_Template,
                                      classCRC("QK_UIWidgetGroup_Template"))

public:
    IRTTIObject* CreateNewObject() const override
    {
        return new (MemoryId::mId_Serialization) WidgetGroupStandIn_Template();
    }
    ActorComponent* createComponent() const override
    {
        return new (MemoryId::mId_GameplayTemplate) WidgetGroupStandIn();
    }
    u32 getComponentClassCRC() const override { return WidgetGroupStandIn::GetClassCRCStatic(); }
};

// The draw depth is the group's depth plus a hundredth of the owner's own, so texts of one group
// keep their order among themselves and stay close to the group. Without a group it is simply the
// actor's depth.
TEST_F(TextBoxTest, TextSortsJustInFrontOfItsWidgetGroup)
{
    Actor* plain = nullptr;
    addTextBox("plain", &plain);
    plain->setDepth(2.0f);
    EXPECT_FLOAT_EQ(FontTextArea::computeDrawDepth(plain), 2.0f);

    Actor* group = addActor("group", {new (MemoryId::mId_Serialization) WidgetGroupStandIn_Template()});
    ASSERT_NE(group->getComponentFromStaticClassCRC(FontTextArea::widgetGroupClassCRC()), nullptr);
    group->setDepth(5.0f);
    // Here the owner and the group are the same actor, so its depth counts twice: 5 + 0.05 = 5.05.
    EXPECT_FLOAT_EQ(FontTextArea::computeDrawDepth(group), 5.0f + 0.01f * 5.0f) << "the owner carries the group";
    // Bound under the group: the group's depth, the owner's a hundredth.
    plain->createParentBind(0, group, Bind::Root, 0, 0, Bind::PropInherit_Combine, 0, 1);
    // The actor's depth is read after the bind instead of using the 2 set above, so the check
    // holds even if binding changes it.
    EXPECT_FLOAT_EQ(FontTextArea::computeDrawDepth(plain), 5.0f + 0.01f * plain->getDepth());
    plain->unbindFromParent();
}

// Instance data of a component written by the serializer, then read back
// into a fresh one.
template <typename T>
std::vector<u8> writeInstance(T& component)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    // Serialize() both reads and writes, depending on the serializer, so the component cannot be
    // const. The flags must be the same as in readInstance().
    component.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Returns whether the data was accepted. Both error flags are asked, since a bad value may be
// noticed by the serializer and a short read by the archive.
template <typename T>
bool readInstance(const std::vector<u8>& bytes, T& into)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    into.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    return !reader.hasError() && !archive.hasError();
}

// Overwrites four bytes with the value in big-endian order, so 3 becomes 00 00 00 03. The cast to
// unsigned comes before the shifts, and four bytes must exist from the given position on.
void putS32At(std::vector<u8>& bytes, size_t at, s32 value)
{
    for (u32 i = 0; i < 4; ++i)
        bytes[at + i] = u8(u32(value) >> (24 - 8 * i));
}

TEST(TextBoxData, InstanceDataReadsBackAndBadInputIsRefused)
{
    TextBoxComponent box;
    // Values other than the defaults, so that a field which is skipped in reading shows up as
    // wrong.
    box.m_defaultStyle = 2;
    box.m_rawText = String8("hello");
    box.m_scrollType = TEXT_AUTOSCROLL_ROUND_TRIP;
    box.m_hAlignment = FONT_ALIGN_RIGHT;
    box.m_vAlignment = FONT_ALIGN_BOTTOM;
    const std::vector<u8> good = writeInstance(box);
    TextBoxComponent back;
    ASSERT_TRUE(readInstance(good, back));
    EXPECT_EQ(back.m_defaultStyle, 2u);
    EXPECT_STREQ(back.m_rawText.cStr(), "hello");
    EXPECT_EQ(back.m_scrollType, TEXT_AUTOSCROLL_ROUND_TRIP);
    EXPECT_EQ(back.m_vAlignment, FONT_ALIGN_BOTTOM);

    MultiTextBoxComponent multi;
    multi.m_textBoxList.resize(2);
    // Only the second entry is changed, so reading it back also shows that the first one was read
    // at its full length.
    multi.m_textBoxList[1].m_anchor = AREA_ANCHOR_BOTTOM_RIGHT;
    multi.m_textBoxList[1].m_offset = Vec3d(1.0f, 2.0f, 0.5f);
    const std::vector<u8> goodMulti = writeInstance(multi);
    MultiTextBoxComponent multiBack;
    ASSERT_TRUE(readInstance(goodMulti, multiBack));
    ASSERT_EQ(multiBack.m_textBoxList.size(), 2u);
    EXPECT_EQ(multiBack.m_textBoxList[1].m_anchor, AREA_ANCHOR_BOTTOM_RIGHT);
    EXPECT_FLOAT_EQ(multiBack.m_textBoxList[1].m_offset.m_z, 0.5f);

    // The last four bytes of each record are its last enumerator.
    struct Bad
    {
        const char* what;
        std::vector<u8> bytes;
        bool multi;
    };
    std::vector<Bad> bad;
    bad.push_back({"empty", {}, false});
    // Leaves one byte of the last four-byte value, so everything up to that value still reads
    // well.
    bad.push_back({"cut short", std::vector<u8>(good.begin(), good.end() - 3), false});
    std::vector<u8> alignment = good;
    // Replaces the vertical alignment by the first number past its range; the length stays right,
    // so the value alone is the reason to refuse.
    putS32At(alignment, alignment.size() - 4, 3);
    bad.push_back({"vertical alignment 3", alignment, false});
    std::vector<u8> anchor = goodMulti;
    // The list is written last, so the final four bytes are the anchor of its second entry.
    putS32At(anchor, anchor.size() - 4, 9);
    bad.push_back({"anchor 9", anchor, true});
    std::vector<u8> huge = goodMulti;
    // The list's count follows the condition word.
    putS32At(huge, 4, 0x7FFFFFFF);
    // The count claims over two thousand million entries while the data holds two. It has to be
    // refused without first making room for them all.
    bad.push_back({"a count beyond the bytes", huge, true});
    // Ten bytes cover the condition word, the count and two bytes of the first entry, so the cut
    // falls inside the list.
    bad.push_back({"multi cut short", std::vector<u8>(goodMulti.begin(), goodMulti.begin() + 10), true});
    for (const Bad& b : bad)
    {
        if (b.multi)
        {
            // A fresh component for each input, so nothing read earlier can hide or cause a
            // failure.
            MultiTextBoxComponent into;
            EXPECT_FALSE(readInstance(b.bytes, into)) << b.what;
        }
        else
        {
            TextBoxComponent into;
            EXPECT_FALSE(readInstance(b.bytes, into)) << b.what;
        }
    }
}

// Unlike the instance data, templates are written and read with Flags_Template; both sides have to
// agree on it.
TEST(TextBoxData, MultiTemplateStylesReadBackAndBadStylesAreRefused)
{
    MultiTextBoxComponent_Template t;
    t.m_styles.resize(2);
    t.m_styles[1].m_fontSize = 24.0f;
    t.m_styles[1].m_anchor = AREA_ANCHOR_MIDDLE_CENTER;
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    t.Serialize(&writer, CSerializerObject::Flags_Template);
    const std::vector<u8> good(archive.getData(), archive.getData() + archive.getSize());
    // The template counterpart of readInstance(): a new archive over the given bytes, with success
    // meaning that neither the reader nor the archive reported an error.
    const auto read = [](const std::vector<u8>& bytes, MultiTextBoxComponent_Template& into) {
        ArchiveMemory in(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        into.Serialize(&reader, CSerializerObject::Flags_Template);
        return !reader.hasError() && !in.hasError();
    };
    MultiTextBoxComponent_Template back;
    ASSERT_TRUE(read(good, back));
    ASSERT_EQ(back.m_styles.size(), 2u);
    EXPECT_FLOAT_EQ(back.m_styles[1].m_fontSize, 24.0f);
    EXPECT_EQ(back.m_styles[1].m_anchor, AREA_ANCHOR_MIDDLE_CENTER);
    // The same bytes read as the text box template: the layouts match.
    TextBoxComponent_Template same;
    ArchiveMemory in(good.data(), u32(good.size()));
    CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    same.Serialize(&reader, CSerializerObject::Flags_Template);
    EXPECT_FALSE(reader.hasError());
    ASSERT_EQ(same.m_styles.size(), 2u);
    EXPECT_FLOAT_EQ(same.m_styles[1].m_fontSize, 24.0f);

    // Nothing at all, less than one four-byte word, a cut in the middle and a single missing byte
    // at the end: each must be noticed.
    for (size_t cut : {size_t(0), size_t(3), good.size() / 2, good.size() - 1})
    {
        MultiTextBoxComponent_Template into;
        EXPECT_FALSE(read(std::vector<u8>(good.begin(), good.begin() + long(cut)), into)) << "cut at " << cut;
    }
}

// Cooks a template from its text form, reads it in the load-in-place form and compares the styles,
// then cooks scene statements and a list of sources that must be refused.
TEST(TextBoxData, CookedStylesAndSceneStatements)
{
    const std::string source = "class Actor_Template\n"
                               "component MultiTextBoxComponent_Template\n"
                               "style font=enginedata/fonts/default.fnt size=0.5 color=FF102030 shadow=3,3 anchor=1\n"
                               "style size=2 halign=2\n";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookTemplate(source, QANTools::TemplateForm::LoadInPlace, bytes, error)) << error;
    // A factory that knows just the one component class the source uses.
    ObjectFactory templates("ActorComponent_Template");
    templates.RegisterObject<MultiTextBoxComponent_Template>();
    // The factory in use is shared by the whole program and the new one is a local, so it is put
    // back directly after the read, ahead of the assertions that could leave the test early.
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    ActorComponent_Template::setTemplatesFactory(&templates);
    TemplateObj* read = TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()),
                                                                  TemplateDatabase::classInfoOf<Actor_Template>());
    ActorComponent_Template::setTemplatesFactory(previous);
    ASSERT_NE(read, nullptr);
    auto* actor = static_cast<Actor_Template*>(read);
    ASSERT_EQ(actor->m_components.size(), 1u);
    // The list holds base class pointers; the cast also proves that the factory made the right
    // class.
    const auto* multi = DynamicCast<MultiTextBoxComponent_Template>(actor->m_components[0]);
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->m_styles.size(), 2u) << "the first style replaces the default one";
    EXPECT_EQ(multi->m_styles[0].m_fontSet.m_default, Path("enginedata/fonts/default.fnt"));
    EXPECT_FLOAT_EQ(multi->m_styles[0].m_fontSize, 0.5f);
    // The colour is written as AARRGGBB, so blue is the last pair: hexadecimal 30 is 48, stored as
    // 48 / 255.
    EXPECT_FLOAT_EQ(multi->m_styles[0].m_color.m_b, 48.0f / 255.0f);
    EXPECT_FLOAT_EQ(multi->m_styles[0].m_shadowOffset.m_x, 3.0f);
    EXPECT_EQ(multi->m_styles[0].m_anchor, AREA_ANCHOR_MIDDLE_CENTER);
    EXPECT_EQ(multi->m_styles[1].m_hAlignment, FONT_ALIGN_RIGHT);
    // Destroyed while the bytes it was read from are still unchanged; the next cook writes into
    // the same vector.
    TemplateDatabase::destroyTemplate(read);

    // Both kinds of text statement are accepted, each after its actor. The anchor of 8 is the top
    // of the range, just below the 9 refused in the table that follows.
    ASSERT_TRUE(QANTools::cookScene("actor a world/t.tpl\ntext style=1 text=Hello_there maxWidth=5 scrollType=0\n"
                                    "actor b world/m.tpl\nmultitext\nentry offset=1,2,0.5 anchor=8 loc=7\n",
                                    bytes, error))
            << error;
    struct Bad
    {
        const char* what;
        const char* source;
        bool scene;
    };
    // Each source has one thing wrong, either a statement out of place or an option with a bad
    // value, so a refusal can be traced to it.
    const Bad bad[] = {
        {"a style without a text box template", "class Actor_Template\nstyle size=1\n", false},
        {"a bad style option", "class Actor_Template\ncomponent TextBoxComponent_Template\nstyle anchor=9\n", false},
        {"text before any actor", "text style=0\n", true},
        {"an entry without a multi text box", "actor a world/t.tpl\nentry text=x\n", true},
        {"a scroll type out of range", "actor a world/t.tpl\ntext scrollType=3\n", true},
        {"an anchor on a text box", "actor a world/t.tpl\ntext anchor=1\n", true},
        {"a colour that is not AARRGGBB", "actor a world/t.tpl\ntext color=red\n", true},
    };
    for (const Bad& b : bad)
    {
        // The flag picks the cooker, as scene and template sources have different statements.
        const bool ok = b.scene ? QANTools::cookScene(b.source, bytes, error)
                                : QANTools::cookTemplate(b.source, QANTools::TemplateForm::Binary, bytes, error);
        EXPECT_FALSE(ok) << b.what;
    }
}

// A counter takes 1 to 9 digits and a finite rate of 0 or more. The limits are checked twice, when
// a template is read and when its source is cooked, since cooked bytes can hold values that the
// cooker would not accept.
TEST(TextBoxData, CounterTemplateReadsBackAndRefusesDigitsAndRatesItCannotShow)
{
    // Writes the template as it is and reports how the reading went, so the bad values get into
    // the bytes and it is the reader that has to refuse them.
    const auto roundTrip = [](TextCounterComponent_Template& t, TextCounterComponent_Template& into) {
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        t.Serialize(&writer, CSerializerObject::Flags_Template);
        // Reads straight from the first archive's bytes, so that archive has to stay alive until
        // the reading is done.
        ArchiveMemory in(archive.getData(), archive.getSize());
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        into.Serialize(&reader, CSerializerObject::Flags_Template);
        return !reader.hasError() && !in.hasError();
    };
    struct Case
    {
        u32 digits;
        f32 rate;
        // 4 and 9 digits read, 0 and 10 do not. NaN needs a check of its own kind, because a
        // comparison such as rate < 0 is false for it.
        bool reads;
    } cases[] = {{4, 7.0f, true},
                 {9, 0.0f, true},
                 {0, 1.0f, false},
                 {10, 1.0f, false},
                 {4, -1.0f, false},
                 {4, std::numeric_limits<f32>::quiet_NaN(), false},
                 {4, std::numeric_limits<f32>::infinity(), false}};
    for (const Case& c : cases)
    {
        TextCounterComponent_Template t;
        t.m_digits = c.digits;
        t.m_countsPerSecond = c.rate;
        t.m_startValue = 42;
        t.m_fixedDigits = 0;
        TextCounterComponent_Template back;
        EXPECT_EQ(roundTrip(t, back), c.reads) << c.digits << " digits at " << c.rate;
        // After a refusal the contents are left unchecked; they are compared only for data that
        // was accepted.
        if (c.reads)
        {
            EXPECT_EQ(back.m_digits, c.digits);
            EXPECT_EQ(back.m_startValue, 42u);
            EXPECT_EQ(back.m_fixedDigits, 0);
        }
    }

    // The cooker's statement, and its refusals.
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::cookTemplate("class Actor_Template\ncomponent TextCounterComponent_Template digits=4 rate=7 "
                                       "start=12 fixed=1\n",
                                       QANTools::TemplateForm::Binary, bytes, error))
            << error;
    // One bad option at a time: digits on either side of 1 to 9, a negative rate and start, a flag
    // other than 0 or 1, and an option that does not exist.
    for (const char* bad : {"digits=0", "digits=10", "rate=-2", "start=-1", "fixed=2", "speed=1"})
        EXPECT_FALSE(QANTools::cookTemplate(std::string("class Actor_Template\ncomponent TextCounterComponent_Template ") +
                                                    bad + "\n",
                                            QANTools::TemplateForm::Binary, bytes, error))
                << bad;
}

} // namespace
