/*
 * Checks the file layer, from the helpers of the abstract File up to memory files, host files,
 * RWFile, persistent storage and directory watching. ScriptedFile stands in for a device and shows
 * which requests the helpers make, while TempRoot gives host tests a real directory of their own.
 * iota() supplies bytes whose value tells their offset, so a wrong position shows as a wrong
 * value. The result hook, storage root and file-exists function are shared state, which the tests
 * put back before they end. Seek directions differ between the classes, and the case tables pin
 * them down.
 */
#include "core/file/File.h"

#include "core/file/FileMemoryShared.h"
#include "core/file/HostFile.h"
#include "core/file/Path.h"
#include "core/file/PersistentFileMemory.h"
#include "core/file/RWFileImpl.h"
#include "core/file/WatchDirectoryListener.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{
namespace fs = std::filesystem;

// A file over bytes in memory that records what it was asked, and that can
// claim a longer length than it delivers (a damaged medium).
class ScriptedFile : public File
{
public:
    // open() succeeds only for this text; another path counts as a missing file.
    std::string name;
    std::vector<u8> content;
    // Zero means no claim: getLength() then gives the real size of content.
    u64 claimedLength = 0;
    u32 lastReadSize = 0;
    u32 lastOpenMode = 0;
    bool opened = false;
    std::vector<u8> written;

    using File::open;
    using File::read;
    using File::write;
    // Overriding one overload hides the base's others of that name, so the using lines above bring
    // them back.
    bool open(const Path& path, u32 mode, u32) override
    {
        lastOpenMode = mode;
        opened = path.toString8() == name.c_str();
        return opened;
    }
    // Keeps no position: each read starts at the first byte. It delivers at most what content
    // holds and fails if that is nothing.
    bool read(void* buffer, u32 size, u32* readCount) override
    {
        lastReadSize = size;
        const u32 n = static_cast<u32>(std::min<size_t>(size, content.size()));
        std::memcpy(buffer, content.data(), n);
        *readCount = n;
        return n > 0;
    }
    bool write(const void* buffer, u32 size, u32* writtenCount) override
    {
        const u8* bytes = static_cast<const u8*>(buffer);
        written.insert(written.end(), bytes, bytes + size);
        if (writtenCount)
            *writtenCount = size;
        return true;
    }
    void close() override { opened = false; }
    u64 getLength() const override { return claimedLength ? claimedLength : content.size(); }
    u64 seek(s64, u16) override { return 0; }
};

