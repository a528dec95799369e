/*
 * Checks the dvd library against a small host directory mounted as the disc. The fixture writes
 * the tree and mounts it; a test then opens a FileInfo, queues a read, waits for it and compares
 * the bytes with the pattern that was written. A FileInfo carries one command at a time, and its
 * userData leads the callback to the Completion that records the outcome. The mount, the injected
 * faults and the drive condition belong to the library and not to a file, so each fixture test has
 * to hand them back cleared. The disc id tests at the end use no fixture and mount their own
 * roots.
 */
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include "platform/hostfs/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The furthest read below, 91776 + 8224, ends exactly at this length, so it must still come back
// whole.
constexpr u32 PATTERN_LENGTH = 100000;
// Not a multiple of 32, the unit of read lengths, so a read that runs over the end of this file
// has to come back short.
constexpr u32 SMALL_LENGTH = 100;

// The disc library's buffers are 32-byte aligned.
class AlignedBuffer
{
public:
    // The spare BUFFER_ALIGNMENT bytes let the start move up by as much as BUFFER_ALIGNMENT - 1
    // and still leave size usable bytes. The fill is nonzero so that zeros found after a read must
    // have been written by that read.
    explicit AlignedBuffer(size_t size, u8 fill = 0xAA) : m_storage(size + dvd::BUFFER_ALIGNMENT, fill)
    {
        const uPtr address = reinterpret_cast<uPtr>(m_storage.data());
        // With an alignment of 32, an address that is 20 past a boundary moves up by 12. The outer
        // remainder matters when the address is already aligned: 32 - 0 would skip a whole unit,
        // and 32 % 32 gives 0.
        m_data = m_storage.data() + (dvd::BUFFER_ALIGNMENT - address % dvd::BUFFER_ALIGNMENT) % dvd::BUFFER_ALIGNMENT;
    }
    u8* data() { return m_data; }

private:
    std::vector<u8> m_storage;
    // Points into m_storage, so it is valid only as long as this object lives.
    u8* m_data;
};

// What a read's callback reported. The fields are atomic because the callback may run on another
// thread than the test that polls them.
struct Completion
{
    std::atomic<int> calls{0};
    std::atomic<s32> result{0};
    std::atomic<void*> userData{nullptr};
};

// Finds its Completion through the file's userData, so a test must set that pointer before it
// queues the read and keep the Completion alive until the read has ended.
void recordCompletion(s32 result, dvd::FileInfo* file)
{
    auto* completion = static_cast<Completion*>(file->userData);
    completion->result = result;
    completion->userData = file->userData;
    // Counted last: a thread that sees the new count also sees the result and userData stored
    // before it.
    completion->calls.fetch_add(1);
}

class DvdTest : public ::testing::Test
{
protected:
    // Puts two readable files inside the root, and a directory outside it that two links inside
    // point to. The links give the name tests a path that exists on the host but leaves the disc.
    void SetUp() override
    {
        m_pattern = patternBytes(PATTERN_LENGTH);
        m_tree.write("disc/data/pattern.bin", m_pattern);
        m_tree.write("disc/small.bin", patternBytes(SMALL_LENGTH, 1));
        m_tree.write("outside/secret.txt", {'s', 'e', 'c', 'r', 'e', 't'});
        m_tree.symlink(m_tree.path("outside"), "disc/link_out");
        m_tree.symlink(m_tree.path("outside/secret.txt"), "disc/link_file");
        // A fatal failure here makes the test framework skip the test body, so no test runs on a
        // drive that did not mount.
        ASSERT_TRUE(dvd::init(m_tree.path("disc").c_str()));
    }
    void TearDown() override
    {
        // Some tests end with a condition still set, CoverOpen for one. Clearing it lets the next
        // test start from an idle drive.
        dvd::clearFaults();
        dvd::shutdown();
    }

    TempTree m_tree;
    std::vector<u8> m_pattern;
};

