/*
 * Checks how a command line is split at semicolons into key and value pairs, and how those pairs
 * are then looked up. A piece without a key is filed under the default key given to the
 * constructor, here "map". Keys are stored in lower case while values keep theirs, and lookups
 * ignore case and answer from the first matching pair.
 */
#include "core/common/CommandArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace QAN
{
namespace
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the pairs into standard strings by explicit length, so that whole lists compare with one
// EXPECT_EQ.
Pairs parse(const char* line)
{
    CommandArgs args("map", line);
    Pairs out;
    for (const CommandArgs::coupleKeyValue& kv : args.getKeyValues())
        out.emplace_back(std::string(kv.m_szCommand.cStr(), kv.m_szCommand.getLen()),
                         std::string(kv.m_szValue.cStr(), kv.m_szValue.getLen()));
    return out;
}

TEST(CommandArgs, SplitsAndParsesPieces)
{
    const struct
    {
        const char* line;
        Pairs expected;
    } cases[] = {
        {"", {}},
        {"x", {}},
        {"nologos=1", {{"nologos", "1"}}},
        {"Language=French", {{"language", "French"}}},
        {"mymap", {{"map", "mymap"}}},
        {"\"my map\"", {{"map", "my map"}}},
        {"\"open", {{"map", "open"}}},
        {"close\"", {{"map", "close"}}},
        {"\"\"", {{"map", ""}}},
        {"a=b=c", {{"b", "c"}}},
        {"=x", {{"map", "x"}}},
        {"a==b", {{"map", "b"}}}, // empty text before the last '='
        {"k=", {{"k", ""}}},
        {"a=1;b;cc;d=2", {{"a", "1"}, {"map", "cc"}, {"d", "2"}}},
        {"nologos = 1", {{"nologos ", " 1"}}},
        {";;a=1;;", {{"a", "1"}}},
        {"MixedKEY=MixedValue", {{"mixedkey", "MixedValue"}}},
    };
    // A lone character without '=' is dropped, as "x" and the "b" in the fourth-last row's
    // neighbour show, whereas "cc" is kept. With several '=' the last one starts the value and the
    // text between the last two is the key, so "a=b=c" gives b and c. Spaces are not trimmed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse(c.line), c.expected);
    }
}

TEST(CommandArgs, LookupsMatchTheFirstPairCaseInsensitively)
{
    // Holds fps twice and two bare pieces, "first" and "second", which share the key "map", so
    // each lookup below shows that the earlier pair wins.
    const CommandArgs args("map", "NoLogos=1;fps=-30;rate=abc;nosound=0;mute=;verbose=no;first;second;fps=60");
    String8 value("untouched");
    EXPECT_TRUE(args.find("nologos", value));
    EXPECT_TRUE(value == "1");
    EXPECT_TRUE(args.find("NOLOGOS", value));
    EXPECT_TRUE(args.find("map", value));
    EXPECT_TRUE(value == "first");

    value = "untouched";
    EXPECT_FALSE(args.find("missing", value));
    EXPECT_TRUE(value == "untouched");

    EXPECT_EQ(args.getValueI32("fps", 7), -30);
    // A value that is present but not a number gives 0; the caller's default is used only when the
    // key is missing.
    EXPECT_EQ(args.getValueI32("rate", 7), 0);
    EXPECT_EQ(args.getValueI32("missing", 7), 7);

    EXPECT_TRUE(args.isSet("nologos"));
    // Any value other than "0" or empty counts as set here, even "no".
    EXPECT_TRUE(args.isSet("verbose"));
    EXPECT_FALSE(args.isSet("nosound"));
    EXPECT_FALSE(args.isSet("mute"));
    EXPECT_FALSE(args.isSet("missing"));
}

TEST(CommandArgs, EmptyLineAnswersNothing)
{
    const CommandArgs args("map", "");
    String8 value("kept");
    EXPECT_EQ(args.getKeyValues().size(), 0u);
    EXPECT_FALSE(args.find("map", value));
    EXPECT_TRUE(value == "kept");
    EXPECT_EQ(args.getValueI32("map", 42), 42);
    EXPECT_FALSE(args.isSet("map"));
}

TEST(CommandArgs, KeysAndValuesLongerThanAnyFixedBufferStayWhole)
{
    // The host passes its real argument vector, so a piece may be of any length.
    const std::string longKey(3000, 'K');
    const std::string longValue(5000, 'v');
    // Four pieces: a short pair, a long key with a long value, a quoted long value without a key,
    // and a long key cut off from its value by a doubled '='.
    const std::string line = "a=1;" + longKey + "=" + longValue + ";\"" + longValue + "\";" + longKey + "==tail";
    const Pairs pairs = parse(line.c_str());
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[1].first, std::string(3000, 'k'));
    EXPECT_EQ(pairs[1].second, longValue);
    EXPECT_EQ(pairs[2].first, "map");
    EXPECT_EQ(pairs[2].second, longValue);
    EXPECT_EQ(pairs[3].first, "map"); // empty text between the two '='
    EXPECT_EQ(pairs[3].second, "tail");

    const CommandArgs args("map", line.c_str());
    String8 value;
    // The key is passed in upper case although it is stored in lower case.
    EXPECT_TRUE(args.find(String8(longKey.c_str()), value));
    EXPECT_EQ(value.getLen(), 5000u);
}

} // namespace
} // namespace QAN