// A fresh directory under the host's temporary folder, removed afterwards.
class TempRoot
{
public:
    TempRoot()
    {
        // mkdtemp replaces the X characters in this buffer, which must be writable and holds the
        // real path afterwards. On failure m_path stays empty, and the destructor then removes
        // nothing.
        std::string pattern = (fs::temp_directory_path() / "qk_files_XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempRoot()
    {
        // The error_code form keeps a failed removal from throwing out of the destructor. Links in
        // the directory are removed themselves, not followed.
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    String8 root() const { return String8(m_path.c_str()); }
    void writeFile(const std::string& relative, const std::string& bytes) const
    {
        fs::create_directories(fs::path(m_path + "/" + relative).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a test opens the file.
        std::ofstream(m_path + "/" + relative, std::ios::binary) << bytes;
    }

private:
    std::string m_path;
};

// Byte i holds i + 1, so the first 255 bytes differ from zeroed memory; index 255 wraps to 0.
std::vector<u8> iota(u32 n)
{
    std::vector<u8> v(n);
    for (u32 i = 0; i < n; ++i)
        v[i] = static_cast<u8>(i + 1);
    return v;
}

// writeStream does not move the position, so the file starts at 0. The caller has to release it
// with deleteCategory.
FileMemoryShared* memoryFile(u32 n)
{
    FileMemoryShared* file = new (MemoryId::mId_FileSystem) FileMemoryShared(n);
    const std::vector<u8> bytes = iota(n);
    file->writeStream(0, bytes.data(), n);
    return file;
}

int s_hookCalls = 0;
int doublingHook(FileOperation operation, int result)
{
    ++s_hookCalls;
    return operation == FileOp_Open ? result * 2 : result;
}
} // namespace

TEST(File, ResultHookReplacesResultsOnlyWhileInstalled)
{
    EXPECT_EQ(File::callOnResultCallback(-1, FileOp_Open), -1);
    EXPECT_EQ(File::callOnResultCallback(7, FileOp_Read), 7);

    s_hookCalls = 0;
    // Installing returns the hook it replaces, null at first and doublingHook on removal. The hook
    // sees each operation, so two calls are counted although only the open result changes.
    EXPECT_EQ(File::setOnFileOperationResultCallback(doublingHook), nullptr);
    EXPECT_EQ(File::callOnResultCallback(21, FileOp_Open), 42);
    EXPECT_EQ(File::callOnResultCallback(21, FileOp_Read), 21);
    EXPECT_EQ(s_hookCalls, 2);
    EXPECT_EQ(File::setOnFileOperationResultCallback(nullptr), doublingHook);
    EXPECT_EQ(File::callOnResultCallback(21, FileOp_Open), 21);
}

TEST(File, DefaultSlotsAndCacheBits)
{
    ScriptedFile file;
    file.content = {1, 2, 3};
    EXPECT_FALSE(file.isCached());
    file.setLockInCache(1);
    file.setCached(1);
    EXPECT_TRUE(file.isCached() && file.isLockedInCache());
    file.setLockInCache(0);
    EXPECT_FALSE(file.isLockedInCache());
    EXPECT_TRUE(file.isCached());

    u8 out[3] = {};
    EXPECT_TRUE(file.read(out, 3)); // the counted read answers
    EXPECT_EQ(file.lastReadSize, 3u);
    EXPECT_EQ(file.getAvailableLength(), 3u);
    EXPECT_EQ(file.getHandle(), nullptr);
    EXPECT_EQ(file.getLastTimeWriteAccess(), 0u);
}

// The buffer stays aligned and rounded for disc transfers, the rounded size
// is asked, but the caller learns the true length and sees zeros behind it.
TEST(File, FileToBufferReportsTrueLengthWithZeroedTail)
{
    // Lengths go up to the next multiple of 32: 32 stays as it is, 100 becomes 128.
    const struct
    {
        u32 length;
        u32 rounded;
    } cases[] = {{1, 32}, {32, 32}, {100, 128}, {1000, 1024}};
    for (const auto& c : cases)
    {
        ScriptedFile file;
        file.name = "data/file.bin";
        file.content = iota(c.length);
        void* buffer = nullptr;
        u32 size = 0;
        ASSERT_TRUE(file.fileToBuffer(Path("data/file.bin"), buffer, size, 0, 0)) << c.length;
        EXPECT_EQ(size, c.length);
        EXPECT_EQ(file.lastReadSize, c.rounded);
        EXPECT_EQ(file.lastOpenMode, FILE_ACCESS_READ);
        EXPECT_FALSE(file.opened);
        EXPECT_EQ(reinterpret_cast<uPtr>(buffer) % 32, 0u);
        const u8* bytes = static_cast<const u8*>(buffer);
        EXPECT_EQ(std::memcmp(bytes, file.content.data(), c.length), 0);
        // These zeros come from fileToBuffer, since ScriptedFile writes only c.length bytes.
        for (u32 i = c.length; i < c.rounded; ++i)
            ASSERT_EQ(bytes[i], 0) << c.length << " at " << i;
        Memory::alignedFree(buffer);
    }
}

TEST(File, FileToBufferFailsOnMissingEmptyOrShortFiles)
{
    // This marker is only compared, never read through; finding it in buffer later means that
    // fileToBuffer assigned nothing.
    void* untouched = reinterpret_cast<void*>(0x1);
    u32 size = 77;

    ScriptedFile missing;
    missing.name = "other";
    void* buffer = untouched;
    EXPECT_FALSE(missing.fileToBuffer(Path("data/file.bin"), buffer, size, 0, 0));
    EXPECT_EQ(buffer, untouched);

    ScriptedFile empty;
    empty.name = "data/file.bin";
    // A length of zero fails before the buffer or the size is set.
    EXPECT_FALSE(empty.fileToBuffer(Path("data/file.bin"), buffer, size, 0, 0));
    EXPECT_EQ(buffer, untouched);
    EXPECT_EQ(size, 77u);

    // Claims 100 bytes, delivers 40: a failure, and the caller's buffer holds
    // the 40 bytes and zeros.
    ScriptedFile shortFile;
    shortFile.name = "data/file.bin";
    shortFile.content = iota(40);
    shortFile.claimedLength = 100;
    EXPECT_FALSE(shortFile.fileToBuffer(Path("data/file.bin"), buffer, size, 0, 0));
    // The failed call still handed out a buffer, so the caller has to free it on this path too.
    // Its size is the claimed 100 rounded to 128.
    ASSERT_NE(buffer, untouched);
    const u8* bytes = static_cast<const u8*>(buffer);
    EXPECT_EQ(bytes[39], 40);
    for (u32 i = 40; i < 128; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    Memory::alignedFree(buffer);
}

TEST(File, BufferToFileCreatesForWriting)
{
    ScriptedFile file;
    file.name = "save/slot.bin";
    const u8 bytes[] = {9, 8, 7};
    EXPECT_TRUE(file.bufferToFile(Path("save/slot.bin"), bytes, 3, 0));
    EXPECT_EQ(file.lastOpenMode, FILE_ACCESS_CREATE | FILE_ACCESS_WRITE);
    EXPECT_EQ(file.written, (std::vector<u8>{9, 8, 7}));
    EXPECT_FALSE(file.opened);
    EXPECT_FALSE(file.bufferToFile(Path("elsewhere.bin"), bytes, 3, 0));
}

TEST(FileMemoryShared, CountedReadsCutAtTheEndUncountedReadsAreWhole)
{
    FileMemoryShared* file = memoryFile(10);
    u8 out[16] = {};
    u32 count = 99;
    // Ten bytes read in eights give 8, then 2, then failure with count 0. The second read fills
    // out from its start, so out[1] is the tenth byte.
    EXPECT_TRUE(file->read(out, 8, &count));
    EXPECT_EQ(count, 8u);
    EXPECT_TRUE(file->read(out, 8, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out[1], 10);
    EXPECT_FALSE(file->read(out, 8, &count));
    EXPECT_EQ(count, 0u);

    file->seek(8, SEEKMODE_BEGIN);
    std::memset(out, 0xEE, sizeof(out));
    // Only two bytes are left at position 8, so three are refused as a whole: the 0xEE fill
    // survives and the position stays.
    EXPECT_FALSE(file->read(out, 3));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(file->getPosition(), 8u);
    EXPECT_TRUE(file->read(out, 2));
    EXPECT_EQ(out[0], 9);
    deleteCategory(file);
}

TEST(FileMemoryShared, WritesAreWholeOrRefused)
{
    FileMemoryShared* file = memoryFile(10);
    const u8 in[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    u32 count = 99;
    file->seek(4, SEEKMODE_BEGIN);
    EXPECT_TRUE(file->write(in, 4, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(file->getPosition(), 8u);
    // Three bytes would pass the end: nothing is written, the position stays.
    EXPECT_FALSE(file->write(in, 3, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file->getPosition(), 8u);
    EXPECT_TRUE(file->write(in, 2));
    // The last write started again at in[0], so 0xA0 and 0xA1 appear twice; it ended exactly at
    // the tenth byte.
    const u8 expected[10] = {1, 2, 3, 4, 0xA0, 0xA1, 0xA2, 0xA3, 0xA0, 0xA1};
    EXPECT_EQ(std::memcmp(file->getData(), expected, 10), 0);
    deleteCategory(file);
}

TEST(FileMemoryShared, SeeksClampToTheData)
{
    constexpr s64 Max = std::numeric_limits<s64>::max();
    constexpr s64 Min = std::numeric_limits<s64>::min();
    // SEEKMODE_END counts back from the end: 3 gives 10 - 3 = 7, and a negative offset clamps to
    // 10. SEEKMODE_CURRENT moves forward. 4 + Max and 10 - Min would overflow in plain arithmetic
    // and must still clamp. The unknown mode 7 keeps position 4.
    const struct
    {
        s64 start;
        s64 offset;
        u16 mode;
        u64 expected;
    } cases[] = {
        {0, 4, SEEKMODE_BEGIN, 4},   {0, 100, SEEKMODE_BEGIN, 10}, {0, -3, SEEKMODE_BEGIN, 0},
        {4, 3, SEEKMODE_CURRENT, 7}, {4, 9, SEEKMODE_CURRENT, 10}, {4, -9, SEEKMODE_CURRENT, 0},
        {4, 3, SEEKMODE_END, 7},     {4, 0, SEEKMODE_END, 10},     {4, -5, SEEKMODE_END, 10},
        {4, 20, SEEKMODE_END, 0},    {4, Max, SEEKMODE_CURRENT, 10}, {4, Min, SEEKMODE_END, 10},
        {4, Min, SEEKMODE_BEGIN, 0}, {4, 1, 7, 4},
    };
    for (const auto& c : cases)
    {
        FileMemoryShared* file = memoryFile(10);
        file->seek(c.start, SEEKMODE_BEGIN);
        EXPECT_EQ(file->seek(c.offset, c.mode), c.expected) << c.start << " " << c.offset << " mode " << c.mode;
        deleteCategory(file);
    }

    // After a seek past the end nothing is left to read: no wrapped count.
    FileMemoryShared* file = memoryFile(10);
    // The position has to stop at 10; kept at 50, the unsigned remainder 10 - 50 would wrap to a
    // huge count.
    file->seek(50, SEEKMODE_BEGIN);
    u8 out[4];
    u32 count = 99;
    EXPECT_FALSE(file->read(out, 4, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file->read(out, 1));
    EXPECT_TRUE(file->read(out, 0));
    deleteCategory(file);
}

TEST(FileMemoryShared, WriteStreamStaysInsideTheLength)
{
    // The offset may be at most 10 and the size at most 10 minus the offset, so an empty write
    // fits at 10 but not at 11. In 32 bits 0xFFFFFFFF + 2 wraps to 1, so comparing a plain sum
    // would let the last two rows through.
    const struct
    {
        u32 offset;
        u32 size;
        bool fits;
    } cases[] = {{0, 10, true}, {8, 2, true}, {10, 0, true}, {8, 3, false}, {11, 0, false},
                 {0xFFFFFFFFu, 2, false}, {2, 0xFFFFFFFFu, false}};
    const std::vector<u8> source(16, 0xAB);
    for (const auto& c : cases)
    {
        FileMemoryShared* file = memoryFile(10);
        file->seek(3, SEEKMODE_BEGIN);
        EXPECT_EQ(file->writeStream(c.offset, source.data(), c.size), c.fits) << c.offset << "+" << c.size;
        const std::vector<u8> expected = [&] {
            std::vector<u8> v = iota(10);
            if (c.fits)
                std::fill_n(v.begin() + c.offset, c.size, 0xAB);
            return v;
        }();
        EXPECT_EQ(std::vector<u8>(file->getData(), file->getData() + 10), expected) << c.offset << "+" << c.size;
        // writeStream works apart from the position, so a later read would go on at 3.
        EXPECT_EQ(file->getPosition(), 3u);
        EXPECT_EQ(file->getLastTimeWriteAccess(), 0u);
        deleteCategory(file);
    }
}

TEST(RWFile, PositionMovesCountBackwardsAndClamp)
{
    constexpr s64 Max = std::numeric_limits<s64>::max();
    constexpr s64 Min = std::numeric_limits<s64>::min();
    // Here a positive SEEKMODE_CURRENT offset moves back, unlike in FileMemoryShared: 8 with 5
    // gives 3, and 8 with -5 gives 13, clamped to 10. An unknown mode gives 0 instead of keeping
    // the position. Min cannot be negated in 64 bits, yet it has to clamp to the end.
    const struct
    {
        s64 position;
        s64 offset;
        SeekMode mode;
        s64 expected;
    } cases[] = {
        {2, 5, SEEKMODE_BEGIN, 5},   {2, 50, SEEKMODE_BEGIN, 10},  {2, -1, SEEKMODE_BEGIN, 0},
        {2, 5, SEEKMODE_CURRENT, 0}, {8, 5, SEEKMODE_CURRENT, 3},  {8, -5, SEEKMODE_CURRENT, 10},
        {0, 3, SEEKMODE_END, 7},     {0, -3, SEEKMODE_END, 10},    {0, 30, SEEKMODE_END, 0},
        {8, Min, SEEKMODE_CURRENT, 10}, {8, Max, SEEKMODE_CURRENT, 0}, {0, Min, SEEKMODE_END, 10},
        {5, 1, static_cast<SeekMode>(9), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RWFile::movePosition(c.position, c.offset, c.mode, 10), c.expected)
            << c.position << " " << c.offset << " mode " << c.mode;
}

TEST(RWFile, WritesThenReadsOverAHostFile)
{
    // Declared before the file, so the directory is removed only after the file has been
    // destroyed.
    TempRoot temp;
    RWFileImpl<HostFile> file(new (MemoryId::mId_FileSystem) HostFile(temp.root()));
    ASSERT_TRUE(file.open(Path("rec.bin"), FILE_ACCESS_CREATE | FILE_ACCESS_READ | FILE_ACCESS_WRITE));
    EXPECT_EQ(file.getAvailableData(), 0);

    const std::vector<u8> bytes = iota(10);
    u32 count = 0;
    EXPECT_TRUE(file.write(bytes.data(), 10, &count));
    EXPECT_EQ(count, 10u);
    // Reading and writing have separate positions, so the ten bytes are available without a seek
    // back.
    EXPECT_EQ(file.getAvailableData(), 10);
    EXPECT_TRUE(file.peek_read(10));
    EXPECT_FALSE(file.peek_read(11));

    EXPECT_EQ(file.read_seek(0, SEEKMODE_BEGIN), 0);
    u8 out[20] = {};
    EXPECT_TRUE(file.read(out, 20, &count));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::vector<u8>(out, out + 10), bytes);

    EXPECT_EQ(file.write_seek(3, SEEKMODE_END), 7);
    EXPECT_EQ(file.read_seek(2, SEEKMODE_BEGIN), 2);
    EXPECT_EQ(file.read_seek(5, SEEKMODE_CURRENT), 0);

    // Overwriting inside the data does not move its end.
    const u8 patch[] = {0xF0, 0xF1};
    // Replaces the bytes at offsets 7 and 8. The write position becomes 9 while the data still
    // ends at 10, so with the read position at 0 all ten stay available.
    EXPECT_TRUE(file.write(patch, 2, &count));
    EXPECT_EQ(file.getWritePos(), 9);
    EXPECT_EQ(file.getAvailableData(), 10);
    file.read_seek(3, SEEKMODE_END);
    EXPECT_TRUE(file.read(out, 3, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(out[0], 0xF0);
    EXPECT_EQ(out[2], 10);
}

TEST(RWFile, ReaderSeesEveryByteWhileAWriterAppends)
{
    TempRoot temp;
    RWFileImpl<HostFile> file(new (MemoryId::mId_FileSystem) HostFile(temp.root()));
    ASSERT_TRUE(file.open(Path("stream.bin"), FILE_ACCESS_CREATE | FILE_ACCESS_READ | FILE_ACCESS_WRITE));
    constexpr u32 Total = 64 * 1024;
    // Appends 256 chunks of 256 bytes. Each value is its offset times 7, cut to a byte, so a lost
    // or repeated byte shifts the rest and breaks the final comparison.
    std::thread writer([&] {
        u8 chunk[256];
        for (u32 at = 0; at < Total; at += sizeof(chunk))
        {
            for (u32 i = 0; i < sizeof(chunk); ++i)
                chunk[i] = static_cast<u8>((at + i) * 7);
            u32 put = 0;
            file.write(chunk, sizeof(chunk), &put);
        }
    });
    std::vector<u8> seen;
    u8 buffer[1000];
    // Catching up with the writer gives 0 bytes; the reader then yields and asks again. The bound
    // on spins turns a stall into a failed size check instead of an endless loop.
    for (u32 spins = 0; seen.size() < Total && spins < 10000000; ++spins)
    {
        u32 got = 0;
        file.read(buffer, sizeof(buffer), &got);
        seen.insert(seen.end(), buffer, buffer + got);
        if (got == 0)
            std::this_thread::yield();
    }
    // Has to come before the ASSERT lines: they return on failure, and destroying a thread that is
    // still joinable terminates the process.
    writer.join();
    ASSERT_EQ(seen.size(), Total);
    for (u32 i = 0; i < Total; ++i)
        ASSERT_EQ(seen[i], static_cast<u8>(i * 7)) << i;
}

TEST(HostFile, StaysInsideItsRoot)
{
    TempRoot temp;
    // Holds a real file behind the links below, so a refusal there does not come from a missing
    // target.
    TempRoot outside;
    outside.writeFile("secret.bin", "secret");
    temp.writeFile("inside/data.bin", "data");
    temp.writeFile("tmp/scratch.bin", "scratch");
    fs::create_directory_symlink(outside.path(), temp.path() + "/linkdir");
    fs::create_symlink(outside.path() + "/secret.bin", temp.path() + "/linkfile.bin");

    // Case and slash direction do not matter. FILE_ATTR_TEMP looks in tmp under the root, so
    // scratch.bin opens with it and fails without. Parent steps and links leading out are refused,
    // whether the link is the file itself or a folder on the way.
    const struct
    {
        const char* text;
        u32 attributes;
        bool opens;
    } cases[] = {
        {"inside/data.bin", 0, true},
        {"/inside/data.bin", 0, true}, // absolute texts stay under the root
        {"INSIDE\\DATA.BIN", 0, true},
        {"scratch.bin", FILE_ATTR_TEMP, true},
        {"scratch.bin", 0, false},
        {"inside", 0, false}, // a directory
        {"inside/", 0, false},
        {"missing/data.bin", 0, false},
        {"../secret.bin", 0, false},
        {"inside/../../secret.bin", 0, false},
        {"linkdir/secret.bin", 0, false},
        {"linkfile.bin", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases)
    {
        HostFile file(temp.root());
        EXPECT_EQ(file.open(Path(c.text), FILE_ACCESS_READ, c.attributes), c.opens) << c.text;
    }

    // The braces matter: with parentheses this line would declare a function.
    HostFile noRoot{String8()};
    EXPECT_FALSE(noRoot.open(Path("inside/data.bin"), FILE_ACCESS_READ, 0));
}

TEST(HostFile, CreatesReadsAndSeeksWithinTheFile)
{
    TempRoot temp;
    HostFile file(temp.root());
    EXPECT_FALSE(file.open(Path("new.bin"), FILE_ACCESS_WRITE, 0));
    ASSERT_TRUE(file.open(Path("new.bin"), FILE_ACCESS_CREATE | FILE_ACCESS_WRITE, 0));
    EXPECT_TRUE(file.write("abcdef", 6));
    file.close();

    ASSERT_TRUE(file.open(Path("new.bin"), FILE_ACCESS_READ, 0));
    EXPECT_EQ(file.getLength(), 6u);
    // Two back from the end of 6 is 4, so the request for 8 bytes gets the 2 that are left. The
    // zeros already in out end the text.
    EXPECT_EQ(file.seek(2, SEEKMODE_END), 4u);
    char out[8] = {};
    u32 count = 0;
    EXPECT_TRUE(file.read(out, 8, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(out, "ef");
    EXPECT_TRUE(file.read(out, 8, &count)); // at the end: nothing, no error
    EXPECT_EQ(count, 0u);
    // Moves stop at the file's ends, 6 and 0. A negative SEEKMODE_CURRENT offset goes back here,
    // the reverse of RWFile.
    EXPECT_EQ(file.seek(100, SEEKMODE_BEGIN), 6u);
    EXPECT_EQ(file.seek(-100, SEEKMODE_CURRENT), 0u);
    EXPECT_FALSE(file.write("x", 1)); // opened read-only
    file.close();
    EXPECT_EQ(file.seek(1, SEEKMODE_BEGIN), 0u);
    EXPECT_FALSE(file.read(out, 1, &count));
}

class PersistentFileMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override { PersistentFileMemory::setStorageRoot(m_temp.root()); }
    // The storage root is static, so it is cleared here; the directory goes later, with the
    // fixture. Tests have to close or delete their files first, or the count fails.
    void TearDown() override
    {
        EXPECT_EQ(PersistentFileMemory::getFileCount(), 0u);
        PersistentFileMemory::setStorageRoot(String8());
    }
    TempRoot m_temp;
};

TEST_F(PersistentFileMemoryTest, OneFilePerPathRewoundOnCreate)
{
    const u32 mode = FILE_ACCESS_CREATE | FILE_ACCESS_READ | FILE_ACCESS_WRITE;
    RWFile* file = PersistentFileMemory::getFile(Path("ugc/ghost.rec"), mode) ;
    EXPECT_EQ(file, nullptr); // the folder does not exist
    EXPECT_EQ(PersistentFileMemory::getFileCount(), 0u);

    file = PersistentFileMemory::getFile(Path("ghost.rec"), mode);
    ASSERT_NE(file, nullptr);
    u32 count = 0;
    file->write("0123456789", 10, &count);
    u8 out[4];
    file->read(out, 4, &count);
    // A move by 0 from the current position only reports it.
    EXPECT_EQ(file->read_seek(0, SEEKMODE_CURRENT), 4);

    // Another spelling of the case finds the same object. Without FILE_ACCESS_CREATE the read
    // position stays at 4; asking again with it sends both positions back to 0.
    EXPECT_EQ(PersistentFileMemory::getFile(Path("GHOST.REC"), FILE_ACCESS_READ), file);
    EXPECT_EQ(file->read_seek(0, SEEKMODE_CURRENT), 4);
    EXPECT_EQ(PersistentFileMemory::getFile(Path("ghost.rec"), mode), file);
    EXPECT_EQ(file->read_seek(0, SEEKMODE_CURRENT), 0);
    EXPECT_EQ(file->write_seek(0, SEEKMODE_CURRENT), 0);
    EXPECT_EQ(PersistentFileMemory::getFileCount(), 1u);

    RWFile* other = PersistentFileMemory::getFile(Path("other.rec"), mode);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PersistentFileMemory::getFileCount(), 2u);
    // Deleting an open file drops it from the count as well, so other must not be used as a file
    // afterwards.
    PersistentFileMemory::deleteFile(Path("other.rec"));
    PersistentFileMemory::closeFile(other); // gone already: ignored
    EXPECT_EQ(PersistentFileMemory::getFileCount(), 1u);

    PersistentFileMemory::closeFile(file);
    EXPECT_EQ(PersistentFileMemory::getFileCount(), 0u);
    // Rewinding did not truncate: all ten bytes are still there.
    EXPECT_EQ(fs::file_size(m_temp.path() + "/ghost.rec"), 10u);
}

TEST_F(PersistentFileMemoryTest, DeletedFilesLeaveStorageAndThePrivateFolderIsTheRunsOwn)
{
    const u32 mode = FILE_ACCESS_CREATE | FILE_ACCESS_WRITE;
    RWFile* file = PersistentFileMemory::getFile(Path("thumb.jpg"), mode);
    ASSERT_NE(file, nullptr);
    PersistentFileMemory::closeFile(file);
    EXPECT_TRUE(fs::exists(m_temp.path() + "/thumb.jpg"));
    // Works by path on a file that is already closed; closing alone leaves it in storage.
    PersistentFileMemory::deleteFile(Path("thumb.jpg"));
    EXPECT_FALSE(fs::exists(m_temp.path() + "/thumb.jpg"));

    // One folder a run, owner only; exclusive creation refuses what lies there.
    const String8 folder = PersistentFileMemory::getPrivateFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_STREQ(PersistentFileMemory::getPrivateFolder().cStr(), folder.cStr());
    // The folder is relative to the storage root and ends in a slash, so names are appended to it
    // directly.
    const std::string host = m_temp.path() + "/" + folder.cStr();
    EXPECT_EQ(fs::status(host).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string planted = std::string(folder.cStr()) + "temp.webm";
    // The link's target does not exist, so a creation that followed the link would make
    // elsewhere.bin; the later check shows that none did.
    fs::create_symlink(m_temp.path() + "/elsewhere.bin", host + "temp.webm");
    EXPECT_EQ(PersistentFileMemory::getFile(Path(planted.c_str()), mode | FILE_ACCESS_EXCLUSIVE), nullptr);
    // Removes the link itself, which frees the name for the exclusive creation that follows.
    PersistentFileMemory::deleteFile(Path(planted.c_str()));
    file = PersistentFileMemory::getFile(Path(planted.c_str()), mode | FILE_ACCESS_EXCLUSIVE);
    ASSERT_NE(file, nullptr);
    PersistentFileMemory::closeFile(file);
    EXPECT_FALSE(fs::exists(m_temp.path() + "/elsewhere.bin"));
    // Gone with the root.
    PersistentFileMemory::setStorageRoot(String8());
    EXPECT_FALSE(fs::exists(host));
}

TEST_F(PersistentFileMemoryTest, WithoutStorageRootNothingOpens)
{
    // Replaces the root set by the fixture, so even a creating open has no folder to work in.
    PersistentFileMemory::setStorageRoot(String8());
    EXPECT_EQ(PersistentFileMemory::getFile(Path("ghost.rec"), FILE_ACCESS_CREATE | FILE_ACCESS_WRITE), nullptr);
}

namespace
{
class RecordingListener : public WatchDirectoryListener
{
public:
    int modified = 0;
    void onModifiedFile(const Path&) override { ++modified; }
};

// Stands in for the file system: a path exists if its extension is tape. So deleting a.tape counts
// as a change, and deleting a.act does not.
bool onlyTapesExist(const Path& path) { return path.getExtension() == "tape"; }
} // namespace

TEST(WatchDirectoryListener, DeletionOfAFileThatStillExistsIsAChange)
{
    RecordingListener listener;
    listener.onDeleteFile(Path("a.tape"));
    EXPECT_EQ(listener.modified, 0); // no file manager: nothing exists

    EXPECT_EQ(WatchDirectoryListener::setFileExistsFunction(onlyTapesExist), nullptr);
    listener.onDeleteFile(Path("a.tape"));
    listener.onDeleteFile(Path("a.act"));
    EXPECT_EQ(listener.modified, 1);
    // The function is static state, so it is taken out again; the call returns the one it
    // replaces.
    EXPECT_EQ(WatchDirectoryListener::setFileExistsFunction(nullptr), onlyTapesExist);
}