TEST_F(DvdTest, AsyncReadsAreByteExactAndComplete)
{
    dvd::FileInfo file;
    ASSERT_TRUE(dvd::open("/data/pattern.bin", file));
    EXPECT_EQ(file.length, PATTERN_LENGTH);
    struct Case
    {
        s32 offset;
        s32 length;
    };
    // Offsets need only be multiples of 4, as 4 and 50000 show, while the lengths are multiples of
    // 32 (8224 is 257 * 32).
    const Case cases[] = {{0, 32}, {50000, 8224}, {4, 16384}, {91776, 8224}};
    for (const Case& c : cases)
    {
        Completion completion;
        file.userData = &completion;
        AlignedBuffer buffer(c.length);
        ASSERT_TRUE(dvd::readAsync(file, buffer.data(), c.length, c.offset, recordCompletion, dvd::PRIORITY_NORMAL));
        EXPECT_EQ(dvd::waitCommand(file), c.length);
        // Checked straight after the wait: the callback must have run, once, by the time
        // waitCommand returns.
        EXPECT_EQ(completion.calls.load(), 1);
        EXPECT_EQ(completion.result.load(), c.length);
        EXPECT_EQ(completion.userData.load(), &completion);
        EXPECT_EQ(dvd::getCommandStatus(file), dvd::Status_Idle);
        EXPECT_EQ(std::memcmp(buffer.data(), m_pattern.data() + c.offset, c.length), 0) << c.offset;
    }
    EXPECT_EQ(dvd::getDriveStatus(), dvd::Status_Idle);
}

TEST_F(DvdTest, ConcurrentReadersEachGetTheirOwnBytes)
{
    // The readers only count here and the main thread does the one check after joining them, when
    // no read is left running.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            // Each thread opens its own FileInfo, since a second command on one that is busy is
            // refused.
            dvd::FileInfo file;
            if (!dvd::open("data/pattern.bin", file))
            {
                mismatches.fetch_add(1);
                return;
            }
            AlignedBuffer buffer(4096);
            // Thread t starts at t * 4, so the threads ask for overlapping ranges that differ by a
            // few bytes, and a mix-up of buffers would show. Each makes six reads: the last starts
            // near 81920, because 98304 + 4096 would pass the end.
            for (s32 offset = t * 4; offset + 4096 <= static_cast<s32>(PATTERN_LENGTH); offset += 16384)
                if (dvd::read(file, buffer.data(), 4096, offset, t % 4) != 4096 ||
                    std::memcmp(buffer.data(), m_pattern.data() + offset, 4096) != 0)
                    mismatches.fetch_add(1);
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(DvdTest, ReadsPastTheEndAreShortAndZeroTheRest)
{
    dvd::FileInfo small;
    ASSERT_TRUE(dvd::open("small.bin", small));
    // Same arguments as in SetUp, which gives the same bytes again.
    const std::vector<u8> expected = patternBytes(SMALL_LENGTH, 1);
    AlignedBuffer buffer(128);
    EXPECT_EQ(dvd::read(small, buffer.data(), 128, 0, dvd::PRIORITY_NORMAL), 100);
    EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), SMALL_LENGTH), 0);
    // Bytes 100 to 127 lie past the end of the file. They held 0xAA before, so the read itself
    // must have cleared them.
    for (u32 i = SMALL_LENGTH; i < 128; ++i)
        ASSERT_EQ(buffer.data()[i], 0) << i;
    // Starting at the end or far beyond it is no error: the read succeeds with 0 bytes and the
    // file stays idle.
    EXPECT_EQ(dvd::read(small, buffer.data(), 32, 100, dvd::PRIORITY_NORMAL), 0);
    EXPECT_EQ(dvd::read(small, buffer.data(), 32, 4096, dvd::PRIORITY_NORMAL), 0);
    EXPECT_EQ(dvd::getCommandStatus(small), dvd::Status_Idle);
}

TEST_F(DvdTest, RefusesMisalignedReadsAndASecondCommand)
{
    dvd::FileInfo file;
    ASSERT_TRUE(dvd::open("small.bin", file));
    AlignedBuffer buffer(128);
    EXPECT_FALSE(dvd::readAsync(file, buffer.data(), 32, 2, nullptr, 0));       // offset
    EXPECT_FALSE(dvd::readAsync(file, buffer.data(), 33, 0, nullptr, 0));       // length
    EXPECT_FALSE(dvd::readAsync(file, buffer.data() + 4, 32, 0, nullptr, 0));   // buffer
    // -32 passes as a multiple of 32, so this one has to be refused for its sign.
    EXPECT_FALSE(dvd::readAsync(file, buffer.data(), -32, 0, nullptr, 0));
    // The stall keeps the first read in flight for 200 ms, so the second request surely meets a
    // busy file.
    dvd::stallNextReads(1, 200);
    ASSERT_TRUE(dvd::readAsync(file, buffer.data(), 32, 0, nullptr, 0));
    EXPECT_FALSE(dvd::readAsync(file, buffer.data(), 32, 0, nullptr, 0));
    EXPECT_EQ(dvd::waitCommand(file), 32);
    // Never opened, so there is nothing to read from, although the arguments are well formed.
    dvd::FileInfo closed;
    EXPECT_FALSE(dvd::readAsync(closed, buffer.data(), 32, 0, nullptr, 0));
}

