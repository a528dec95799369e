/*
 * Checks the tables that tell which bundle holds a file: decoding, refusal of damaged bytes, the
 * writer, and lookups over several loaded tables. Tables come either from bytes laid out by hand,
 * which pin the format independently of the writer, or from the writer, whose output is then
 * decoded. Single tables are decoded from memory. The fixture at the end puts written tables under
 * a temporary data root and loads them by path, where load order and engine signature matter.
 */
#include "engine/file/FileTestSupport.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileMemoryShared.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/file/Fat/FatBase.h"
#include "engine/file/Fat/GlobalFat.h"
#include "engine/file/Fat/GlobalFatWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;
using QANTest::ByteBuilder;

namespace
{

// Tables name files by the id of their path, so fixtures derive ids the same way the lookups do.
u32 idOf(const char* path) { return Path(path).getStringID().getId(); }

std::string text(const Path& path) { return path.toString8().cStr(); }

// The defaults pass 0 for both checks. Hand-written tables carry signature 0x1234 and still
// decode, so a refusal in the damage tests comes from the bytes and not from the signature.
bool decode(const std::vector<u8>& bytes, FatBase& table, u32 expected = 0, int test = 0)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    return table.serialize(archive, expected, test);
}

// A table written by hand: four files and two bundles.
std::vector<u8> handWrittenTable()
{
    // Layout: magic, signature, version, file count; for each file its id, a u32 count and one
    // byte per bundle id; then the bundle count and, for each bundle, an id byte and a
    // length-prefixed name.
    ByteBuilder b;
    b.text("ZOPH").hex("00001234 00000001");
    b.hex("00000004");
    b.word(idOf("a/one.txt")).hex("00000001 03");
    b.word(idOf("b.bin")).hex("00000002 03 05");  // held by two bundles: the first answers
    b.word(idOf("none.txt")).hex("00000000");     // known, held by no bundle
    b.word(idOf("lost.txt")).hex("00000001 09");  // bundle 9 is not named below
    b.hex("00000002");
    b.hex("03").string("bundle");
    b.hex("05").string("patch");
    return b.bytes();
}

std::vector<u8> writtenTable(const GlobalFatWriter& writer, u32 signature)
{
    // Built with false, the archive takes output instead of reading given bytes. The result is
    // copied into a vector because the archive ends with this function.
    ArchiveMemory archive(false);
    EXPECT_TRUE(writer.write(archive, signature));
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

} // namespace

TEST(FatBase, HandWrittenTableResolvesBesideTheTableFile)
{
    const std::vector<u8> bytes = handWrittenTable();
    auto file = QANTest::memoryFile(bytes);
    FatBase table;
    // The last two arguments ask for signature 0x1234, which the table carries. Bundles are then
    // expected in the table's own directory, dlc/7.
    ASSERT_TRUE(table.load(*file, Path("dlc/7/secure_fat.gf"), 0x1234, 1));
    EXPECT_EQ(table.getEngineSignature(), 0x1234u);
    EXPECT_EQ(table.getFileCount(), 4u);
    // FLAG_KEEP_CASE hands over the capitals unchanged, so a match shows that case does not matter
    // to the table.
    EXPECT_TRUE(table.isFat(Path("DLC/7/Secure_Fat.GF", Path::FLAG_KEEP_CASE)));
    EXPECT_FALSE(table.isFat(Path("dlc/8/secure_fat.gf")));

    struct Case
    {
        const char* file;
        const char* bundle;
    };
    const Case cases[] = {
        {"a/one.txt", "dlc/7/bundle"}, {"A/ONE.TXT", "dlc/7/bundle"}, {"b.bin", "dlc/7/bundle"},
        {"none.txt", ""},              {"lost.txt", ""},              {"unknown.txt", ""},
    };
    // An id listed without bundles, one whose bundle is unnamed and an unlisted one give the same
    // empty path.
    for (const Case& c : cases)
        EXPECT_EQ(text(table.findBundleContaining(Path(c.file, Path::FLAG_KEEP_CASE))), c.bundle) << c.file;
}

