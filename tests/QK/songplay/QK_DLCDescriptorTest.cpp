// The downloaded-content descriptor: written and read back by the engine's
// archive, and the files it must refuse without reading past their end.

#include "QK/gameplay/Managers/QK_DLCDescriptor.h"
#include "core/archive/ArchiveMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Big-endian descriptor bytes as a pack would carry them.
struct DescriptorBytes
{
    std::vector<u8> bytes;
    // Appends v most significant byte first: the shift runs 24, 16, 8, 0, so word(5) adds 00 00 00
    // 05 whatever the byte order of the host. Like the other builders it returns *this, so a whole
    // file is one chained expression.
    DescriptorBytes& word(u32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<u8>(v >> shift));
        return *this;
    }
    DescriptorBytes& text(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The length prefix comes from s.size(), so a NUL inside s is counted. A file with a wrong
    // length has to be spelled with word() and text() instead.
    DescriptorBytes& name(const std::string& s) { return word(static_cast<u32>(s.size())).text(s); }
};

// Writes magic, version, edition 5 and count. Nothing ties count to the names added afterwards,
// which lets a caller declare more names than it supplies.
DescriptorBytes header(u32 count, u32 version = 1, const char* magic = "QKLC")
{
    return DescriptorBytes().text(magic).word(version).word(5).word(count);
}

bool readInto(QK_DLCDescriptor& descriptor, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), static_cast<u32>(bytes.size()));
    return descriptor.serialize(archive);
}

} // namespace

TEST(DLCDescriptor, WrittenAndReadBackKeepsEditionAndNamesInOrder)
{
    QK_DLCDescriptor written;
    written.m_qkVersion = 7;
    for (const char* name : {"ShopSong", "Shop_Mashup", "b-side"})
        written.m_songNames.push_back(String8(name));
    ArchiveMemory archive;
    ASSERT_TRUE(written.serialize(archive));
    // The span is copied into a vector so that the same bytes serve both the comparison and the
    // read below.
    const std::vector<u8> bytes(archive.getData(), archive.getData() + archive.getSize());
    const DescriptorBytes expected =
        DescriptorBytes().text("QKLC").word(1).word(7).word(3).name("ShopSong").name("Shop_Mashup").name("b-side");
    EXPECT_EQ(bytes, expected.bytes) << "magic, version, edition, count, then length-prefixed names";

    QK_DLCDescriptor read;
    ASSERT_TRUE(readInto(read, bytes));
    EXPECT_EQ(read.m_qkVersion, 7);
    ASSERT_EQ(read.m_songNames.size(), 3u);
    EXPECT_STREQ(read.m_songNames[0].cStr(), "ShopSong");
    EXPECT_STREQ(read.m_songNames[2].cStr(), "b-side");

    QK_DLCDescriptor empty;
    ASSERT_TRUE(readInto(empty, header(0).bytes)) << "a pack of no songs is valid";
    // 5 is the edition header() writes, so the field is read even when no name follows.
    EXPECT_EQ(empty.m_qkVersion, 5);
    EXPECT_EQ(empty.m_songNames.size(), 0u);
}

TEST(DLCDescriptor, RefusedFilesLeaveTheDescriptorAsItWas)
{
    // All 512 names are really present, so the bytes agree with the count and the count itself is
    // the reason to refuse.
    DescriptorBytes tooMany = header(512);
    for (int i = 0; i < 512; ++i)
        tooMany.name("S");
    const struct
    {
        const char* what;
        // The row with a NUL gives std::string the length 3, because building it from the literal
        // alone would stop at "a".
        std::vector<u8> bytes;
    } refused[] = {
        {"version 2", header(1, 2).name("A").bytes},
        {"another magic", header(1, 1, "QKLD").name("A").bytes},
        {"truncated header", DescriptorBytes().text("QKLC").word(1).word(5).bytes},
        {"count past the bytes", header(1000).name("A").bytes},
        {"count over 511", tooMany.bytes},
        {"name length past the end", header(1).word(40).text("Short").bytes},
        {"second name missing", header(2).name("A").bytes},
        {"slash", header(1).name("a/b").bytes},
        {"parent", header(1).name("..").bytes},
        {"absolute", header(1).name("/etc").bytes},
        {"NUL inside", header(1).name(std::string("a\0b", 3)).bytes},
        {"empty name", header(1).word(0).bytes},
        {"65 characters", header(1).name(std::string(65, 'x')).bytes},
    };
    for (const auto& c : refused)
    {
        QK_DLCDescriptor descriptor;
        // Edition 3 and "Kept" differ from what the rows carry (edition 5, other names), so a read
        // that fails halfway after storing something shows up in the checks below.
        descriptor.m_qkVersion = 3;
        descriptor.m_songNames.push_back(String8("Kept"));
        // An exact heap copy: a read past the end is caught by the sanitizer.
        EXPECT_FALSE(readInto(descriptor, c.bytes)) << c.what;
        EXPECT_EQ(descriptor.m_qkVersion, 3) << c.what;
        // Fatal, because the next line indexes element 0.
        ASSERT_EQ(descriptor.m_songNames.size(), 1u) << c.what;
        EXPECT_STREQ(descriptor.m_songNames[0].cStr(), "Kept") << c.what;
    }
    // The other side of the 65 character row: 64 is the longest name accepted.
    QK_DLCDescriptor longest;
    EXPECT_TRUE(readInto(longest, header(1).name(std::string(64, 'x')).bytes)) << "64 characters are taken";
}
