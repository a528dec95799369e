/*
 * Exercises the bundle format from both ends: bundles are built by hand or by BundleWriter in
 * memory, decoded into a SharableBundleHeader, and their files read back through
 * BundleEntryReader. Numbers in a bundle are big-endian, and copy offsets count from the end of
 * the table, whose position is the word at byte 12. The damage tests start from a bundle that
 * decodes, change one thing in it and expect a refusal. A wrong uncompressed size of a compressed
 * file, or a broken stream, gets past the table and is refused when the entry is read.
 */
#include "engine/file/FileTestSupport.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileMemoryShared.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "engine/file/BundleBootHeader.h"
#include "engine/file/BundleEntryReader.h"
#include "engine/file/BundleWriter.h"
#include "engine/file/SharableBundleHeader.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

using namespace QAN;
using QANTest::ByteBuilder;
using QANTest::getU32;

namespace
{

std::vector<u8> bytesOf(const std::string& text) { return std::vector<u8>(text.begin(), text.end()); }

// The memory file is local to this helper, so lookups made after it returns have to be answered
// from the table itself.
bool decode(const std::vector<u8>& bundle, SharableBundleHeader& table)
{
    auto file = QANTest::memoryFile(bundle);
    return table.readFromBundle(*file);
}

// Failures are reported with EXPECT because gtest's ASSERT macros return without a value and would
// not compile in a function that returns one. Writing does not use the writer up: a test may add
// more files and write again.
std::vector<u8> written(BundleWriter& writer)
{
    ArchiveMemory archive(false);
    EXPECT_TRUE(writer.write(archive));
    // Reserved whole, never grown by doubling: a bundle of some megabytes
    // must not ask the heap for twice its size.
    EXPECT_EQ(archive.getCapacity(), archive.getSize());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Every copy of the file, read back through the table.
std::vector<std::vector<u8>> readCopies(const std::vector<u8>& bundle, const char* path)
{
    SharableBundleHeader table;
    auto file = QANTest::memoryFile(bundle);
    EXPECT_TRUE(table.readFromBundle(*file));
    std::vector<std::vector<u8>> copies;
    const FileHeaderRuntimeLight* entry = table.getHeaderRuntime(Path(path));
    if (!entry)
    {
        // The empty result then also fails the caller's check on the number of copies.
        ADD_FAILURE() << path << " missing";
        return copies;
    }
    for (u32 i = 0; i < entry->getCopyCount(); ++i)
    {
        // The unqualified vector is the engine's container, so the bytes are copied over to a
        // std::vector for comparing.
        vector<u8> bytes;
        EXPECT_TRUE(BundleEntryReader::read(*file, table.m_FilesStart, *entry, i, bytes)) << path << " copy " << i;
        copies.emplace_back(bytes.begin(), bytes.end());
    }
    return copies;
}

// A minimal bundle written by hand: two entries, the first with a count word
// of 0x12 (two copies) and a stored size whose top bits are all that is set
// (a plain file), the second compressed.
std::vector<u8> handWrittenBundle()
{
    // The boot header is eleven words, 44 bytes, and its fourth word is the table end, 0x9E. The
    // entry count sits at 44 and the first entry at 48. That entry takes 61 bytes (12 of numbers,
    // 8 more, two 8-byte offsets, 6 for the directory, 11 for the name, 8 at the end) and the
    // second takes 49, so the table ends at 48 + 61 + 49 = 158, which is 0x9E.
    ByteBuilder b;
    b.hex("50EC12BA 00000003 00000005 0000009E 00000002 00000001 00000000 00000000 0000BEEF 00001234 00000007");
    b.hex("00000002");
    b.hex("00000012 00000005 F0000000 DEADBEEF DEADBEEF 0000000000000000 0000000000000005");
    b.hex("00000002").text("a/").hex("00000007").text("one.txt").word(StringID::StrToCRC("A/ONE.TXT")).hex("00000000");
    b.hex("00000001 0000000B 00000009 0000000000000000 000000000000000A");
    b.hex("00000000 00000005").text("b.bin").word(StringID::StrToCRC("B.BIN")).hex("00000000");
    // An edit that changes the length of an entry moves the table end, and the 0x9E in the boot
    // header has to follow.
    EXPECT_EQ(b.size(), 0x9Eu);
    // The copies of the first file cover 0 to 5 and 5 to 10, and the 9 stored bytes of the second
    // cover 10 to 19, so 24 bytes hold them. With less data behind the table the decode would
    // refuse the offsets.
    b.hex("000000000000000000000000000000000000000000000000"); // 24 bytes of data area
    return b.bytes();
}

} // namespace

TEST(BundleHeader, HandWrittenBundleDecodes)
{
    SharableBundleHeader table;
    ASSERT_TRUE(decode(handWrittenBundle(), table));
    EXPECT_EQ(table.m_FilesStart, 0x9Eu);
    EXPECT_EQ(table.m_DataSignature, 0xBEEFu);
    EXPECT_EQ(table.m_EngineSignature, 0x1234u);

    const FileHeaderRuntimeLight* one = table.getHeaderRuntime(Path("a/one.txt"));
    ASSERT_NE(one, nullptr);
    // The word 0x12 reads as 2: its higher bits are not part of the count.
    EXPECT_EQ(one->m_Count, 2u);
    EXPECT_EQ(one->getPosition(1), 5u);
    EXPECT_FALSE(one->isCompressed());
    EXPECT_EQ(table.fileGetPosition(Path("a/one.txt")), 0u);
    // The top bits of 0xF0000000 are masked off, so a plain file reports a stored size of 0 and
    // its length comes from fileGetSize.
    EXPECT_EQ(table.fileGetCompressedSize(Path("a/one.txt")), 0u);
    EXPECT_EQ(table.fileGetSize(Path("a/one.txt")), 5u);

    // Ids hash the upper-cased text: any spelling finds the entry.
    const Path shouted("B.BIN", Path::FLAG_KEEP_CASE);
    EXPECT_TRUE(table.fileExists(shouted));
    EXPECT_EQ(table.fileGetPosition(shouted), 10u);
    EXPECT_EQ(table.fileGetCompressedSize(shouted), 9u);
    EXPECT_EQ(table.fileGetSize(shouted), 11u);
    EXPECT_EQ(table.fileGetLastTimeWriteAccess(shouted), 0u);

    const Path absent("a/two.txt");
    EXPECT_EQ(table.getHeaderRuntime(absent), nullptr);
    EXPECT_FALSE(table.fileExists(absent));
    // A miss has all bits set because 0 is a real answer: "a/one.txt" has both position 0 and
    // stored size 0. The size of a missing file is 0, just like that of an empty one, so it cannot
    // serve as an existence check.
    EXPECT_EQ(table.fileGetPosition(absent), ~u64(0));
    EXPECT_EQ(table.fileGetCompressedSize(absent), ~u64(0));
    EXPECT_EQ(table.fileGetSize(absent), 0u);
}

TEST(BundleHeader, ReadOnlyTableKeepsItsEntries)
{
    SharableBundleHeader table;
    // Has to be set before the read. The read still succeeds and takes the boot header's values,
    // but it adds no entries, so this fresh table stays without files.
    table.m_bReadOnly = 1;
    ASSERT_TRUE(decode(handWrittenBundle(), table));
    EXPECT_FALSE(table.fileExists(Path("a/one.txt")));
    EXPECT_EQ(table.m_FilesStart, 0x9Eu);
}

TEST(BundleHeader, EntryCopiesOwnTheirOffsets)
{
    FileHeaderRuntimeLight entry;
    const u64 offsets[3] = {100, 5000, 9000};
    ASSERT_TRUE(entry.setPositions(offsets, 3));
    FileHeaderRuntimeLight copy(entry);
    FileHeaderRuntimeLight assigned;
    assigned = entry;
    const u64 moved[1] = {7};
    // Changes the source after both copies were made. If they shared its storage, they would now
    // show one offset of 7 instead of their three.
    ASSERT_TRUE(entry.setPositions(moved, 1));
    for (const FileHeaderRuntimeLight* e : {&copy, &assigned})
    {
        ASSERT_EQ(e->getCopyCount(), 3u);
        EXPECT_EQ(e->getPosition(0), 100u);
        EXPECT_EQ(e->getPosition(2), 9000u);
    }
    EXPECT_EQ(entry.getCopyCount(), 1u);
    EXPECT_EQ(entry.getPosition(0), 7u);
}

TEST(BundleWriter, PlainCompressedAndCopiesReadBackExactly)
{
    const std::vector<u8> plain = bytesOf("plain bytes, stored as they are");
    std::vector<u8> compressible;
    for (int i = 0; i < 4000; ++i)
        compressible.push_back(u8("packed"[i % 6]));
    const std::vector<u8> spread = bytesOf("three copies apart");
    const std::vector<u8> chosen = bytesOf("three copies where asked");
    const u64 offsets[3] = {100, 5000, 9000};

    BundleWriter writer;
    writer.header().uEngineSignature = 0xABCD;
    ASSERT_TRUE(writer.addFile(Path("data/plain.txt"), plain.data(), u32(plain.size()), BundleWriter::Storage_Plain));
    ASSERT_TRUE(writer.addFile(Path("data/packed.bin"), compressible.data(), u32(compressible.size()),
                               BundleWriter::Storage_Compressed));
    ASSERT_TRUE(writer.addFile(Path("data/spread.dat"), spread.data(), u32(spread.size()),
                               BundleWriter::Storage_Plain, 3));
    // These offsets are relative to the data area, like those in the table, and not to the start
    // of the file.
    ASSERT_TRUE(writer.addFileAt(Path("chosen.dat"), chosen.data(), u32(chosen.size()), BundleWriter::Storage_Plain,
                                 offsets, 3));
    // An empty file has nothing to compress: although compression is asked for, the entry comes
    // out as a plain one.
    ASSERT_TRUE(writer.addFile(Path("empty.txt"), nullptr, 0, BundleWriter::Storage_Compressed));
    const std::vector<u8> bundle = written(writer);

    SharableBundleHeader table;
    ASSERT_TRUE(decode(bundle, table));
    EXPECT_EQ(table.m_EngineSignature, 0xABCDu);
    EXPECT_EQ(getU32(bundle, 16), 5u); // uFilesCount
    EXPECT_EQ(getU32(bundle, 20), 1u); // bCompressed

    const FileHeaderRuntimeLight* packed = table.getHeaderRuntime(Path("data/packed.bin"));
    ASSERT_NE(packed, nullptr);
    EXPECT_TRUE(packed->isCompressed());
    EXPECT_LT(packed->m_CompressedSize, compressible.size());
    EXPECT_FALSE(table.getHeaderRuntime(Path("empty.txt"))->isCompressed());

    const FileHeaderRuntimeLight* chosenEntry = table.getHeaderRuntime(Path("chosen.dat"));
    ASSERT_NE(chosenEntry, nullptr);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(chosenEntry->getPosition(i), offsets[i]);
    // Where these copies land is the writer's choice, so only their number and rising order are
    // checked. Offsets given to addFileAt must come back exactly.
    const FileHeaderRuntimeLight* spreadEntry = table.getHeaderRuntime(Path("data/spread.dat"));
    ASSERT_EQ(spreadEntry->getCopyCount(), 3u);
    EXPECT_LT(spreadEntry->getPosition(0), spreadEntry->getPosition(1));
    EXPECT_LT(spreadEntry->getPosition(1), spreadEntry->getPosition(2));

    struct Expected
    {
        const char* path;
        const std::vector<u8>* bytes;
        size_t copies;
    };
    const std::vector<u8> none;
    for (const Expected& e : {Expected{"data/plain.txt", &plain, 1}, Expected{"data/packed.bin", &compressible, 1},
                              Expected{"data/spread.dat", &spread, 3}, Expected{"chosen.dat", &chosen, 3},
                              Expected{"empty.txt", &none, 1}})
    {
        const auto copies = readCopies(bundle, e.path);
        ASSERT_EQ(copies.size(), e.copies) << e.path;
        for (const auto& copy : copies)
            EXPECT_EQ(copy, *e.bytes) << e.path;
    }
}

TEST(BundleWriter, RefusesWhatTheReaderCouldNotUse)
{
    const u8 data[4] = {1, 2, 3, 4};
    const u64 backwards[2] = {50, 10};
    const u64 first[2] = {0, 10};
    const u64 overlapping[1] = {2};
    BundleWriter writer;
    ASSERT_TRUE(writer.addFile(Path("a/b.txt"), data, 4, BundleWriter::Storage_Plain));
    // Differs from the first path only in case, so it has the same id, and the table could not
    // hold both.
    EXPECT_FALSE(writer.addFile(Path("A/B.TXT", Path::FLAG_KEEP_CASE), data, 4, BundleWriter::Storage_Plain));
    EXPECT_FALSE(writer.addFile(Path("../up.txt"), data, 4, BundleWriter::Storage_Plain));
    EXPECT_FALSE(writer.addFile(Path("dir/"), data, 4, BundleWriter::Storage_Plain));
    // 70 characters, while the reader takes base names of at most 64.
    EXPECT_FALSE(writer.addFile(Path(std::string(70, 'x').c_str()), data, 4, BundleWriter::Storage_Plain));
    EXPECT_FALSE(writer.addFile(Path("c.txt"), data, 4, BundleWriter::Storage_Plain, 16));
    EXPECT_FALSE(writer.addFile(Path("c.txt"), data, 4, BundleWriter::Storage_Plain, 0));
    // Offsets must rise, as the reader refuses a table where they do not.
    EXPECT_FALSE(writer.addFileAt(Path("c.txt"), data, 4, BundleWriter::Storage_Plain, backwards, 2));
    // A refused file leaves nothing behind: the count is unchanged and "c.txt" can still be added
    // below.
    EXPECT_EQ(writer.getFileCount(), 1u);

    // Chosen copies may not overlap each other; placed files go around them.
    ASSERT_TRUE(writer.addFileAt(Path("c.txt"), data, 4, BundleWriter::Storage_Plain, first, 2));
    const std::vector<u8> bundle = written(writer);
    SharableBundleHeader table;
    ASSERT_TRUE(decode(bundle, table));
    // "c.txt" holds 0 to 4 and 10 to 14, so the four bytes of "a/b.txt" go into the gap at 4,
    // although that file was added first.
    EXPECT_EQ(table.fileGetPosition(Path("a/b.txt")), 4u);
    // Offset 2 runs into the copy of "c.txt" at 0. Adding the file succeeds, since a clash between
    // files shows only once write lays everything out.
    ASSERT_TRUE(writer.addFileAt(Path("d.txt"), data, 4, BundleWriter::Storage_Plain, overlapping, 1));
    ArchiveMemory archive(false);
    EXPECT_FALSE(writer.write(archive));
}

// Damage to a bundle of one entry "ab/x.txt" stored three times. Offsets in
// it: table at 44 (count), entry at 48 (count word), 52 (size), 56 (stored
// size), 68/76/84 (copy offsets), 92 (directory length), 96 ("ab/"), 99
// (base-name length), 103 ("x.txt"); data area at 116.
class BundleHeaderDamage : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<u8> data = bytesOf("0123456789");
        BundleWriter writer;
        ASSERT_TRUE(writer.addFile(Path("ab/x.txt"), data.data(), u32(data.size()), BundleWriter::Storage_Plain, 3));
        m_bundle = written(writer);
        // The cases below patch fixed byte positions, so the layout is pinned here: the table ends
        // at 116, and three copies of 10 bytes make 146. The undamaged bundle must also decode, or
        // the failures expected later would prove nothing.
        ASSERT_EQ(getU32(m_bundle, 12), 116u);
        ASSERT_EQ(m_bundle.size(), 146u);
        SharableBundleHeader table;
        ASSERT_TRUE(decode(m_bundle, table));
    }
    std::vector<u8> m_bundle;
};

