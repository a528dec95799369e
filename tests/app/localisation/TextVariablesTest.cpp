// Text variables, bounded formatting and text references.

#include "core/archive/ArchiveMemory.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/SafeFormat.h"
#include "engine/localisation/SmartLocId.h"

#include <gtest/gtest.h>

#include <cstring>

namespace QAN
{
namespace
{

// Each marker of the given name is replaced and inserted text is not scanned again: two markers,
// each given a value of two markers, leave four rather than looping. Names match by case, and a
// marker without its closing bracket stays as it is.
TEST(TextVariables, MarkersOfTheNameAreFilled)
{
    struct Case { const char* text; const char* name; const char* value; const char* expected; };
    const Case cases[] = {
        {"You have [var:COUNT] lives", "COUNT", "3", "You have 3 lives"},
        {"[var:A][var:B][var:A]", "A", "x", "x[var:B]x"},
        {"a [var:A] b [var:A", "A", "x", "a x b [var:A"},
        {"left [var:A", "A", "x", "left [var:A"},
        {"[var:count] and [var:COUNT]", "count", "1", "1 and [var:COUNT]"},
        {"[var:]!", "", "e", "e!"},
        // A value holding its own marker is inserted once.
        {"<[var:A]>", "A", "[var:A]", "<[var:A]>"},
        {"[var:A][var:A]", "A", "[var:A][var:A]", "[var:A][var:A][var:A][var:A]"},
    };
    for (const Case& c : cases)
    {
        String8 text(c.text);
        LocalisationManager::insertTextValue(text, String8(c.name), String8(c.value));
        EXPECT_STREQ(text.cStr(), c.expected) << c.text;
    }
    String8 text("[var:N] players");
    LocalisationManager::insertTextValue(text, String8("N"), -4);
    EXPECT_STREQ(text.cStr(), "-4 players");
}

// Wraps the va_list form so that a test can give size and count separately, which the safe_sprintf
// calls here do not.
s32 locFormat(char* buf, u32 size, u32 count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const s32 r = safe_vsnprintf(buf, size, count, format, args);
    va_end(args);
    return r;
}

TEST(SafeFormat, BoundedAndAlwaysTerminated)
{
    char buf[16];
    std::memset(buf, 'z', sizeof(buf));
    // The result is the full length of 20 that the text needed, not the 7 characters that fit, so
    // a result of size or more means the text was cut.
    EXPECT_EQ(safe_sprintf(buf, 8, "%s", "abcdefghijklmnopqrst"), 20);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(buf[8], 'z');

    std::memset(buf, 'z', sizeof(buf));
    // count smaller than size: at most count bytes formatted, terminator at size - 1 anyway.
    EXPECT_EQ(locFormat(buf, 8, 3, "%d", 12345), 5);
    EXPECT_STREQ(buf, "12");
    EXPECT_EQ(buf[7], '\0');

    EXPECT_EQ(safe_sprintf(nullptr, 8, "x"), -1);
    buf[0] = 'q';
    EXPECT_EQ(safe_sprintf(buf, 0, "x"), -1);
    EXPECT_EQ(buf[0], 'q');
    // A null format also returns -1 but empties the buffer, whereas size 0 has to leave it
    // untouched.
    EXPECT_EQ(locFormat(buf, 8, 8, nullptr), -1);
    EXPECT_STREQ(buf, "");
}

TEST(SmartLocIdTest, DefaultTextOnlyWithoutId)
{
    LocalisationManager manager; // empty table
    SmartLocId text(String8("Start"));
    EXPECT_STREQ(text.getText().cStr(), "Start");
    // Once an id is set it decides alone: a line missing from the table gives the marker, not the
    // default text.
    text.m_locId.value = 42;
    EXPECT_STREQ(text.getText().cStr(), "<MISSING:42>");

    ArchiveMemory out;
    text.serialize(out);
    ArchiveMemory in(out.getData(), out.getSize());
    SmartLocId back;
    back.serialize(in);
    EXPECT_FALSE(in.hasError());
    EXPECT_STREQ(back.m_defaultText.cStr(), "Start");
    EXPECT_EQ(back.m_locId.value, 42u);
}

} // namespace
} // namespace QAN