TEST(FatBase, TableAtTheDataRootNamesBareBundles)
{
    FatBase table;
    auto file = QANTest::memoryFile(handWrittenTable());
    // The table path has no directory part, so the bundle name comes back without a prefix. The
    // expected signature 0 differs from the table's 0x1234 and is let through because the last
    // argument is 0.
    ASSERT_TRUE(table.load(*file, Path("secure_fat.gf"), 0, 0));
    EXPECT_EQ(text(table.findBundleContaining(Path("a/one.txt"))), "bundle");
}

TEST(FatBase, WriterOutputDecodes)
{
    GlobalFatWriter writer;
    const u8 one[1] = {0};
    // The order counts, not the value: bundle 1 is listed first, so x/both.txt must resolve to
    // bundle_1.
    const u8 two[2] = {1, 0};
    ASSERT_TRUE(writer.addBundle(0, String8("bundle")));
    ASSERT_TRUE(writer.addBundle(1, String8("bundle_1")));
    ASSERT_TRUE(writer.addFile(StringID(idOf("x/first.txt")), one, 1));
    ASSERT_TRUE(writer.addFile(StringID(idOf("x/both.txt")), two, 2));
    ASSERT_TRUE(writer.addFile(StringID(idOf("x/nowhere.txt")), nullptr, 0));

    struct Refused
    {
        const char* what;
        bool result;
    };
    // These calls run on the same writer before it is written. The two bundles and unchanged
    // lookups found after decoding show that a refused call leaves nothing behind.
    const Refused refused[] = {
        {"id named twice", writer.addBundle(0, String8("other"))},
        {"name with a separator", writer.addBundle(2, String8("a/b"))},
        {"name \"..\"", writer.addBundle(2, String8(".."))},
        {"file listed twice", writer.addFile(StringID(idOf("x/first.txt")), one, 1)},
        {"more ids than a count byte holds", writer.addFile(StringID(7), std::vector<u8>(256).data(), 256)},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(r.result) << r.what;

    FatBase table;
    ASSERT_TRUE(decode(writtenTable(writer, 77), table, 77, 1));
    EXPECT_EQ(table.getBundleCount(), 2u);
    EXPECT_EQ(text(table.findBundleContaining(Path("x/first.txt"))), "bundle");
    EXPECT_EQ(text(table.findBundleContaining(Path("x/both.txt"))), "bundle_1");
    EXPECT_TRUE(table.findBundleContaining(Path("x/nowhere.txt")).isEmpty());
}

TEST(FatBase, DamagedTablesFail)
{
    const std::vector<u8> good = handWrittenTable();
    LogSilencer silencer;
    // Tries each proper prefix, from no bytes to one byte short, so a cut inside any field must be
    // noticed.
    for (size_t size = 0; size < good.size(); ++size)
    {
        FatBase table;
        EXPECT_FALSE(decode(std::vector<u8>(good.begin(), good.begin() + long(size)), table)) << size;
    }

    // Both counts are zero, which leaves the magic or the version as the reason for a refusal.
    auto withHead = [](const char* magic, u32 version) {
        ByteBuilder b;
        b.text(magic).word(0x1234).word(version).hex("00000000 00000000");
        return b.bytes();
    };
    // No files and one bundle with id 0: the name is the part that varies.
    auto withName = [](const std::string& name) {
        ByteBuilder b;
        b.text("ZOPH").hex("00001234 00000001 00000000 00000001 00").string(name);
        return b.bytes();
    };
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
    };
    // The "past the end" rows announce more than follows, such as 3 ids with the two bytes 01 02,
    // or a name of 9 with two characters. The row with 256 ids does supply all 256 bytes, so the
    // count itself must be refused. The NUL name gives its length of 7 because the string would
    // otherwise stop at "bun".
    const Case cases[] = {
        {"wrong magic", withHead("ZOPh", 1)},
        {"version 2", withHead("ZOPH", 2)},
        {"version 0", withHead("ZOPH", 0)},
        {"file count past the end", ByteBuilder().text("ZOPH").hex("00001234 00000001 7FFFFFFF").bytes()},
        {"id count past the end", ByteBuilder().text("ZOPH").hex("00001234 00000001 00000001 0000AAAA 00000003 0102").bytes()},
        {"256 ids for one file", ByteBuilder().text("ZOPH").hex("00001234 00000001 00000001 0000AAAA 00000100")
                                     .text(std::string(256, '\1')).hex("00000000").bytes()},
        {"bundle count past the end", ByteBuilder().text("ZOPH").hex("00001234 00000001 00000000 00000002 00").string("a").bytes()},
        {"name length past the end", ByteBuilder().text("ZOPH").hex("00001234 00000001 00000000 00000001 00 00000009 6161").bytes()},
        {"empty name", withName("")},
        {"name with '/'", withName("dir/bundle")},
        {"name with '\\'", withName("dir\\bundle")},
        {"name \"..\"", withName("..")},
        {"name \".\"", withName(".")},
        {"name with NUL", withName(std::string("bun\0dle", 7))},
        {"name over 56 characters", withName(std::string(57, 'b'))},
    };
    for (const Case& c : cases)
    {
        FatBase table;
        EXPECT_FALSE(decode(c.bytes, table)) << c.what;
    }
    // The longest name allowed, one character below the refused row of 57, proves that the limit
    // is inclusive.
    FatBase longest;
    EXPECT_TRUE(decode(withName(std::string(56, 'b')), longest));
}