TEST_F(BundleHeaderDamage, EveryTruncationFails)
{
    LogSilencer silencer;
    // The last copy ends exactly at byte 146, so losing even one byte cuts into it. A failed read
    // must also leave no entries behind.
    for (size_t size = 0; size < m_bundle.size(); ++size)
    {
        SharableBundleHeader table;
        EXPECT_FALSE(decode(std::vector<u8>(m_bundle.begin(), m_bundle.begin() + long(size)), table)) << size;
        EXPECT_TRUE(table.m_mapFiles.m_files.empty());
    }
}

TEST_F(BundleHeaderDamage, DamagedFieldsFail)
{
    struct Case
    {
        const char* what;
        size_t at;
        u32 value;
    };
    // Each value breaks one rule, often by the smallest step: 43 is one less than the 44-byte boot
    // header, 147 one more than the file, and 31 one more than the 30 bytes of data. Offsets are 8
    // bytes wide, so 72 and 88 are the low halves of the first and third, and 84 is a high half.
    // The first offset becomes 15, which still fits in the file but lies behind the second, 10.
    const Case cases[] = {
        {"wrong magic", 0, 0x50EC12BB},
        {"table end inside the boot header", 12, 43},
        {"table end past the file", 12, 147},
        {"table end cutting the entry", 12, 115},
        {"entry count past the table", 44, 2},
        {"huge entry count", 44, 0xFFFFFFFF},
        {"copy offset past the file", 88, 1000},
        {"copy offset near 2^64", 84, 0xFFFFFFFF},
        {"offsets out of order", 72, 15},
        {"size past the file", 52, 31},
        {"directory length past the table", 92, 0x60},
        {"base-name length over 64", 99, 65},
    };
    LogSilencer silencer;
    for (const Case& c : cases)
    {
        std::vector<u8> bundle = m_bundle;
        QANTest::putU32(bundle, c.at, c.value);
        SharableBundleHeader table;
        EXPECT_FALSE(decode(bundle, table)) << c.what;
        EXPECT_FALSE(table.fileExists(Path("ab/x.txt"))) << c.what;
    }
}

