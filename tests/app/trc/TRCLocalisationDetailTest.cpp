#include "core/archive/ArchiveMemory.h"
#include "engine/display/CookedTestSupport.h"
#include "engine/trc/TRCLocalisation_Detail.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

void writeText(ArchiveMemory& out, const char* text)
{
    String8 s(text);
    s.serialize(out);
}

void writeWord(ArchiveMemory& out, u32 value)
{
    out.serialize(value);
}

// A cooked entry whose leading message text and ids (items 2 to 6) differ
// from the four text objects after them (items 7 to 10).
std::vector<u8> entryWithDifferingLeadingFields()
{
    ArchiveMemory out;
    writeWord(out, Sav_CorruptedFile);
    writeText(out, "early message");
    for (u32 id : {11u, 12u, 13u, 14u})
        writeWord(out, id);
    const char* texts[] = {"message", "title", "left", "right"};
    for (const char* text : texts)
    {
        writeText(out, text);
        writeWord(out, LocalisationId::InvalidValue);
    }
    writeWord(out, u32(TwoButtons_Right));
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

} // namespace

TEST(TRCLocalisationDetail, TheTextObjectsReadLastAreInForce)
{
    TRCLocalisation_Detail entry;
    ASSERT_TRUE(DisplayTest::uncook(entryWithDifferingLeadingFields(), entry));
    EXPECT_EQ(entry.m_TRCError, Sav_CorruptedFile);
    EXPECT_EQ(entry.m_defaultButton, TwoButtons_Right);
    EXPECT_STREQ(entry.getMessage().cStr(), "message");
    EXPECT_STREQ(entry.getTitle().cStr(), "title");
    EXPECT_STREQ(entry.getButtonLeftLineId().cStr(), "left");
    EXPECT_STREQ(entry.getButtonRightLineId().cStr(), "right");
    for (const SmartLocId* text : {&entry.m_message, &entry.m_title, &entry.m_buttonLeft, &entry.m_buttonRight})
        EXPECT_EQ(text->m_locId.value, LocalisationId::InvalidValue);
}

TEST(TRCLocalisationDetail, WrittenEntryReadsBackAndCutsFail)
{
    TRCLocalisation_Detail entry;
    EXPECT_EQ(entry.m_defaultButton, OneButton);
    EXPECT_EQ(entry.m_TRCError, GenericContexte);
    entry.m_TRCError = Net_SystemError;
    entry.m_message = SmartLocId(String8("No network"));
    entry.m_title.m_locId.value = 4242;
    entry.m_buttonLeft = SmartLocId(String8("OK"));
    entry.m_defaultButton = TwoButtons_Left;
    const std::vector<u8> bytes = DisplayTest::cook(entry);
    // Error, message text and four ids, then four objects and the button.
    EXPECT_EQ(bytes.size(), 4 + (4 + 10) + 16 + (4 + 10 + 4) + (4 + 4) + (4 + 2 + 4) + (4 + 4) + 4);

    TRCLocalisation_Detail back;
    ASSERT_TRUE(DisplayTest::uncook(bytes, back));
    EXPECT_EQ(back.m_TRCError, Net_SystemError);
    EXPECT_STREQ(back.getMessage().cStr(), "No network");
    EXPECT_EQ(back.m_title.m_locId.value, 4242u);
    EXPECT_STREQ(back.getButtonLeftLineId().cStr(), "OK");
    EXPECT_EQ(back.m_defaultButton, TwoButtons_Left);
    TRCLocalisation_Detail copy(back);
    EXPECT_STREQ(copy.m_message.m_defaultText.cStr(), "No network");
    EXPECT_TRUE(DisplayTest::everyCutFails<TRCLocalisation_Detail>(bytes));
}