TEST(FatBase, MultiBundleListsStayWithinFifteenBits)
{
    // Each file held by 255 bundles takes 256 bytes of lists: the 128th list
    // starts at 32512, the 129th would start at 32768, out of reach.
    auto table = [](u32 files) {
        ByteBuilder b;
        b.text("ZOPH").hex("00001234 00000001").word(files);
        for (u32 i = 0; i < files; ++i)
        {
            // File ids differ for each i. The bundle ids run from 1 to 255, though just bundle 1
            // is named below; unnamed ids do not make a table fail.
            b.word(0x10000 + i).word(255);
            for (u32 j = 0; j < 255; ++j)
                b.byte(u8(j + 1));
        }
        b.hex("00000001 01").string("first");
        return b.bytes();
    };
    FatBase fits;
    ASSERT_TRUE(decode(table(128), fits));
    EXPECT_EQ(fits.getFileCount(), 128u);
    LogSilencer silencer;
    FatBase overflows;
    EXPECT_FALSE(decode(table(129), overflows));

    // The writer keeps the same limit, so it cannot produce a table that the reader refuses for
    // its lists. The 255 ids are all 1: repeats are accepted and take full space.
    GlobalFatWriter writer;
    std::vector<u8> ids(255, 1);
    for (u32 i = 0; i < 128; ++i)
        ASSERT_TRUE(writer.addFile(StringID(i), ids.data(), 255)) << i;
    // The list space is used up by 128 files, and this refusal must leave the writer able to take
    // the next file.
    EXPECT_FALSE(writer.addFile(StringID(999), ids.data(), 255));
    EXPECT_TRUE(writer.addFile(StringID(1000), ids.data(), 1)) << "a single bundle needs no list";
}

TEST(FatBase, WritingArchiveIsRefused)
{
    FatBase table;
    // This is the kind of archive the writer fills. Serializing a table into it must fail and
    // leave it empty.
    ArchiveMemory archive(false);
    EXPECT_FALSE(table.serialize(archive, 0, 0));
    EXPECT_EQ(archive.getSize(), 0u);
}

