/*
 * Exercises listing, opening and reading installed contents against a temporary directory tree
 * that stands for NAND and SD card. The fixture lays out valid contents next to lookalikes, then
 * initialises the library on that tree. Access goes in steps: a title and index give a handle, the
 * handle and a relative path fill a file record, and reads work on that record. The tests also
 * cover paths that leave their content, injected faults and calls made after shutdown.
 */
#include "platform/cnt/cnt.h"

#include "platform/hostfs/TempTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr u64 TITLE = 0x000100056162636aull;
constexpr char CONTENTS[] = "save/nand/title/00010005/6162636a/content/";
constexpr char SD_CONTENTS[] = "save/sd/title/00010005/6162636a/content/";
// Chosen to end between 4096 and 6144, so that a 2048-byte read at 4096 comes back short.
constexpr u32 X_LENGTH = 5000;

// Content directories are named by their index as eight hex digits, below the two halves of the
// title id.
class CntTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_x = patternBytes(X_LENGTH, 3);
        m_tree.write(std::string(CONTENTS) + "00000003/x.bin", m_x);
        m_tree.write(std::string(CONTENTS) + "00000003/songs/a/b.ckd", {7, 7});
        m_tree.write(std::string(CONTENTS) + "00000007/y.bin", {1});
        m_tree.write(std::string(CONTENTS) + "00000005", {0}); // a file, not a content
        // Neither name is an index: g is no hex digit, and the next name has nine digits. Listing
        // must pass over both.
        m_tree.makeDir(std::string(CONTENTS) + "0000000g");
        m_tree.makeDir(std::string(CONTENTS) + "000000012");
        // An empty directory still counts as an installed content.
        m_tree.makeDir(std::string(SD_CONTENTS) + "00000004");
        ASSERT_EQ(cnt::init(m_tree.path("save").c_str()), cnt::Result_Ok);
    }
    void TearDown() override
    {
        // A fault that was injected but not used up would otherwise hit a later test.
        cnt::clearFaults();
        cnt::shutdown();
    }

    TempTree m_tree;
    std::vector<u8> m_x;
};

TEST_F(CntTest, EnumeratesTheInstalledContentsPerLocation)
{
    std::vector<u16> indices;
    ASSERT_EQ(cnt::listContents(TITLE, cnt::Location_Nand, indices), cnt::Result_Ok);
    EXPECT_EQ(indices, (std::vector<u16>{3, 7}));
    // The same vector is reused on purpose: the call must replace the 3 and 7 in it, not add to
    // them.
    ASSERT_EQ(cnt::listContents(TITLE, cnt::Location_Sd, indices), cnt::Result_Ok);
    EXPECT_EQ(indices, (std::vector<u16>{4}));
    // Another title has none; without a card the SD answer is an error.
    ASSERT_EQ(cnt::listContents(TITLE + 1, cnt::Location_Nand, indices), cnt::Result_Ok);
    EXPECT_TRUE(indices.empty());
    // A title without a directory gives an empty list, but a missing card directory gives an
    // error, so callers can tell the two apart.
    std::filesystem::remove_all(m_tree.path("save/sd"));
    EXPECT_EQ(cnt::listContents(TITLE, cnt::Location_Sd, indices), cnt::Result_NotFound);
}

TEST_F(CntTest, ReadsAContentFileByteExact)
{
    cnt::Handle handle;
    ASSERT_EQ(cnt::initHandle(TITLE, 3, cnt::Location_Nand, handle), cnt::Result_Ok);
    cnt::FileInfo file;
    ASSERT_EQ(cnt::open(handle, "x.bin", file), cnt::Result_Ok);
    EXPECT_EQ(cnt::getLength(file), X_LENGTH);
    struct Case
    {
        u32 offset;
        u32 size;
        s32 expected;
    };
    // Reads stop at the end of the file: at 4096 only 5000 - 4096 = 904 of the 2048 bytes are
    // left. At or past the end the answer is 0, not an error.
    const Case cases[] = {{0, 100, 100}, {4096, 2048, 904}, {X_LENGTH, 16, 0}, {6000, 16, 0}};
    for (const Case& c : cases)
    {
        std::vector<u8> buffer(c.size);
        ASSERT_EQ(cnt::readAt(file, buffer.data(), c.size, c.offset), c.expected) << c.offset;
        EXPECT_EQ(std::memcmp(buffer.data(), m_x.data() + c.offset, static_cast<size_t>(c.expected)), 0);
    }
    EXPECT_EQ(cnt::open(handle, "x.bin", file), cnt::Result_Invalid); // record in use
    EXPECT_EQ(cnt::close(file), cnt::Result_Ok);
    // Closing empties the record, so its length reads 0 and a second close is refused.
    EXPECT_EQ(cnt::getLength(file), 0u);
    EXPECT_EQ(cnt::close(file), cnt::Result_Invalid);

    cnt::FileInfo nested;
    // A leading slash means the content's own root, not the host's.
    ASSERT_EQ(cnt::open(handle, "/songs/a/b.ckd", nested), cnt::Result_Ok);
    EXPECT_EQ(cnt::getLength(nested), 2u);

    // Content 9 is not installed; neither is a file of content 7 inside 3.
    cnt::Handle missing;
    EXPECT_EQ(cnt::initHandle(TITLE, 9, cnt::Location_Nand, missing), cnt::Result_NotFound);
    // The file record was closed above and is free, so the refusal comes from the handle that
    // failed to initialise.
    EXPECT_EQ(cnt::open(missing, "x.bin", file), cnt::Result_Invalid);
    // 0x10000 is one past the largest 16-bit index, so it is invalid rather than merely not
    // installed.
    EXPECT_EQ(cnt::initHandle(TITLE, 0x10000, cnt::Location_Nand, missing), cnt::Result_Invalid);
    EXPECT_EQ(cnt::open(handle, "y.bin", file), cnt::Result_NotFound);
    // A directory exists under this name but cannot be opened as a file.
    EXPECT_EQ(cnt::open(handle, "songs", file), cnt::Result_Invalid);
}

