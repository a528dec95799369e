#include "core/file/WII/DVDFile.h"

#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/file/WII/ConsoleStorageSupport.h"
#include "core/file/WII/hwFile.h"
#include "core/strings/String8.h"
#include "platform/dvd/dvd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{
struct Transfer
{
    u32 position;
    u32 size;
    bool operator==(const Transfer& other) const { return position == other.position && size == other.size; }
};

// The real disc file, with each block transfer noted on its way to the drive.
class RecordingDVDFile : public DVDFile
{
public:
    u32 hwRead(void* buffer, u32 position, u32 size) override
    {
        m_transfers.push_back({position, size});
        return DVDFile::hwRead(buffer, position, size);
    }
    std::vector<Transfer> m_transfers;
};

// What the result hook saw, and an optional action on a missing file.
struct HookLog
{
    std::vector<std::pair<FileOperation, int>> calls;
    void (*onMissing)() = nullptr;
};
HookLog* s_hookLog = nullptr;

int recordingHook(FileOperation operation, int result)
{
    s_hookLog->calls.push_back({operation, result});
    if (operation == FileOp_Open && result == -1 && s_hookLog->onMissing)
        s_hookLog->onMissing();
    return result;
}

class DVDFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_big = test::patternBytes(100000, 10);
        m_small = test::patternBytes(100, 11);
        m_dir.writeFile("data/world/big.bin", m_big);
        m_dir.writeFile("data/small.bin", m_small);
        m_dir.writeFile("outside.bin", m_small);
        ASSERT_TRUE(dvd::init((m_dir.path() + "/data").c_str()));
        m_server.setDataRoot("/");
        s_hookLog = &m_hookLog;
    }

    void TearDown() override
    {
        File::setOnFileOperationResultCallback(nullptr);
        s_hookLog = nullptr;
        dvd::clearFaults();
        dvd::shutdown();
        DVDFile::m_BigWait.store(0);
    }

    bool readAt(DVDFile& file, u32 position, u32 size, std::vector<u8>& out, u32& count)
    {
        out.assign(size, 0xEE);
        file.seek(position, SEEKMODE_BEGIN);
        return file.read(out.data(), size, &count);
    }

    test::TempDir m_dir;
    FileServer m_server;
    HookLog m_hookLog;
    std::vector<u8> m_big;
    std::vector<u8> m_small;
};
} // namespace

TEST_F(DVDFileTest, ReadsGoThroughBlockTransfersOfTheDrive)
{
    RecordingDVDFile file;
    ASSERT_TRUE(file.open(Path("world/big.bin"), FILE_ACCESS_READ, 0));
    EXPECT_EQ(file.getLength(), 100000u);
    const struct
    {
        u32 position;
        u32 size;
        std::vector<Transfer> transfers;
    } reads[] = {
        {50000, 10, {{50000, 8224}}},
        {50010, 8000, {}}, // still in the block
        {99990, 10, {{91776, 8224}}},
        {0, 40000, {{0, 16384}, {16384, 16384}, {32768, 16384}}},
    };
    for (const auto& r : reads)
    {
        SCOPED_TRACE(testing::Message() << r.size << " at " << r.position);
        file.m_transfers.clear();
        std::vector<u8> out;
        u32 count = 0;
        ASSERT_TRUE(readAt(file, r.position, r.size, out, count));
        EXPECT_EQ(count, r.size);
        EXPECT_EQ(file.m_transfers, r.transfers);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), m_big.begin() + r.position));
    }

    // A small file comes in one transfer; the rest of it needs none.
    RecordingDVDFile small;
    ASSERT_TRUE(small.open(Path("small.bin"), FILE_ACCESS_READ, 0));
    std::vector<u8> out(100);
    u32 count = 0;
    ASSERT_TRUE(small.read(out.data(), 10, &count));
    ASSERT_TRUE(small.read(out.data() + 10, 90, &count));
    EXPECT_EQ(small.m_transfers, (std::vector<Transfer>{{0, 128}}));
    EXPECT_EQ(out, m_small);

    EXPECT_EQ(small.seek(5, SEEKMODE_END), 95u);
    small.seek(200, SEEKMODE_BEGIN);
    EXPECT_FALSE(small.read(out.data(), 10, &count));
    EXPECT_EQ(count, 0u);
}

TEST_F(DVDFileTest, FailedTransferIsRetriedOnceAndNeverGivesStaleBytes)
{
    File::setOnFileOperationResultCallback(recordingHook);
    DVDFile file;
    ASSERT_TRUE(file.open(Path("world/big.bin"), FILE_ACCESS_READ, 0));
    std::vector<u8> out;
    u32 count = 0;
    ASSERT_TRUE(readAt(file, 0, 16, out, count));

    // One failure: the retry brings the bytes, the hook saw the bad status.
    m_hookLog.calls.clear();
    dvd::failNextReads(1);
    ASSERT_TRUE(readAt(file, 50000, 16, out, count));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), m_big.begin() + 50000));
    ASSERT_EQ(m_hookLog.calls.size(), 2u);
    EXPECT_EQ(m_hookLog.calls[0], std::make_pair(FileOp_Read, static_cast<int>(dvd::Status_Retry)));
    EXPECT_EQ(m_hookLog.calls[1], std::make_pair(FileOp_Read, 0));

    // Two failures: the read fails, and the block's older bytes (position
    // 50000 onwards) are not handed out as position 70000.
    dvd::failNextReads(2);
    EXPECT_FALSE(readAt(file, 70000, 16, out, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(out, std::vector<u8>(16, 0xEE));

    // The retry stays spent until a read succeeds...
    dvd::failNextReads(1);
    EXPECT_FALSE(readAt(file, 70000, 16, out, count));
    ASSERT_TRUE(readAt(file, 70000, 16, out, count));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), m_big.begin() + 70000));
    // ...which makes a single failure harmless again.
    dvd::failNextReads(1);
    ASSERT_TRUE(readAt(file, 20000, 16, out, count));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), m_big.begin() + 20000));
}