// Tables on a data root: the base table, a downloaded content's table of the
// same signature and one of another signature.
class GlobalFatFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // GlobalFat is never handed the server; setting the data root here is what lets the tests
        // load tables by relative path. The root is given with a closing slash.
        m_server.setDataRoot(String8((m_root.path() + "/").c_str()));
        const u8 base[1] = {0};
        const u8 song[1] = {4};

        GlobalFatWriter baseTable;
        ASSERT_TRUE(baseTable.addBundle(0, String8("bundle")));
        ASSERT_TRUE(baseTable.addFile(StringID(idOf("world/map.isc")), base, 1));
        ASSERT_TRUE(baseTable.addFile(StringID(idOf("songs/shared.tpl")), base, 1));
        // Listed without a bundle, so a lookup has to go on to the next table instead of stopping
        // at the first one that knows the file.
        ASSERT_TRUE(baseTable.addFile(StringID(idOf("songs/later.tpl")), nullptr, 0));
        m_root.write("secure_fat.gf", writtenTable(baseTable, 0x1234));

        GlobalFatWriter dlcTable;
        ASSERT_TRUE(dlcTable.addBundle(4, String8("song")));
        ASSERT_TRUE(dlcTable.addFile(StringID(idOf("songs/shared.tpl")), song, 1));
        ASSERT_TRUE(dlcTable.addFile(StringID(idOf("songs/later.tpl")), song, 1));
        ASSERT_TRUE(dlcTable.addFile(StringID(idOf("songs/new.tpl")), song, 1));
        m_root.write("dlc/0/secure_fat.gf", writtenTable(dlcTable, 0x1234));
        // Same content as dlc/0 with another signature, so the signature alone can decide its
        // refusal.
        m_root.write("dlc/1/secure_fat.gf", writtenTable(dlcTable, 0x9999));
    }

    // Declared before the server, so the directory is removed after the server is gone.
    QANTest::TempDirectory m_root;
    FileServer m_server;
};

TEST_F(GlobalFatFiles, AppendedTablesAreAskedInLoadOrder)
{
    GlobalFat fat;
    // The first table sets the engine signature, 0x1234, that the tables loaded after it with 1
    // must match.
    ASSERT_TRUE(fat.load(Path("secure_fat.gf"), 0));
    EXPECT_EQ(fat.getEngineSignature(), 0x1234u);
    ASSERT_TRUE(fat.load(Path("dlc/0/secure_fat.gf"), 1));
    EXPECT_FALSE(fat.load(Path("dlc/1/secure_fat.gf"), 1)) << "another engine signature";
    EXPECT_FALSE(fat.load(Path("dlc/2/secure_fat.gf"), 1)) << "missing file";
    EXPECT_EQ(fat.getTableCount(), 2u);

    struct Case
    {
        const char* file;
        const char* bundle;
    };
    const Case cases[] = {
        {"world/map.isc", "bundle"},
        {"songs/shared.tpl", "bundle"},       // the base table comes first
        {"songs/later.tpl", "dlc/0/song"},    // known to the base table, held by none of its bundles
        {"songs/new.tpl", "dlc/0/song"},
        {"songs/unknown.tpl", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(fat.findBundleContaining(Path(c.file))), c.bundle) << c.file;

    // This table was refused at load, so there is nothing to unload and the count stays.
    EXPECT_FALSE(fat.unload(Path("dlc/1/secure_fat.gf")));
    EXPECT_EQ(fat.getTableCount(), 2u);
    EXPECT_TRUE(fat.unload(Path("dlc/0/secure_fat.gf")));
    EXPECT_EQ(fat.getTableCount(), 1u);
    // The removed table was the one that listed songs/new.tpl; the base table still answers for
    // its own files.
    EXPECT_TRUE(fat.findBundleContaining(Path("songs/new.tpl")).isEmpty());
    EXPECT_EQ(text(fat.findBundleContaining(Path("world/map.isc"))), "bundle");
}

TEST_F(GlobalFatFiles, DamagedBaseTableIsNotKept)
{
    std::vector<u8> bytes = m_root.read("secure_fat.gf");
    // One byte less leaves the header whole. The signature must still read 0 afterwards, so it may
    // not be taken over from a table that fails later in decoding.
    bytes.resize(bytes.size() - 1);
    m_root.write("secure_fat.gf", bytes);
    GlobalFat fat;
    LogSilencer silencer;
    EXPECT_FALSE(fat.load(Path("secure_fat.gf"), 0));
    EXPECT_EQ(fat.getTableCount(), 0u);
    EXPECT_EQ(fat.getEngineSignature(), 0u);
    EXPECT_TRUE(fat.findBundleContaining(Path("world/map.isc")).isEmpty());
}