TEST_F(DvdTest, InjectedFailureFailsTheNextReadOnly)
{
    dvd::FileInfo file;
    ASSERT_TRUE(dvd::open("data/pattern.bin", file));
    Completion completion;
    file.userData = &completion;
    AlignedBuffer buffer(64);
    dvd::failNextReads(1);
    ASSERT_TRUE(dvd::readAsync(file, buffer.data(), 64, 0, recordCompletion, dvd::PRIORITY_NORMAL));
    EXPECT_EQ(dvd::waitCommand(file), dvd::Result_Fatal);
    EXPECT_EQ(completion.result.load(), dvd::Result_Fatal);
    // The result and the status differ on purpose: the wait and the callback give Fatal, while the
    // file's status asks for a retry. The next read on the same file succeeds and brings the
    // status back to Idle.
    EXPECT_EQ(dvd::getCommandStatus(file), dvd::Status_Retry);

    EXPECT_EQ(dvd::read(file, buffer.data(), 64, 0, dvd::PRIORITY_NORMAL), 64);
    EXPECT_EQ(dvd::getCommandStatus(file), dvd::Status_Idle);
    EXPECT_EQ(std::memcmp(buffer.data(), m_pattern.data(), 64), 0);
}

// The engine raises its long-wait flag for a read pending after 1000 ms.
TEST_F(DvdTest, StalledReadIsStillPendingAfterOneSecond)
{
    dvd::FileInfo file;
    ASSERT_TRUE(dvd::open("data/pattern.bin", file));
    Completion completion;
    file.userData = &completion;
    AlignedBuffer buffer(256);
    // 500 ms longer than the sleep below, which leaves a margin for the checks made while the read
    // is pending.
    dvd::stallNextReads(1, 1500);
    // Taken before the read is queued, so the time measured at the end covers the whole stall.
    const os::Tick start = os::getTime();
    ASSERT_TRUE(dvd::readAsync(file, buffer.data(), 256, 512, recordCompletion, dvd::PRIORITY_NORMAL));
    os::sleepMilliseconds(1000);
    EXPECT_EQ(completion.calls.load(), 0);
    EXPECT_EQ(dvd::getCommandStatus(file), dvd::Status_Busy);
    EXPECT_EQ(dvd::getDriveStatus(), dvd::Status_Busy);

    EXPECT_EQ(dvd::waitCommand(file), 256);
    EXPECT_GE(os::ticksToMilliseconds(os::getTime() - start), 1500);
    EXPECT_EQ(completion.calls.load(), 1);
    EXPECT_EQ(std::memcmp(buffer.data(), m_pattern.data() + 512, 256), 0);
}

TEST_F(DvdTest, DriveConditionHoldsReadsUntilLiftedOrCancelled)
{
    dvd::FileInfo file;
    ASSERT_TRUE(dvd::open("small.bin", file));
    Completion completion;
    file.userData = &completion;
    AlignedBuffer buffer(32);

    dvd::setDriveCondition(dvd::Status_NoDisc);
    EXPECT_EQ(dvd::getDriveStatus(), dvd::Status_NoDisc);
    ASSERT_TRUE(dvd::readAsync(file, buffer.data(), 32, 0, recordCompletion, dvd::PRIORITY_NORMAL));
    // Once the drive has taken the read (a loaded host may be slow to), it
    // shows the condition and holds the read there.
    for (int i = 0; i < 2000 && dvd::getCommandStatus(file) != dvd::Status_NoDisc; ++i)
        os::sleepMilliseconds(1);
    // Gives a read that wrongly went through time to complete, so that the zero calls below mean
    // it is held.
    os::sleepMilliseconds(50);
    EXPECT_EQ(completion.calls.load(), 0);
    EXPECT_EQ(dvd::getCommandStatus(file), dvd::Status_NoDisc);
    dvd::setDriveCondition(dvd::Status_Idle);
    EXPECT_EQ(dvd::waitCommand(file), 32);

    dvd::setDriveCondition(dvd::Status_CoverOpen);
    ASSERT_TRUE(dvd::readAsync(file, buffer.data(), 32, 0, recordCompletion, dvd::PRIORITY_NORMAL));
    EXPECT_EQ(dvd::cancel(file), 0);
    // The Completion is shared by all three reads of this test: one call from the lifted read, the
    // second from this cancel, the third from the close. Each has to be counted by the time its
    // function returns.
    EXPECT_EQ(completion.calls.load(), 2);
    EXPECT_EQ(completion.result.load(), dvd::Result_Cancelled);
    EXPECT_EQ(dvd::getCommandStatus(file), dvd::Status_Cancelled);
    // Closing with a held read cancels it as well.
    ASSERT_TRUE(dvd::readAsync(file, buffer.data(), 32, 0, recordCompletion, dvd::PRIORITY_NORMAL));
    dvd::close(file);
    EXPECT_EQ(completion.calls.load(), 3);
    EXPECT_EQ(file.entry, dvd::INVALID_ENTRY);
}

