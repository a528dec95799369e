// The packing tool end to end: it packs fixture directories and writes a
// global file table; the engine's readers must get every byte back.

#include "engine/file/FileTestSupport.h"
#include "engine/file/PackedBundles.h"

#include "core/file/FileServer.h"
#include "core/file/HostFile.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/file/BundleEntryReader.h"
#include "engine/file/SharableBundleHeader.h"
#include "engine/file/Fat/GlobalFat.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Refusals print a line; the tests only need the status.
int runTool(const std::vector<std::string>& args)
{
    return QANTest::runBundlePack(args, STDERR_FILENO);
}

// Letters run from 'a' to 'm' and repeat every 13 bytes, since 7 and 13 share no factor, so a long
// buffer compresses well. Seed 1 starts 'b', 'i', 'c'; seeds 1 to 4 each start on a different
// letter, which keeps the fixtures distinguishable.
std::vector<u8> pattern(size_t size, u32 seed)
{
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = u8((i * 7 + seed) % 13 + 'a');
    return bytes;
}

// A bundle opened the way the engine opens one: a disc file under the data
// root and its decoded table.
struct DiscBundle
{
    explicit DiscBundle(const std::string& root) : file(String8(root.c_str())) {}
    // The table is decoded only once the file has opened. The file then stays open, because
    // copies() reads the entry data through it.
    bool open(const Path& path) { return file.open(path, FILE_ACCESS_READ, 0) && table.readFromBundle(file); }
    std::vector<std::vector<u8>> copies(const char* path)
    {
        std::vector<std::vector<u8>> all;
        // An unknown path gives a null entry, the loop never runs and the result is empty, which
        // fails a comparison against even one expected copy.
        const FileHeaderRuntimeLight* entry = table.getHeaderRuntime(Path(path));
        for (u32 i = 0; entry && i < entry->getCopyCount(); ++i)
        {
            vector<u8> bytes;
            // A non-fatal check is needed here because gtest's ASSERT macros only work in
            // functions returning void. After a failed read the buffer is still appended, so the
            // later comparison keeps one element per copy.
            EXPECT_TRUE(BundleEntryReader::read(file, table.m_FilesStart, *entry, i, bytes)) << path << " " << i;
            all.emplace_back(bytes.begin(), bytes.end());
        }
        return all;
    }
    HostFile file;
    SharableBundleHeader table;
};

} // namespace

class BundlePackTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // These hold the original bytes that every read is compared with, m_compressed included:
        // the tool does the compressing.
        m_plain = pattern(300, 1);
        m_compressed = pattern(20000, 2);
        m_triple = pattern(64, 3);
        m_second = pattern(99, 4);
        m_work.write("main/plain.txt", m_plain);
        m_work.write("main/sub/music.bin", m_compressed);
        m_work.write("main/triple.dat", m_triple);
        m_work.write("other/only_here.txt", m_second);
        // The server's root ends in a slash, while DiscBundle gets the same directory without one.
        m_server.setDataRoot(String8((m_data.path() + "/").c_str()));
    }

    std::string work(const char* relative) const { return m_work.path() + "/" + relative; }
    std::string data(const char* relative) const { return m_data.path() + "/" + relative; }

    // m_work holds the input directories and scratch output, m_data plays the disc root that the
    // engine classes read from.
    QANTest::TempDirectory m_work;
    QANTest::TempDirectory m_data;
    FileServer m_server;
    std::vector<u8> m_plain, m_compressed, m_triple, m_second;
};