TEST_F(DVDFileTest, LongPendingTransferRaisesBigWait)
{
    DVDFile file;
    ASSERT_TRUE(file.open(Path("world/big.bin"), FILE_ACCESS_READ, 0));
    std::vector<u8> out;
    u32 count = 0;
    ASSERT_TRUE(readAt(file, 0, 16, out, count));
    EXPECT_EQ(DVDFile::m_BigWait.load(), 0);
    EXPECT_FALSE(os::isAlarmArmed(DVDFile::m_BigWaitAlarm));

    dvd::stallNextReads(1, 1500);
    std::atomic<bool> done{false};
    bool ok = false;
    std::vector<u8> stalled(16);
    std::thread reader([&] {
        u32 got = 0;
        file.seek(60000, SEEKMODE_BEGIN);
        ok = file.read(stalled.data(), 16, &got);
        done.store(true);
    });
    bool raisedWhilePending = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done.load() && std::chrono::steady_clock::now() < deadline)
    {
        if (DVDFile::m_BigWait.load() == 1 && DVDFile::m_ReadCounter.load() == 1 && !done.load())
            raisedWhilePending = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    EXPECT_TRUE(raisedWhilePending);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(std::equal(stalled.begin(), stalled.end(), m_big.begin() + 60000));

    // The alarm stops with the last read; the flag stays for the disc-error
    // watcher, which clears it.
    EXPECT_EQ(DVDFile::m_ReadCounter.load(), 0);
    EXPECT_FALSE(os::isAlarmArmed(DVDFile::m_BigWaitAlarm));
    EXPECT_EQ(DVDFile::m_BigWait.load(), 1);
}

TEST_F(DVDFileTest, BigWaitAlarmRestartsForReadsStillInFlight)
{
    DVDFile first;
    DVDFile second;
    ASSERT_TRUE(first.open(Path("world/big.bin"), FILE_ACCESS_READ, 0));
    ASSERT_TRUE(second.open(Path("small.bin"), FILE_ACCESS_READ, 0));
    // The open cover holds both reads back until both are in flight, however
    // late the second thread starts on a loaded machine. The drive then takes
    // them one after the other, and the stall keeps the second in flight
    // alone for a while.
    dvd::setDriveCondition(dvd::Status_CoverOpen);
    dvd::stallNextReads(2, 300);
    u8 a[8];
    u8 b[8];
    std::thread one([&] { first.read(a, 8); });
    std::thread two([&] { second.read(b, 8); });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (DVDFile::m_ReadCounter.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool sawTwo = DVDFile::m_ReadCounter.load() == 2;
    dvd::setDriveCondition(dvd::Status_Idle);

    bool armedWithOneLeft = false;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const s32 inFlight = DVDFile::m_ReadCounter.load();
        if (inFlight == 1 && os::isAlarmArmed(DVDFile::m_BigWaitAlarm))
            armedWithOneLeft = true;
        if (inFlight == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    one.join();
    two.join();
    EXPECT_TRUE(sawTwo);
    EXPECT_TRUE(armedWithOneLeft);
    EXPECT_EQ(DVDFile::m_ReadCounter.load(), 0);
    EXPECT_FALSE(os::isAlarmArmed(DVDFile::m_BigWaitAlarm));
}

TEST_F(DVDFileTest, MissingFileIsLookedForOnceMoreAfterTheHook)
{
    File::setOnFileOperationResultCallback(recordingHook);
    DVDFile file;
    EXPECT_FALSE(file.open(Path("late.bin"), FILE_ACCESS_READ, 0));
    EXPECT_EQ(m_hookLog.calls, (std::vector<std::pair<FileOperation, int>>{{FileOp_Open, -1}, {FileOp_Open, -1}}));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.getLength(), 0u);
    EXPECT_EQ(file.getHandle(), reinterpret_cast<void*>(static_cast<uPtr>(-1)));

    // The hook fixes the problem (the player puts the disc in): the second
    // look finds the file.
    static test::TempDir* s_dir = &m_dir;
    m_hookLog.calls.clear();
    m_hookLog.onMissing = [] { s_dir->writeFile("data/late.bin", {1, 2, 3}); };
    DVDFile late;
    ASSERT_TRUE(late.open(Path("late.bin"), FILE_ACCESS_READ, 0));
    EXPECT_EQ(late.getLength(), 3u);
    u8 bytes[3] = {};
    EXPECT_TRUE(late.read(bytes, 3));
    EXPECT_EQ(bytes[2], 3);
}

TEST_F(DVDFileTest, PathsLeavingTheDataRootAreRefused)
{
    m_dir.makeLink("data/link.bin", m_dir.path() + "/outside.bin");
    m_dir.makeLink("data/linkdir", m_dir.path());
    const std::string hostPath = m_dir.path() + "/outside.bin";
    const struct
    {
        const char* text;
        u32 flags;
    } cases[] = {
        {"../outside.bin", 0},
        {"world/../../outside.bin", 0},
        {"link.bin", 0},
        {"linkdir/outside.bin", 0},
        {hostPath.c_str(), 0},
        {hostPath.c_str(), Path::FLAG_NO_DATA_ROOT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Path path(c.text, c.flags);
        DVDFile file;
        EXPECT_FALSE(file.open(path, FILE_ACCESS_READ, 0));
        EXPECT_FALSE(hwFile::exists(path));
    }
    EXPECT_TRUE(hwFile::exists(Path("small.bin")));
    EXPECT_TRUE(hwFile::exists(Path("WORLD/Big.bin")));
}