// A read parked by a condition is no work in progress; once the condition
// is lifted it is again, at once, before the drive's worker has woken: a
// fixed-step pass that follows the lift waits for the read.
TEST_F(DvdTest, ALiftedConditionCountsItsHeldReadAsWorkAtOnce)
{
    os::WorkLane* lane = os::workLane("disc reads");
    // The counts below are compared with this one, so work already on the lane does not matter.
    const u64 before = os::workOutstanding(lane);
    dvd::FileInfo file;
    ASSERT_TRUE(dvd::open("small.bin", file));
    AlignedBuffer buffer(32);
    dvd::setDriveCondition(dvd::Status_NoDisc);
    // The stall outlasts the check below, so the read is still running then.
    dvd::stallNextReads(1, 5000);
    ASSERT_TRUE(dvd::readAsync(file, buffer.data(), 32, 0, nullptr, dvd::PRIORITY_NORMAL));
    for (int i = 0; i < 2000 && dvd::getCommandStatus(file) != dvd::Status_NoDisc; ++i)
        os::sleepMilliseconds(1);
    ASSERT_EQ(dvd::getCommandStatus(file), dvd::Status_NoDisc);
    EXPECT_EQ(os::workOutstanding(lane), before);
    dvd::setDriveCondition(dvd::Status_Idle);
    EXPECT_EQ(os::workOutstanding(lane), before + 1);
    // Ends the read without sitting out the 5 second stall, and the lane's count must fall back.
    EXPECT_EQ(dvd::cancel(file), 0);
    EXPECT_EQ(dvd::waitCommand(file), dvd::Result_Cancelled);
    EXPECT_EQ(os::workOutstanding(lane), before);
    dvd::close(file);
}

// The window follows the console clock only: on the fixed-step clock it
// starts and ends on the steps that reach its times, however long the host
// takes between them.
TEST_F(DvdTest, ScheduledConditionFollowsTheConsoleClock)
{
    // Restores the real-time clock on every way out, including the early return of a failed
    // ASSERT, so later tests can sleep and measure again.
    struct FixedStep
    {
        FixedStep() { os::setClockMode(os::ClockMode_FixedStep); }
        ~FixedStep() { os::setClockMode(os::ClockMode_RealTime); }
    } fixed;
    const os::Tick step = os::millisecondsToTicks(16);
    const os::Tick start = os::getTime();
    // A window that ends when it starts is empty and is refused.
    EXPECT_FALSE(dvd::scheduleCondition(dvd::Status_NoDisc, start + 3 * step, start + 3 * step));
    ASSERT_TRUE(dvd::scheduleCondition(dvd::Status_WrongDisc, start + 3 * step, start + 5 * step));
    std::vector<s32> seen;
    for (int i = 0; i < 6; ++i)
    {
        os::sleepMilliseconds(i == 0 ? 30 : 0);  // host time alone moves nothing
        seen.push_back(dvd::getDriveStatus());
        os::advanceClock(step);
    }
    seen.push_back(dvd::getDriveStatus());
    // The start belongs to the window and the end does not: steps 3 and 4 show WrongDisc, step 5
    // is idle again.
    const std::vector<s32> expected = {dvd::Status_Idle,       dvd::Status_Idle,       dvd::Status_Idle,
                                       dvd::Status_WrongDisc,  dvd::Status_WrongDisc,  dvd::Status_Idle,
                                       dvd::Status_Idle};
    EXPECT_EQ(seen, expected);

    // Without an end the condition stays; a new window replaces an armed one,
    // and clearing the faults drops it before it starts.
    ASSERT_TRUE(dvd::scheduleCondition(dvd::Status_Retry, os::getTime() + step, 0));
    // Two steps later the first window would have begun and the second has not, so Idle proves the
    // replacement.
    ASSERT_TRUE(dvd::scheduleCondition(dvd::Status_Fatal, os::getTime() + 3 * step, 0));
    os::advanceClock(2 * step);
    EXPECT_EQ(dvd::getDriveStatus(), dvd::Status_Idle);
    for (int i = 0; i < 50; ++i)
        os::advanceClock(step);
    EXPECT_EQ(dvd::getDriveStatus(), dvd::Status_Fatal);
    dvd::clearFaults();
    ASSERT_TRUE(dvd::scheduleCondition(dvd::Status_NoDisc, os::getTime() + step, 0));
    dvd::clearFaults();
    os::advanceClock(2 * step);
    EXPECT_EQ(dvd::getDriveStatus(), dvd::Status_Idle);
}