TEST_F(BundleHeaderDamage, MalformedPathsFail)
{
    // Edits of the stored text "ab/" and "x.txt" that name no data file.
    struct Case
    {
        const char* what;
        size_t at;
        const char* text;
    };
    const Case cases[] = {
        {"parent directory", 96, ".."},      {"current directory", 96, "./"}, {"leading separator", 96, "/b"},
        {"NUL in the directory", 97, "\0"},  {"NUL in the base name", 104, "\0"},
        {"separator in the base name", 104, "/"}, {"base name \"..\"", 103, ".."},
    };
    LogSilencer silencer;
    for (const Case& c : cases)
    {
        std::vector<u8> bundle = m_bundle;
        // The text "\0" looks empty to a string length, so it counts as one byte here. Otherwise
        // the NUL cases would change nothing and the bundle would decode.
        const size_t length = c.text[0] ? std::char_traits<char>::length(c.text) : 1;
        for (size_t i = 0; i < length; ++i)
            bundle[c.at + i] = u8(c.text[i]);
        if (c.at == 103)
        {
            // Base name ".." alone: length 2 and the rest of the entry moved up.
            QANTest::putU32(bundle, 99, 2);
            // Removes the left-over "txt", 3 bytes, so the table end drops from 116 to 113 and the
            // ids follow the shortened name directly. Both patched words lie before the cut and
            // keep their places.
            bundle.erase(bundle.begin() + 105, bundle.begin() + 108);
            QANTest::putU32(bundle, 12, 113);
        }
        SharableBundleHeader table;
        EXPECT_FALSE(decode(bundle, table)) << c.what;
    }
}

