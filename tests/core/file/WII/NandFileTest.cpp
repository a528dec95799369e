#include "core/file/WII/NandFile.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "core/file/WII/ConsoleStorageSupport.h"
#include "core/file/WII/hwFile.h"
#include "core/strings/String8.h"
#include "platform/nand/nand.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QAN;

namespace
{
class NandFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(nand::init(m_dir.path().c_str(), "QKAE"), nand::Result_Ok); }
    void TearDown() override
    {
        nand::clearFaults();
        nand::setQuota(nand::UNLIMITED_BYTES, nand::UNLIMITED_FILES);
        nand::shutdown();
    }

    std::vector<u8> readAll(const Path& path, u32 attributes)
    {
        NandFile file;
        if (!file.open(path, FILE_ACCESS_READ, attributes))
            return {};
        std::vector<u8> bytes(static_cast<size_t>(file.getLength()));
        u32 count = 0;
        EXPECT_TRUE(file.read(bytes.data(), static_cast<u32>(bytes.size()), &count));
        EXPECT_EQ(count, bytes.size());
        return bytes;
    }

    test::TempDir m_dir;
};
} // namespace

TEST_F(NandFileTest, CreatesWritesAndReadsBack)
{
    const std::vector<u8> bytes = test::patternBytes(1000, 5);
    {
        NandFile file;
        ASSERT_TRUE(file.open(Path("save.bin"), FILE_ACCESS_CREATE | FILE_ACCESS_WRITE, 0));
        u32 written = 0;
        ASSERT_TRUE(file.write(bytes.data(), 600, &written));
        EXPECT_EQ(written, 600u);
        ASSERT_TRUE(file.write(bytes.data() + 600, 400));
        EXPECT_EQ(file.seek(-100, SEEKMODE_END), 900u);
        file.close();
        EXPECT_EQ(file.getLastCloseResult(), nand::Result_Ok);
    }
    EXPECT_EQ(readAll(Path("save.bin"), 0), bytes);
    // The relative name lives in the title's home folder.
    EXPECT_EQ(readAll(Path(hwFile::getNANDHomeDir() + "/save.bin"), 0), bytes);
    EXPECT_STREQ(hwFile::getNANDHomeDir().cStr(), "/title/00010000/514b4145/data");

    // Creating an existing file opens it for writing; the bytes stay until
    // they are written over.
    NandFile again;
    ASSERT_TRUE(again.open(Path("save.bin"), FILE_ACCESS_CREATE | FILE_ACCESS_WRITE | FILE_ACCESS_READ, 0));
    EXPECT_EQ(again.getLength(), 1000u);
    ASSERT_TRUE(again.write(bytes.data(), 10));
    again.close();
    EXPECT_EQ(readAll(Path("save.bin"), 0), bytes);
}

TEST_F(NandFileTest, TemporaryFilesLiveInTheTemporaryFolder)
{
    {
        NandFile file;
        ASSERT_TRUE(file.open(Path("t.bin"), FILE_ACCESS_CREATE | FILE_ACCESS_WRITE, FILE_ATTR_TEMP));
        ASSERT_TRUE(file.write("temp", 4));
    }
    u8 type = 0;
    ASSERT_EQ(nand::getType("/tmp/t.bin", type), nand::Result_Ok);
    EXPECT_EQ(type, nand::Type_File);
    EXPECT_EQ(readAll(Path("t.bin"), FILE_ATTR_TEMP), (std::vector<u8>{'t', 'e', 'm', 'p'}));
    NandFile home;
    EXPECT_FALSE(home.open(Path("t.bin"), FILE_ACCESS_READ, 0));
}

TEST_F(NandFileTest, LibraryErrorsAnswerFalse)
{
    {
        // Created without write access: read-only from then on.
        NandFile file;
        ASSERT_TRUE(file.open(Path("ro.bin"), FILE_ACCESS_CREATE | FILE_ACCESS_READ, 0));
        EXPECT_FALSE(file.write("x", 1));
    }
    const struct
    {
        const char* path;
        u32 mode;
    } refusedOpens[] = {
        {"missing.bin", FILE_ACCESS_READ},
        {"ro.bin", FILE_ACCESS_WRITE},
        {"ro.bin", FILE_ACCESS_CREATE | FILE_ACCESS_WRITE},
        {"namelongerthan12.bin", FILE_ACCESS_CREATE | FILE_ACCESS_WRITE},
        {"../../../../../../escape.bin", FILE_ACCESS_CREATE | FILE_ACCESS_WRITE},
        {"/../escape.bin", FILE_ACCESS_CREATE | FILE_ACCESS_WRITE},
        {"nofolder/x.bin", FILE_ACCESS_CREATE | FILE_ACCESS_WRITE},
    };
    for (const auto& c : refusedOpens)
    {
        SCOPED_TRACE(c.path);
        NandFile file;
        EXPECT_FALSE(file.open(Path(c.path), c.mode, 0));
        EXPECT_FALSE(file.isOpen());
    }

    NandFile file;
    u32 count = 0;
    u8 byte = 0;
    // Nothing open: the library's error, as a count too.
    EXPECT_FALSE(file.read(&byte, 1, &count));
    EXPECT_EQ(static_cast<s32>(count), nand::Result_Invalid);

    ASSERT_TRUE(file.open(Path("w.bin"), FILE_ACCESS_CREATE | FILE_ACCESS_WRITE, 0));
    EXPECT_FALSE(file.write(&byte, 0, &count));
    EXPECT_FALSE(file.write(nullptr, 4, &count));
    nand::injectFault(nand::Fault_Write, 1, nand::Result_NoSpace);
    EXPECT_FALSE(file.write("abcd", 4, &count));
    EXPECT_EQ(static_cast<s32>(count), nand::Result_NoSpace);
    EXPECT_TRUE(file.write("abcd", 4, &count));

    // A commit that fails keeps the old (empty) file.
    nand::injectFault(nand::Fault_Commit, 1, nand::Result_Corrupt);
    {
        LogSilencer silence;
        file.close();
        EXPECT_EQ(silence.count(), 1u);
    }
    EXPECT_EQ(file.getLastCloseResult(), nand::Result_Corrupt);
    EXPECT_TRUE(readAll(Path("w.bin"), 0).empty());
}

TEST_F(NandFileTest, SpaceCheckFollowsTheQuota)
{
    u32 answer = 99;
    EXPECT_TRUE(hwFile::checkAvailableSpace(1, 1, &answer));
    EXPECT_EQ(answer, 0u);
    nand::setQuota(2 * nand::FS_BLOCK_SIZE, 100);
    EXPECT_FALSE(hwFile::checkAvailableSpace(3, 1, &answer));
    EXPECT_NE(answer, 0u);
    EXPECT_TRUE(hwFile::checkAvailableSpace(1, 1, nullptr));
}