TEST_F(CntTest, EscapesAndBadNamesAreRefused)
{
    // Both links lie inside content 3 but lead to content 7, so checking the path's text alone
    // would let them through.
    m_tree.symlink(m_tree.path(std::string(CONTENTS) + "00000007/y.bin"), std::string(CONTENTS) + "00000003/link");
    m_tree.symlink(m_tree.path(std::string(CONTENTS) + "00000007"), std::string(CONTENTS) + "00000003/dirlink");
    cnt::Handle handle;
    ASSERT_EQ(cnt::initHandle(TITLE, 3, cnt::Location_Nand, handle), cnt::Result_Ok);
    struct Case
    {
        std::string path;
        cnt::Result result;
    };
    // Paths that leave the content are denied, while malformed names are invalid. The second path
    // goes down one level and up two, ending in content 7. The explicit length of 11 keeps the
    // zero byte in the string; without it the text would stop at x.bin, which exists.
    const Case cases[] = {
        {"../00000007/y.bin", cnt::Result_AccessDenied},
        {"/songs/../../00000007/y.bin", cnt::Result_AccessDenied},
        {"link", cnt::Result_AccessDenied},
        {"dirlink/y.bin", cnt::Result_AccessDenied},
        {std::string("x.bin\0/../y", 11), cnt::Result_Invalid},
        {"songs\\a\\b.ckd", cnt::Result_Invalid},
        {std::string(256, 'n'), cnt::Result_Invalid},
        {"", cnt::Result_Invalid},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each case, so that Invalid cannot stem from a record already in use.
        cnt::FileInfo file;
        EXPECT_EQ(cnt::open(handle, c.path, file), c.result) << c.path;
    }
}

TEST_F(CntTest, FaultsAndShutdownFailCleanly)
{
    cnt::Handle handle;
    ASSERT_EQ(cnt::initHandle(TITLE, 3, cnt::Location_Nand, handle), cnt::Result_Ok);
    cnt::FileInfo file;
    // The fault hits one open only. The retry with the same record succeeds, so a failed open must
    // leave the record free.
    cnt::injectFault(cnt::Fault_Open, 1, cnt::Result_MediaError);
    EXPECT_EQ(cnt::open(handle, "x.bin", file), cnt::Result_MediaError);
    ASSERT_EQ(cnt::open(handle, "x.bin", file), cnt::Result_Ok);
    u8 bytes[8];
    cnt::injectFault(cnt::Fault_Read, 1, cnt::Result_MediaError);
    EXPECT_EQ(cnt::readAt(file, bytes, 8, 0), cnt::Result_MediaError);
    EXPECT_EQ(cnt::readAt(file, bytes, 8, 0), 8);

    // Handles made before the shutdown stop working too, but a file already open can still be
    // read. TearDown shuts down a second time, which has to be harmless.
    cnt::shutdown();
    std::vector<u16> indices;
    EXPECT_EQ(cnt::listContents(TITLE, cnt::Location_Nand, indices), cnt::Result_NotInitialised);
    cnt::Handle late;
    EXPECT_EQ(cnt::initHandle(TITLE, 3, cnt::Location_Nand, late), cnt::Result_NotInitialised);
    cnt::FileInfo other;
    EXPECT_EQ(cnt::open(handle, "x.bin", other), cnt::Result_NotInitialised);
    EXPECT_EQ(cnt::readAt(file, bytes, 8, 8), 8); // what was open stays readable
    EXPECT_EQ(std::memcmp(bytes, m_x.data() + 8, 8), 0);
    EXPECT_EQ(cnt::init(m_tree.path("nowhere").c_str()), cnt::Result_NotFound);
}

} // namespace
