/*
 * Round-trips strings, vectors and maps through an in-memory archive and feeds the reader damaged
 * input. The same serialize calls write or read depending on the archive's direction, so a test
 * fills an archive, rewinds it or copies its bytes, and serializes into a second object. Exact
 * byte strings pin the stored form, while truncated data and oversized counts must set the
 * archive's error flag and leave the affected containers empty.
 */
#include "core/archive/ArchiveMemory.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

#include "core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

std::string hexOf(const ArchiveMemory& a)
{
    std::string out;
    // Room for a space, two hex digits and the terminator.
    char byte[4];
    for (u32 i = 0; i < a.getSize(); ++i)
    {
        std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", a.getData()[i]);
        out += byte;
    }
    return out;
}

// Strings, a vector of strings, a map and a vector of vectors: every length
// and count the reader must bound.
struct Containers
{
    String8 title;
    vector<String8> words;
    map<u32, String8> byId;
    vector<vector<u16>> rows;

    // The order of these calls is the stored layout. The truncation test also relies on rows being
    // last, since a failure in an earlier member must leave rows empty too.
    void serialize(ArchiveMemory& a)
    {
        title.serialize(a);
        words.serialize(a);
        byId.serialize(a);
        rows.serialize(a);
    }
};

// Covers an empty string, map keys inserted out of order (30 before 4) and inner vectors of
// different lengths, one and two elements.
Containers sample()
{
    Containers c;
    c.title = "songs";
    c.words.push_back(String8("one"));
    c.words.push_back(String8(""));
    c.byId[30] = "thirty";
    c.byId[4] = "four";
    vector<u16> row;
    row.push_back(0x0102);
    c.rows.push_back(row);
    row.push_back(0x0304);
    c.rows.push_back(row);
    return c;
}

} // namespace

TEST(ContainerArchive, ByteForms)
{
    ArchiveMemory a(false);
    vector<u32> empty;
    empty.serialize(a);
    vector<u32> three;
    for (u32 v = 1; v <= 3; ++v)
        three.push_back(v);
    three.serialize(a);
    // The first four zero bytes are the whole empty vector, just its count. Then come count 3 and
    // the values, each as four bytes with the highest first.
    EXPECT_EQ(hexOf(a), "00 00 00 00 00 00 00 03 00 00 00 01 00 00 00 02 00 00 00 03");

    // Keys in key order whatever the insertion order; strings as length + bytes.
    ArchiveMemory m(false);
    map<u16, String8> byKey;
    byKey[9] = "n";
    byKey[2] = "tw";
    byKey.serialize(m);
    // Count 2, then key 0002 with length 2 and bytes 74 77 ("tw"), then key 0009 with length 1 and
    // byte 6E ("n").
    EXPECT_EQ(hexOf(m), "00 00 00 02 00 02 00 00 00 02 74 77 00 09 00 00 00 01 6E");
}

TEST(ContainerArchive, RoundTripReplacesOldContents)
{
    Containers in = sample();
    ArchiveMemory a(false);
    in.serialize(a);
    a.rewindForReading();

    Containers out;
    // These entries must vanish: reading replaces the contents and does not append or merge.
    out.words.push_back(String8("stale"));
    out.byId[1] = "stale";
    out.serialize(a);
    ASSERT_FALSE(a.hasError());
    EXPECT_EQ(a.getSeekPos(), a.getSize());
    EXPECT_TRUE(out.title == "songs");
    ASSERT_EQ(out.words.size(), 2u);
    EXPECT_TRUE(out.words[0] == "one");
    EXPECT_EQ(out.words[1].getLen(), 0u);
    ASSERT_EQ(out.byId.size(), 2u);
    EXPECT_TRUE(out.byId[4] == "four");
    EXPECT_TRUE(out.byId[30] == "thirty");
    EXPECT_EQ(out.byId.find(1), out.byId.end());
    ASSERT_EQ(out.rows.size(), 2u);
    ASSERT_EQ(out.rows[1].size(), 2u);
    EXPECT_EQ(out.rows[1][1], 0x0304);
}

TEST(ContainerArchive, EveryTruncationFailsCleanly)
{
    Containers in = sample();
    ArchiveMemory w(false);
    in.serialize(w);
    const std::vector<u8> full(w.getData(), w.getData() + w.getSize());

    LogSilencer quiet;
    // Stops one byte short of the full size, because the complete data would read without error.
    for (u32 cut = 0; cut < full.size(); ++cut)
    {
        ArchiveMemory r(full.data(), cut);
        Containers out;
        out.serialize(r);
        EXPECT_TRUE(r.hasError()) << "cut at " << cut;
        // The last container read is the one that failed or came after it.
        EXPECT_EQ(out.rows.size(), 0u) << "cut at " << cut;
    }
}

TEST(ContainerArchive, HostileCountsAllocateNothing)
{
    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
    };
    // In the second case two strings need at least two 4-byte lengths, but only 7 bytes follow the
    // count. In the third the count is plausible and the string's own length is the one that
    // overruns.
    const Case cases[] = {
        {"vector count near 4 G", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"two strings need 8 bytes", {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"string length past the end", {0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 'a'}},
    };
    LogSilencer quiet;
    for (const Case& c : cases)
    {
        ArchiveMemory a(c.bytes.data(), static_cast<u32>(c.bytes.size()));
        vector<String8> v;
        v.push_back(String8("old"));
        v.serialize(a);
        EXPECT_TRUE(a.hasError()) << c.name;
        EXPECT_EQ(v.size(), 0u) << c.name;
        // Space for the one old element may remain, but none may be reserved for the claimed
        // count.
        EXPECT_LE(v.capacity(), 1u) << c.name;
    }

    // A map's count is bounded by its key and value sizes together.
    const u8 mapBytes[] = {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};
    // Twelve bytes follow the count of 2. Two keys or two string lengths alone take 8 and would
    // fit, but two whole entries need at least 16.
    ArchiveMemory a(mapBytes, sizeof mapBytes);
    map<u32, String8> m;
    m.serialize(a);
    EXPECT_TRUE(a.hasError());
    EXPECT_EQ(m.size(), 0u);
}