TEST(BundleEntryReader, InflatesToExactlyTheIndexedSize)
{
    std::vector<u8> text;
    for (int i = 0; i < 2000; ++i)
        text.push_back(u8('a' + i % 7));
    BundleWriter writer;
    ASSERT_TRUE(writer.addFile(Path("z.bin"), text.data(), u32(text.size()), BundleWriter::Storage_Compressed));
    const std::vector<u8> bundle = written(writer);
    const size_t entry = 48; // the only entry's numbers
    const u32 filesStart = getU32(bundle, 12);
    const u32 stored = getU32(bundle, entry + 8);

    struct Case
    {
        const char* what;
        size_t at;
        u32 value;
        bool ok;
    };
    // An offset of 0 means no damage. Offsets inside the table are overwritten with the value,
    // while those in the data area have bits flipped and ignore it.
    const Case cases[] = {
        {"as written", 0, 0, true},
        {"indexed size one byte short", entry + 4, u32(text.size() - 1), false},
        {"indexed size one byte long", entry + 4, u32(text.size() + 1), false},
        {"indexed size beyond any inflate", entry + 4, 0xFFFFFFFF, false},
        {"damaged stream", filesStart + stored - 2, 0, false},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> damaged = bundle;
        if (c.at)
        {
            if (c.at >= filesStart)
                damaged[c.at] ^= 0x5A;
            else
                QANTest::putU32(damaged, c.at, c.value);
        }
        SharableBundleHeader table;
        auto file = QANTest::memoryFile(damaged);
        // The table decodes in each case, even with a size of 0xFFFFFFFF: for a compressed entry
        // the uncompressed size can be checked only by inflating.
        ASSERT_TRUE(table.readFromBundle(*file)) << c.what;
        const FileHeaderRuntimeLight* e = table.getHeaderRuntime(Path("z.bin"));
        ASSERT_NE(e, nullptr);
        vector<u8> out;
        EXPECT_EQ(BundleEntryReader::read(*file, table.m_FilesStart, *e, 0, out), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(std::vector<u8>(out.begin(), out.end()), text);
        else
            EXPECT_EQ(out.size(), 0u) << c.what;
        // Copies are numbered from 0, so index 1 is past the end of an entry with a single copy.
        EXPECT_FALSE(BundleEntryReader::read(*file, table.m_FilesStart, *e, 1, out)) << "no second copy";
    }
}