TEST_F(DvdTest, EscapesAndBadNamesAreRefused)
{
    // Refusal does not depend on where a path ends up: data/../small.bin stays inside the root and
    // names a real file, yet its parent step is enough. The explicit length of 14 keeps the NUL
    // and what follows it in the string.
    const std::string cases[] = {
        "../x",
        "../outside/secret.txt",
        "/abs/../../etc/passwd",
        "data/../small.bin",
        "link_out/secret.txt",
        "link_file",
        std::string("small.bin\0../x", 14),
        "data\\pattern.bin",
        std::string(300, 'a'),
        "",
        "/",
        "missing.bin",
    };
    for (const std::string& path : cases)
    {
        EXPECT_EQ(dvd::pathToEntry(path), dvd::INVALID_ENTRY) << path;
        dvd::FileInfo file;
        EXPECT_FALSE(dvd::open(path, file)) << path;
    }
}

TEST_F(DvdTest, EntriesAreStablePerPath)
{
    const s32 entry = dvd::pathToEntry("/data/pattern.bin");
    ASSERT_NE(entry, dvd::INVALID_ENTRY);
    EXPECT_EQ(dvd::pathToEntry("data/pattern.bin"), entry);
    EXPECT_EQ(dvd::pathToEntry("data//./pattern.bin"), entry);
    EXPECT_NE(dvd::pathToEntry("small.bin"), entry);

    // A directory is on the disc but is no file.
    const s32 directory = dvd::pathToEntry("data");
    ASSERT_NE(directory, dvd::INVALID_ENTRY);
    dvd::FileInfo file;
    EXPECT_FALSE(dvd::openEntry(directory, file));
    // No path was given this number, so it names nothing on the disc.
    EXPECT_FALSE(dvd::openEntry(9999, file));
    ASSERT_TRUE(dvd::openEntry(entry, file));
    EXPECT_EQ(file.entry, entry);
    EXPECT_FALSE(dvd::openEntry(entry, file)); // already open
}

TEST_F(DvdTest, NamesMatchWhateverTheirCase)
{
    m_tree.write("disc/Bundles/Bundle_WII.ipk", {'i', 'p', 'k'});
    // Neither spelling matches the host's own, and both must lead to the same entry.
    const s32 entry = dvd::pathToEntry("/bundles/bundle_wii.ipk");
    ASSERT_NE(entry, dvd::INVALID_ENTRY);
    EXPECT_EQ(dvd::pathToEntry("BUNDLES/Bundle_WII.IPK"), entry);
    dvd::FileInfo file;
    ASSERT_TRUE(dvd::openEntry(entry, file));
    EXPECT_EQ(file.length, 3u);
    dvd::close(file);
    // Case folding never turns a missing name or a link into a match.
    EXPECT_EQ(dvd::pathToEntry("bundles/bundle_wii.ipk2"), dvd::INVALID_ENTRY);
    EXPECT_EQ(dvd::pathToEntry("LINK_OUT/secret.txt"), dvd::INVALID_ENTRY);
}

