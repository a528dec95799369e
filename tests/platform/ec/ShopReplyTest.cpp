/*
 * Feeds shop replies, as text of key=value lines, to the parser and checks the Reply it fills. One
 * test reads two good replies field by field; the other goes through malformed or oversized ones,
 * each of which must be refused and leave nothing of itself behind.
 */
#include "platform/ec/ec.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Passes the length along with the data, so the parser is told where the text ends and needs no
// terminator.
bool parse(const std::string& text, ec::Reply& reply, u32 maxSets = ec::REPLY_MAX_SETS)
{
    return ec::parseReply(text.data(), text.size(), reply, maxSets);
}

} // namespace

TEST(ShopReply, ASetListReadsWithItsPricingIndexesAndAttributes)
{
    const std::string text = "result=0\ntotal=2\nbalance=800\nsync=1\n"
                             "set=0001000573514b45,0\npricing=11,200,POINTS,1\nindex=1\nindex=7\n"
                             "attr=name=Caf%C3%A9 Song\nattr=longdesc=a=b%25\n"
                             "set=0001000573514b45,1\n";
    ec::Reply reply;
    ASSERT_TRUE(parse(text, reply));
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.total, 2u);
    EXPECT_EQ(reply.balance, 800);
    EXPECT_TRUE(reply.sync);
    ASSERT_EQ(reply.sets.size(), 2u);
    const ec::ECContentCatalogInfo& first = reply.sets[0];
    // Read as sixteen hexadecimal digits; the 0 or 1 after the comma becomes titleIncluded.
    EXPECT_EQ(first.titleId, 0x0001000573514b45ull);
    ASSERT_EQ(first.licensePricings.size(), 1u);
    EXPECT_EQ(first.licensePricings[0].itemId, 11);
    EXPECT_EQ(first.licensePricings[0].price.amount, "200");
    // Lines such as index and attr belong to the set line before them, so both indexes land in the
    // first set.
    EXPECT_EQ(first.contentIndexes, (std::vector<u16>{1, 7}));
    ASSERT_EQ(first.attributes.size(), 2u);
    EXPECT_EQ(first.attributes[0].value, "Caf\xC3\xA9 Song");
    EXPECT_EQ(first.attributes[1].name, "longdesc");
    // The name ends at the first equals sign and later ones stay in the value; %25 is then
    // decoded, which turns a=b%25 into a=b%.
    EXPECT_EQ(first.attributes[1].value, "a=b%");
    EXPECT_TRUE(reply.sets[1].titleIncluded);
    EXPECT_TRUE(reply.sets[1].licensePricings.empty()); // no longer sold

    // A shop error is still a well-formed reply: the parse succeeds and the negative code arrives
    // in result.
    ASSERT_TRUE(parse("result=-4079\ncustomer=204079\ncontent=3,16384,0\nneed=2,3\n", reply));
    EXPECT_EQ(reply.result, -4079);
    EXPECT_EQ(reply.customer, 204079);
    ASSERT_EQ(reply.contents.size(), 1u);
    EXPECT_EQ(reply.contents[0].size, 16384u);
    EXPECT_EQ(reply.requirement.userBlocks, 2);
    EXPECT_EQ(reply.requirement.userInodes, 3);
}

TEST(ShopReply, HostileRepliesAreRefusedWhole)
{
    std::string manySets = "result=0\n";
    for (int i = 0; i < 3; ++i)
        manySets += "set=0001000573514b45,0\n";
    std::string manyAttributes = "result=0\nset=0001000573514b45,0\n";
    // Runs to the limit inclusive, which makes one attribute more than a set may hold.
    for (u32 i = 0; i <= ec::REPLY_MAX_ATTRIBUTES; ++i)
        manyAttributes += "attr=a=b\n";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"no result", "balance=3\n"},
        {"a last line without a line feed", "result=0"},
        {"a result twice", "result=0\nresult=0\n"},
        {"an unknown key", "result=0\npath=../x\n"},
        {"a carriage return", "result=0\r\n"},
        {"a control byte", std::string("result=0\nset=0001000573514b45,0\nattr=n=a\x01\n")},
        {"a NUL by escape", "result=0\nset=0001000573514b45,0\nattr=n=a%00b\n"},
        {"a broken escape", "result=0\nset=0001000573514b45,0\nattr=n=a%4\n"},
        {"an attribute before any set", "result=0\nattr=n=v\n"},
        {"an attribute without a name", "result=0\nset=0001000573514b45,0\nattr==v\n"},
        {"a short title id", "result=0\nset=1234,0\n"},
        {"an index past 16 bits", "result=0\nset=0001000573514b45,0\nindex=65536\n"},
        {"a negative balance", "result=0\nbalance=-5\n"},
        {"a number with a tail", "result=0\ntotal=12x\n"},
        {"a result past 32 bits", "result=99999999999\n"},
        {"a pricing with two of its four fields", "result=0\nset=0001000573514b45,0\npricing=1,2\n"},
        {"a pricing with a field too many", "result=0\nset=0001000573514b45,0\npricing=1,2,P,0,9\n"},
        {"more sets than asked", manySets},
        {"more attributes than a set holds", manyAttributes},
        {"an attribute value past its limit",
         "result=0\nset=0001000573514b45,0\nattr=n=" + std::string(ec::REPLY_MAX_VALUE + 1, 'x') + "\n"},
        {"a reply past its limit", "result=0\n" + std::string(ec::REPLY_MAX_BYTES, '\n')},
    };
    for (const auto& c : cases)
    {
        ec::Reply reply;
        // Differs from the 0 expected below, so a parser that returned early without resetting the
        // reply would be noticed.
        reply.result = 7;
        // The limit of 2 is what the three sets of manySets exceed; the other cases hold one set
        // at most and fail for their own reason.
        EXPECT_FALSE(parse(c.text, reply, 2)) << c.what;
        EXPECT_EQ(reply.result, 0) << c.what;
        // Several cases break after a good set line, so the sets already read must be dropped as
        // well.
        EXPECT_TRUE(reply.sets.empty()) << c.what;
    }
}