TEST_F(BundlePackTool, PackedBundlesAndTableReadBackExactly)
{
    // The extra parentheses stop the preprocessor from splitting the braced list at its commas.
    // With the prefix, main/plain.txt is stored as data/plain.txt.
    ASSERT_EQ((runTool({"pack", work("main"), data("bundle_wii.ipk"), "--prefix=data", "--compress=sub/music.bin",
                       "--copies=triple.dat@1000,30000,60000", "--engine-signature=0x51A7", "--data-signature=9"})),
              0);
    ASSERT_EQ((runTool({"pack", work("other"), data("second_wii.ipk"), "--prefix=data", "--engine-signature=0x51A7"})),
              0);
    // Both bundles must be packed before this step, since it takes the finished files as input.
    // All three commands use the same engine signature.
    ASSERT_EQ((runTool({"fat", data("secure_fat.gf"), "--engine-signature=0x51A7", data("bundle_wii.ipk"),
                       data("second_wii.ipk")})),
              0);

    DiscBundle bundle(m_data.path());
    ASSERT_TRUE(bundle.open(Path("bundle_wii.ipk")));
    EXPECT_EQ(bundle.table.m_EngineSignature, 0x51A7u);
    EXPECT_EQ(bundle.table.m_DataSignature, 9u);
    // A compressed size of 0 marks an entry stored as it is. Only music.bin was named for
    // compression, so its size must lie above 0 and below 20000.
    EXPECT_EQ(bundle.table.fileGetCompressedSize(Path("data/plain.txt")), 0u);
    EXPECT_GT(bundle.table.fileGetCompressedSize(Path("data/sub/music.bin")), 0u);
    EXPECT_LT(bundle.table.fileGetCompressedSize(Path("data/sub/music.bin")), m_compressed.size());
    const FileHeaderRuntimeLight* triple = bundle.table.getHeaderRuntime(Path("data/triple.dat"));
    ASSERT_NE(triple, nullptr);
    ASSERT_EQ(triple->getCopyCount(), 3u);
    EXPECT_EQ(triple->getPosition(0), 1000u);
    EXPECT_EQ(triple->getPosition(1), 30000u);
    EXPECT_EQ(triple->getPosition(2), 60000u);

    EXPECT_EQ(bundle.copies("data/plain.txt"), std::vector<std::vector<u8>>{m_plain});
    EXPECT_EQ(bundle.copies("data/sub/music.bin"), std::vector<std::vector<u8>>{m_compressed});
    EXPECT_EQ(bundle.copies("data/triple.dat"), std::vector<std::vector<u8>>(3, m_triple));

    // The table sends each file to its bundle; the engine adds the suffix.
    GlobalFat fat;
    ASSERT_TRUE(fat.load(Path("secure_fat.gf"), 0));
    EXPECT_EQ(fat.getEngineSignature(), 0x51A7u);
    // The table's bundle name lacks the platform suffix: bundle_wii.ipk is reported as "bundle".
    // That is why "_wii.ipk" is appended to the second name before opening it.
    EXPECT_EQ(fat.findBundleContaining(Path("data/plain.txt")).toString8(), String8("bundle"));
    Path second = fat.findBundleContaining(Path("data/only_here.txt"));
    ASSERT_EQ(second.toString8(), String8("second"));
    second.append(String8("_wii.ipk"));
    DiscBundle other(m_data.path());
    ASSERT_TRUE(other.open(second));
    EXPECT_EQ(other.copies("data/only_here.txt"), std::vector<std::vector<u8>>{m_second});
}

TEST_F(BundlePackTool, ExtractGivesTheFileBack)
{
    // Without a prefix, entries keep their names relative to the packed directory. Here the copies
    // are given as a count, not as positions, which makes 0 to 2 the valid copy numbers.
    ASSERT_EQ((runTool({"pack", work("main"), work("b.ipk"), "--compress-all", "--copies=triple.dat:3"})), 0);
    for (int copy = 0; copy < 3; ++copy)
    {
        const std::string option = "--copy=" + std::to_string(copy);
        // Every round writes the same out.dat, so a failed extraction has to end the test before
        // an earlier round's output could be compared.
        ASSERT_EQ((runTool({"extract", work("b.ipk"), "triple.dat", work("out.dat"), option})), 0) << copy;
        EXPECT_EQ(m_work.read("out.dat"), m_triple);
    }
    ASSERT_EQ((runTool({"extract", work("b.ipk"), "sub/music.bin", work("out.bin")})), 0);
    EXPECT_EQ(m_work.read("out.bin"), m_compressed);
    // Copy 3 is the first number past the three stored ones.
    EXPECT_NE((runTool({"extract", work("b.ipk"), "triple.dat", work("out.dat"), "--copy=3"})), 0);
    EXPECT_NE((runTool({"extract", work("b.ipk"), "missing.txt", work("out.dat")})), 0);
}

TEST_F(BundlePackTool, RefusesBadRequests)
{
    // In order: a name not in the directory, descending positions, two files whose ranges collide
    // (64 bytes from 0 reach past 10), 16 copies, a missing directory, a plain text file given as
    // a bundle, and an unknown command.
    const std::vector<std::vector<std::string>> cases = {
        {"pack", work("main"), work("x.ipk"), "--compress=nothing.txt"},
        {"pack", work("main"), work("x.ipk"), "--copies=triple.dat@10,5"},
        {"pack", work("main"), work("x.ipk"), "--copies=triple.dat@0", "--copies=plain.txt@10"},
        {"pack", work("main"), work("x.ipk"), "--copies=triple.dat:16"},
        {"pack", work("missing"), work("x.ipk")},
        {"fat", work("t.gf"), work("main/plain.txt")},
        {"frobnicate"},
    };
    for (const auto& args : cases)
        EXPECT_NE((runTool(args)), 0) << args[0] << " " << args.back();
}
