/*
 * Checks the serialized layout of one localisation entry and the cooking of a whole text table.
 * Hand-written bytes show which of an entry's repeated texts counts, a written entry is read back
 * and measured, and a table cooked from text lines is loaded through the template database. That
 * last test also feeds the cooker malformed lines, each of which has to fail with an error
 * message.
 */
#include "DataCook.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/display/CookedTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/trc/TRCLocalisation_Detail.h"
#include "engine/trc/TRCLocalisation_Template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // The order of the writes below is the format itself: context, leading message, four ids, four
    // text objects, default button. Moving one shifts every field read after it.
    ArchiveMemory out;
    writeWord(out, Sav_CorruptedFile);
    writeText(out, "early message");
    // Arbitrary but distinct ids, so a reader that kept the leading fields would show 11 to 14
    // instead of the invalid ids expected later.
    for (u32 id : {11u, 12u, 13u, 14u})
        writeWord(out, id);
    const char* texts[] = {"message", "title", "left", "right"};
    for (const char* text : texts)
    {
        writeText(out, text);
        // A text object is its default text followed by its id. With the id invalid, the getters
        // have only the default text to return.
        writeWord(out, LocalisationId::InvalidValue);
    }
    writeWord(out, u32(TwoButtons_Right));
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

} // namespace

TEST(TRCLocalisationDetail, TheTextObjectsReadLastAreInForce)
{
    TRCLocalisation_Detail entry;
    // The same message is stored twice with different wording, "early message" first and "message"
    // later, so the getter's result tells which one the reader kept.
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
    // Only the id is set here and the default text stays empty, which covers the opposite case to
    // the message and the left button.
    entry.m_title.m_locId.value = 4242;
    entry.m_buttonLeft = SmartLocId(String8("OK"));
    entry.m_defaultButton = TwoButtons_Left;
    // A string takes four bytes of length plus its characters, so "No network" takes 14 and an
    // empty one 4. The whole entry comes to 4 + 14 + 16 + 18 + 8 + 10 + 8 + 4 = 82 bytes.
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

// The text table as the data cooker writes it from its readable form: each
// entry reaches the adapter's template under its context with its text ids
// and default button, and lines the table could not use are refused.
TEST(TRCLocalisationDetail, CookedTextTableReadsBackAndBadLinesAreRefused)
{
    const std::string head = "class TRCLocalisation_Template\n";
    std::vector<u8> bytes;
    std::string error;
    // The first entry leaves out its buttons and default to exercise the fallbacks, and the second
    // leaves out its title. The actor line goes to a separate list.
    ASSERT_TRUE(QANTools::cookTemplate(head + "entry 1401 title=20140100 message=20140101\n"
                                              "entry 1501 message=7 left=20004 right=20008 default=1\n"
                                              "actor world/ui/message.act\n",
                                       QANTools::TemplateForm::Binary, bytes, error))
            << error;
    const auto& info = TemplateDatabase::classInfoOf<TRCLocalisation_Template>();
    // The reader is given the class info of the expected template, which is what makes this
    // downcast valid.
    auto* table = static_cast<TRCLocalisation_Template*>(
            TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->m_TRCLocalisationList.size(), 2u);
    const TRCLocalisation_Detail& howto = table->m_TRCLocalisationList[0];
    EXPECT_EQ(s32(howto.m_TRCError), 1401);
    EXPECT_EQ(howto.m_title.m_locId.value, 20140100u);
    EXPECT_EQ(howto.m_message.m_locId.value, 20140101u);
    // Absent texts stay invalid, so they show nothing rather than a marker.
    EXPECT_FALSE(howto.m_buttonLeft.m_locId.isValid());
    EXPECT_TRUE(howto.getButtonLeftLineId().isEmpty());
    // No default was given on this line, so the entry keeps the one-button value it is constructed
    // with.
    EXPECT_EQ(howto.m_defaultButton, OneButton);
    const TRCLocalisation_Detail& confirm = table->m_TRCLocalisationList[1];
    EXPECT_EQ(s32(confirm.m_TRCError), 1501);
    EXPECT_FALSE(confirm.m_title.m_locId.isValid());
    EXPECT_EQ(confirm.m_buttonLeft.m_locId.value, 20004u);
    EXPECT_EQ(confirm.m_buttonRight.m_locId.value, 20008u);
    // The line's default=1 arrives as the left of two buttons.
    EXPECT_EQ(confirm.m_defaultButton, TwoButtons_Left);
    ASSERT_EQ(table->m_TRCActorsList.size(), 1u);
    EXPECT_EQ(table->m_TRCActorsList[0], Path("world/ui/message.act"));
    // The references taken above point into the table, so nothing may use them after this call.
    TemplateDatabase::destroyTemplate(table);

    struct Case
    {
        const char* what;
        // Appended to the class line, so each case is a complete table whose only defect is the
        // one described.
        const char* lines;
    } const cases[] = {
        {"a context listed twice (the second could never be found)", "entry 1401 title=1\nentry 1401 title=2\n"},
        {"an entry without a context", "entry title=1\n"},
        {"an unknown text", "entry 1401 subtitle=1\n"},
        {"a text that is no number", "entry 1401 title=Hello\n"},
        {"a default button past the three-button one", "entry 1401 default=4\n"},
        {"an actor without a path", "actor\n"},
        {"an unknown statement", "text 1401 Hello\n"},
    };
    for (const Case& c : cases)
    {
        // The string is shared by all cases. Without clearing it, a message left by an earlier
        // case would satisfy the check that this one reported something.
        error.clear();
        EXPECT_FALSE(QANTools::cookTemplate(head + c.lines, QANTools::TemplateForm::Binary, bytes, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}