TEST_F(DvdTest, WithoutADiscTheDriveIsIdleAndEmpty)
{
    dvd::DiscId id;
    std::memcpy(id.gameCode, "WXYZ", 4);
    // Set by hand, as this tree has no id file; the shutdown below must forget it.
    dvd::setDiscId(id);
    dvd::DiscId read;
    ASSERT_TRUE(dvd::getDiscId(read));
    EXPECT_EQ(std::memcmp(read.gameCode, "WXYZ", 4), 0);

    dvd::FileInfo open;
    ASSERT_TRUE(dvd::open("small.bin", open));
    dvd::shutdown();
    EXPECT_FALSE(dvd::isMounted());
    EXPECT_EQ(dvd::pathToEntry("small.bin"), dvd::INVALID_ENTRY);
    EXPECT_EQ(dvd::getDriveStatus(), dvd::Status_Idle);
    EXPECT_FALSE(dvd::getDiscId(read));
    AlignedBuffer buffer(32);
    // The file was opened while the disc was mounted, but its reads are refused once the disc is
    // gone.
    EXPECT_FALSE(dvd::readAsync(open, buffer.data(), 32, 0, nullptr, 0));
    EXPECT_FALSE(dvd::init(m_tree.path("no_such_dir").c_str()));
    EXPECT_FALSE(dvd::init(nullptr));
}

} // namespace

namespace
{

// Copies the characters without a terminating NUL, so a file holds just the text given.
std::vector<u8> bytesOf(const std::string& text)
{
    return std::vector<u8>(text.begin(), text.end());
}

} // namespace

// The line is four characters of game code and two of maker code, then up to two numbers from 0 to
// 255, each after a single space. SQKE01 1 2 gives SQKE, 01, disc 1 and version 2; numbers left
// out become 0, and the line end may be missing.
TEST(DvdDiscId, ParsedFromTheLineOfTheFile)
{
    const struct
    {
        const char* text;
        bool ok;
        const char* code;
        u8 disc, version;
    } rows[] = {
        {"SQKPQK\n", true, "SQKPQK", 0, 0},       {"SQKE01 1 2\r\n", true, "SQKE01", 1, 2},
        {"SQKJQK 0 255", true, "SQKJQK", 0, 255}, {"SQKP", false, "", 0, 0},
        {"sqkpqk", false, "", 0, 0},              {"SQKPQK 256", false, "", 0, 0},
        {"SQKPQK  1", false, "", 0, 0},           {"SQKPQK 1 2 3", false, "", 0, 0},
        {"SQKPQKX", false, "", 0, 0},             {"", false, "", 0, 0},
    };
    for (const auto& row : rows)
    {
        dvd::DiscId id;
        // A value no row produces, so it shows both that a failed parse leaves the id alone and
        // that a good one without numbers writes the 0.
        id.version = 77;
        EXPECT_EQ(dvd::parseDiscId(row.text, id), row.ok) << row.text;
        if (!row.ok)
        {
            EXPECT_EQ(id.version, 77) << "untouched on failure";
            continue;
        }
        EXPECT_EQ(std::string(id.gameCode, 4) + std::string(id.makerCode, 2), row.code);
        EXPECT_EQ(id.discNumber, row.disc);
        EXPECT_EQ(id.version, row.version);
    }
}

TEST(DvdDiscId, ReadFromTheDataRootWhenItHasOne)
{
    TempTree tree;
    tree.write("plain/readme.txt", bytesOf("no identification"));
    tree.write("named/disc_id.txt", bytesOf("SQKEQK 1 3\n"));
    tree.write("damaged/disc_id.txt", bytesOf("?\n"));
    // A valid id line, so the linked root can be turned down only for its link and not for the
    // text.
    tree.write("elsewhere.txt", bytesOf("SQKEQK\n"));
    tree.write("linked/readme.txt", bytesOf("the id is a link out of the root"));
    tree.symlink(tree.path("elsewhere.txt"), "linked/disc_id.txt");
    const struct
    {
        const char* root;
        bool hasId;
    } rows[] = {{"plain", false}, {"named", true}, {"damaged", false}, {"linked", false}};
    for (const auto& row : rows)
    {
        // A root with no id, or one that cannot be used, still mounts; just getDiscId reports the
        // lack.
        ASSERT_TRUE(dvd::init(tree.path(row.root).c_str())) << row.root;
        dvd::DiscId id;
        EXPECT_EQ(dvd::getDiscId(id), row.hasId) << row.root;
        if (row.hasId)
        {
            EXPECT_EQ(std::string(id.gameCode, 4), "SQKE");
            EXPECT_EQ(std::string(id.makerCode, 2), "QK");
            EXPECT_EQ(id.discNumber, 1);
            EXPECT_EQ(id.version, 3);
        }
        // The next root must start without this one's id: damaged follows named and would
        // otherwise seem to have one.
        dvd::shutdown();
    }
}
