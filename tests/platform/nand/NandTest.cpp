/*
 * Tests the nand store through its public calls and checks the outcome on the host's side as well.
 * The fixture mounts a store in a directory tree of its own for each test, and most tests fill it
 * with store(), read it with load() and look at the host files through m_tree. Written data shows
 * only once close() has committed it, so the order of write, close and check matters throughout.
 * Injected faults stand in for crashes and media errors. Asynchronous calls report through a
 * callback into a record that the test thread polls with a deadline.
 */
#include "platform/nand/nand.h"
#include "platform/os/os.h"

#include "platform/hostfs/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The third folder is the title code given to init, in hex: W, X, Y and Z are 0x57, 0x58, 0x59 and
// 0x5a. Changing "WXYZ" in SetUp means changing both paths.
constexpr char HOME[] = "/title/00010000/5758595a/data";
// The same directory seen from the host, relative to m_tree: "save" is what init is given, and the
// store's "/" is the "nand" folder below it.
constexpr char HOST_HOME[] = "save/nand/title/00010000/5758595a/data";
constexpr u8 OWNER_RW_GROUP_R = nand::Permission_OwnerRead | nand::Permission_OwnerWrite | nand::Permission_GroupRead;

// GoogleTest builds a new fixture for each test, so files don't carry over. A failed init in SetUp
// is fatal and skips the test body.
class NandTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(nand::init(m_tree.path("save").c_str(), "WXYZ"), nand::Result_Ok); }
    void TearDown() override
    {
        // Faults and quota are set through free functions, not on the fixture, so they are cleared
        // here lest one test's settings reach the next.
        nand::clearFaults();
        nand::setQuota(nand::UNLIMITED_BYTES, nand::UNLIMITED_FILES);
        nand::shutdown();
    }

    // Creates (or replaces) a file with the bytes.
    void store(const std::string& path, const std::vector<u8>& bytes)
    {
        // An existing file is fine, as the write below goes over it. Opening for writing does not
        // cut the file, so replacing takes bytes at least as long as the old ones. A failed ASSERT
        // ends only this helper; the calling test goes on.
        const nand::Result created = nand::create(path, OWNER_RW_GROUP_R, 0);
        ASSERT_TRUE(created == nand::Result_Ok || created == nand::Result_Exists) << path;
        nand::FileInfo file;
        ASSERT_EQ(nand::open(path, file, nand::Access_Write), nand::Result_Ok) << path;
        if (!bytes.empty())
        {
            ASSERT_EQ(nand::write(file, bytes.data(), static_cast<u32>(bytes.size())), static_cast<s32>(bytes.size()));
        }
        ASSERT_EQ(nand::close(file), nand::Result_Ok);
    }

    // An empty result stands for a failed open, a short read and an empty file alike, so it proves
    // something only when compared with content that isn't empty. ASSERT can't be used here, as it
    // needs a void function.
    std::vector<u8> load(const std::string& path)
    {
        nand::FileInfo file;
        if (nand::open(path, file, nand::Access_Read) != nand::Result_Ok)
            return {};
        u32 length = 0;
        nand::getLength(file, length);
        std::vector<u8> bytes(length);
        if (length > 0 && nand::read(file, bytes.data(), length) != static_cast<s32>(length))
            return {};
        return bytes;
    }

    // Destroyed after TearDown has run, so the store is shut down before its directory tree goes.
    TempTree m_tree;
};

TEST_F(NandTest, CreateWriteSeekReadRoundTrip)
{
    std::string home;
    ASSERT_EQ(nand::getHomeDir(home), nand::Result_Ok);
    EXPECT_EQ(home, HOME);

    EXPECT_EQ(nand::create("save_0.sav", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
    // The relative name above was resolved against the home directory, so the absolute path must
    // meet the same file.
    EXPECT_EQ(nand::create(std::string(HOME) + "/save_0.sav", OWNER_RW_GROUP_R, 0), nand::Result_Exists);
    const std::vector<u8> bytes = patternBytes(1000);
    nand::FileInfo file;
    ASSERT_EQ(nand::open("save_0.sav", file, nand::Access_ReadWrite), nand::Result_Ok);
    EXPECT_EQ(nand::write(file, bytes.data(), 1000), 1000);
    EXPECT_EQ(nand::seek(file, 0, nand::Seek_Set), 0);
    // Twice the file's size, to show that a read past the end returns the 1000 bytes there are and
    // is no error.
    std::vector<u8> back(2000);
    EXPECT_EQ(nand::read(file, back.data(), 2000), 1000);
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), 1000), 0);
    // The position goes 1000 - 10 = 990, then 995. 995 + 11 = 1006 lies past the end and -1 before
    // the start; both are refused and leave it at 995, so the read of 100 gets the last 5 bytes.
    EXPECT_EQ(nand::seek(file, -10, nand::Seek_End), 990);
    EXPECT_EQ(nand::seek(file, 5, nand::Seek_Current), 995);
    EXPECT_EQ(nand::seek(file, 11, nand::Seek_Current), nand::Result_Invalid);
    EXPECT_EQ(nand::seek(file, -1, nand::Seek_Set), nand::Result_Invalid);
    EXPECT_EQ(nand::read(file, back.data(), 100), 5);
    EXPECT_EQ(nand::close(file), nand::Result_Ok);
    // The first close gave the record up, so a second one has nothing to close.
    EXPECT_EQ(nand::close(file), nand::Result_Invalid);

    EXPECT_EQ(m_tree.read(std::string(HOST_HOME) + "/save_0.sav"), bytes);
    u8 type = 0;
    EXPECT_EQ(nand::getType(std::string(HOME) + "/save_0.sav", type), nand::Result_Ok);
    EXPECT_EQ(type, nand::Type_File);
    EXPECT_EQ(nand::getType("/", type), nand::Result_Ok);
    EXPECT_EQ(type, nand::Type_Directory);

    // "/tmp" is internal memory's own, under the save root.
    store("/tmp/banner.bin", {1, 2, 3});
    EXPECT_EQ(m_tree.read("save/nand/tmp/banner.bin"), (std::vector<u8>{1, 2, 3}));
}

TEST_F(NandTest, MissingFilesAndAccessRightsAnswerTheConsoleCodes)
{
    ASSERT_EQ(nand::create("readonly.bin", nand::Permission_OwnerRead, 0), nand::Result_Ok);
    ASSERT_EQ(nand::createDir("folder", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
    EXPECT_EQ(nand::createDir("folder", OWNER_RW_GROUP_R, 0), nand::Result_Exists);
    store("data.bin", {9});
    nand::FileInfo file;
    EXPECT_EQ(nand::open("missing.bin", file, nand::Access_Read), nand::Result_NotFound);
    // A missing parent folder answers the same as a missing file, and create does not make the
    // parent.
    EXPECT_EQ(nand::open("nodir/x.bin", file, nand::Access_Read), nand::Result_NotFound);
    EXPECT_EQ(nand::create("nodir/x.bin", OWNER_RW_GROUP_R, 0), nand::Result_NotFound);
    EXPECT_EQ(nand::open("folder", file, nand::Access_Read), nand::Result_Invalid);
    EXPECT_EQ(nand::open("readonly.bin", file, nand::Access_Write), nand::Result_AccessDenied);
    // An access of 0 asks for neither reading nor writing.
    EXPECT_EQ(nand::open("data.bin", file, 0), nand::Result_Invalid);

    u8 byte = 0;
    ASSERT_EQ(nand::open("data.bin", file, nand::Access_Read), nand::Result_Ok);
    EXPECT_EQ(nand::write(file, &byte, 1), nand::Result_AccessDenied);
    EXPECT_EQ(nand::open("data.bin", file, nand::Access_Read), nand::Result_Invalid); // record in use
    // Needed before the next open, which would otherwise be refused because the record is in use.
    nand::close(file);
    ASSERT_EQ(nand::open("data.bin", file, nand::Access_Write), nand::Result_Ok);
    EXPECT_EQ(nand::read(file, &byte, 1), nand::Result_AccessDenied);
    // One writer at a time; readers are welcome.
    nand::FileInfo second;
    EXPECT_EQ(nand::open("data.bin", second, nand::Access_Write), nand::Result_Busy);
    EXPECT_EQ(nand::open("data.bin", second, nand::Access_Read), nand::Result_Ok);
    EXPECT_EQ(nand::remove("data.bin"), nand::Result_Busy);
}

TEST_F(NandTest, ReplacementIsAtomicAcrossACrashBeforeTheRename)
{
    // The contents differ in length, so neither a half-written file nor a mix of old and new can
    // pass for either.
    const std::vector<u8> before = patternBytes(5000, 1);
    const std::vector<u8> after = patternBytes(7000, 2);
    store("save_0.sav", before);

    nand::FileInfo writer;
    ASSERT_EQ(nand::open("save_0.sav", writer, nand::Access_Write), nand::Result_Ok);
    ASSERT_EQ(nand::write(writer, after.data(), 7000), 7000);
    EXPECT_EQ(load("save_0.sav"), before); // nothing shows before the commit
    // The commit happens inside close(), so the fault set here makes the close fail, not the write
    // before it.
    nand::injectFault(nand::Fault_Commit, 1, nand::Result_Fatal);
    EXPECT_EQ(nand::close(writer), nand::Result_Fatal);
    EXPECT_EQ(load("save_0.sav"), before);
    EXPECT_EQ(m_tree.read(std::string(HOST_HOME) + "/save_0.sav"), before);
    // The durable copy the "crash" left is the host's business only.
    std::vector<std::string> names;
    ASSERT_EQ(nand::listDir("", names), nand::Result_Ok);
    EXPECT_EQ(names, std::vector<std::string>{"save_0.sav"});
    // The host sees two entries, the file and the leftover copy, where listDir above showed one.
    EXPECT_EQ(m_tree.list(HOST_HOME).size(), 2u);

    // The next start-up sweeps it, and a clean write replaces the file.
    ASSERT_EQ(nand::init(m_tree.path("save").c_str(), "WXYZ"), nand::Result_Ok);
    EXPECT_EQ(m_tree.list(HOST_HOME), std::vector<std::string>{"save_0.sav"});
    store("save_0.sav", after);
    EXPECT_EQ(load("save_0.sav"), after);
    // A partial overwrite keeps the rest of the file.
    nand::FileInfo patch;
    ASSERT_EQ(nand::open("save_0.sav", patch, nand::Access_Write), nand::Result_Ok);
    ASSERT_EQ(nand::seek(patch, 10, nand::Seek_Set), 10);
    const u8 marker[2] = {0xAB, 0xCD};
    ASSERT_EQ(nand::write(patch, marker, 2), 2);
    ASSERT_EQ(nand::close(patch), nand::Result_Ok);
    // Only bytes 10 and 11 may change; the length stays 7000.
    std::vector<u8> expected = after;
    expected[10] = 0xAB;
    expected[11] = 0xCD;
    EXPECT_EQ(load("save_0.sav"), expected);
}

TEST_F(NandTest, QuotaRunsOutOfBlocksAndEntries)
{
    // A fresh internal memory holds five directories: title, 00010000, the
    // title's folder, data and tmp.
    nand::setQuota(2 * nand::FS_BLOCK_SIZE, 8);
    // Starts at 99, so an answer that was never written shows. With five entries in use, 3 more
    // make 8 and fit; 4 more make 9, and 3 blocks exceed 2, so the second check sets both flags.
    u32 answer = 99;
    ASSERT_EQ(nand::check(2, 3, answer), nand::Result_Ok);
    EXPECT_EQ(answer, 0u);
    ASSERT_EQ(nand::check(3, 4, answer), nand::Result_Ok);
    EXPECT_EQ(answer, static_cast<u32>(nand::Check_SystemBlocks | nand::Check_SystemInodes));

    ASSERT_EQ(nand::create("big.bin", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
    const std::vector<u8> block = patternBytes(nand::FS_BLOCK_SIZE);
    nand::FileInfo file;
    ASSERT_EQ(nand::open("big.bin", file, nand::Access_Write), nand::Result_Ok);
    EXPECT_EQ(nand::write(file, block.data(), nand::FS_BLOCK_SIZE), static_cast<s32>(nand::FS_BLOCK_SIZE));
    EXPECT_EQ(nand::write(file, block.data(), nand::FS_BLOCK_SIZE), static_cast<s32>(nand::FS_BLOCK_SIZE));
    // Two blocks are full, so a single byte more is refused. The quota counts here although
    // nothing has been committed yet, and the close still keeps the two blocks.
    EXPECT_EQ(nand::write(file, block.data(), 1), nand::Result_NoSpace);
    ASSERT_EQ(nand::close(file), nand::Result_Ok);
    u32 freeBlocks = 99, freeInodes = 99;
    ASSERT_EQ(nand::getFreeSpace(freeBlocks, freeInodes), nand::Result_Ok);
    EXPECT_EQ(freeBlocks, 0u);
    // Five directories and big.bin make 6 of 8 entries.
    EXPECT_EQ(freeInodes, 2u);

    // These two take the last entries, so b.bin below finds none. The refusal is about entries,
    // not blocks: an empty file needs no block.
    EXPECT_EQ(nand::create("a.bin", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
    EXPECT_EQ(nand::createDir("dir", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
    EXPECT_EQ(nand::create("b.bin", OWNER_RW_GROUP_R, 0), nand::Result_TooManyFiles);
    ASSERT_EQ(nand::check(0, 1, answer), nand::Result_Ok);
    EXPECT_EQ(answer, static_cast<u32>(nand::Check_SystemInodes));
    // Deleting gives the room back.
    EXPECT_EQ(nand::remove("big.bin"), nand::Result_Ok);
    // Removing big.bin freed one entry and both blocks. b.bin takes the entry, and the check for 2
    // blocks and no entry fits again.
    EXPECT_EQ(nand::create("b.bin", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
    ASSERT_EQ(nand::check(2, 0, answer), nand::Result_Ok);
    EXPECT_EQ(answer, 0u);
}

TEST_F(NandTest, InjectedFaultsAnswerTheirResultOnce)
{
    store("data.bin", {1, 2, 3, 4});
    nand::FileInfo file;
    ASSERT_EQ(nand::open("data.bin", file, nand::Access_ReadWrite), nand::Result_Ok);
    u8 bytes[4] = {};
    // The count of 1 hits the next write and is then spent, so the same call succeeds when
    // repeated.
    nand::injectFault(nand::Fault_Write, 1, nand::Result_MediaError);
    EXPECT_EQ(nand::write(file, bytes, 4), nand::Result_MediaError);
    EXPECT_EQ(nand::write(file, bytes, 4), 4);
    nand::injectFault(nand::Fault_Read, 1, nand::Result_AuthenticationFailed);
    // Back to the start, as the write left the position at 4. The second read below gets all 4
    // bytes, so the failed one did not move the position.
    nand::seek(file, 0, nand::Seek_Set);
    EXPECT_EQ(nand::read(file, bytes, 4), nand::Result_AuthenticationFailed);
    EXPECT_EQ(nand::read(file, bytes, 4), 4);
    nand::close(file);
    nand::injectFault(nand::Fault_Open, 1, nand::Result_Corrupt);
    EXPECT_EQ(nand::open("data.bin", file, nand::Access_Read), nand::Result_Corrupt);
    nand::injectFault(nand::Fault_Create, 1, nand::Result_NoSpace);
    EXPECT_EQ(nand::create("new.bin", OWNER_RW_GROUP_R, 0), nand::Result_NoSpace);
    // Result_Ok, not Result_Exists: the failed create left no file behind.
    EXPECT_EQ(nand::create("new.bin", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
}

TEST_F(NandTest, EscapesAndBadNamesAreRefused)
{
    // "outside" lies next to "save", so both links lead from inside the store to a place it must
    // not reach.
    m_tree.write("outside/secret.txt", {'s'});
    m_tree.symlink(m_tree.path("outside"), "save/nand/link_out");
    m_tree.symlink(m_tree.path("outside/secret.txt"), "save/nand/link_file");
    struct Case
    {
        std::string path;
        nand::Result result;
    };
    // Paths that climb above the root or pass through a link are denied; malformed names are
    // invalid. The explicit length 7 carries the zero byte into the string, where a plain literal
    // would end at "a.bin". "thirteen_char" is one over the limit, as "readonly.bin" with 12 is
    // accepted elsewhere. The last path has names of only 10 characters, but they add up to 6 * 11
    // = 66, so it is the path as a whole that is refused.
    const Case cases[] = {
        {"../x", nand::Result_AccessDenied},
        {"/../../outside/secret.txt", nand::Result_AccessDenied},
        {"/abs/../../etc/passwd", nand::Result_AccessDenied},
        {"/link_out/secret.txt", nand::Result_AccessDenied},
        {"/link_file", nand::Result_AccessDenied},
        {std::string("a.bin\0x", 7), nand::Result_Invalid},
        {"thirteen_char", nand::Result_Invalid},
        {".qk~hidden", nand::Result_Invalid},
        {"a\\b", nand::Result_Invalid},
        {"/" + std::string(10, 'a') + "/" + std::string(10, 'b') + "/" + std::string(10, 'c') + "/" +
             std::string(10, 'd') + "/" + std::string(10, 'e') + "/" + std::string(10, 'f'),
         nand::Result_Invalid},
    };
    for (const Case& c : cases)
    {
        nand::FileInfo file;
        EXPECT_EQ(nand::open(c.path, file, nand::Access_Read), c.result) << c.path;
        // Which error create and remove give is left open; what counts is that neither succeeds.
        EXPECT_NE(nand::create(c.path, OWNER_RW_GROUP_R, 0), nand::Result_Ok) << c.path;
        EXPECT_NE(nand::remove(c.path), nand::Result_Ok) << c.path;
    }
    EXPECT_EQ(nand::create("/link_out/new.bin", OWNER_RW_GROUP_R, 0), nand::Result_AccessDenied);
    EXPECT_EQ(nand::move("/link_file", "/tmp"), nand::Result_AccessDenied);
    std::vector<std::string> names;
    EXPECT_EQ(nand::listDir("/link_out", names), nand::Result_AccessDenied);
    // The host's view settles it: nothing was created, moved or removed through the links.
    EXPECT_EQ(m_tree.list("outside"), std::vector<std::string>{"secret.txt"});
}

// Atomic because the callback writes these on the store's worker while the test thread reads them.
struct AsyncRecord
{
    std::atomic<int> calls{0};
    std::atomic<s32> result{0};
};

void recordAsync(s32 result, nand::CommandBlock* block)
{
    auto* record = static_cast<AsyncRecord*>(block->userData);
    // Stored before the count goes up, so a test that has seen the new count also sees the result
    // belonging to it.
    record->result = result;
    record->calls.fetch_add(1);
}

// Counts from the record's start, not from the last wait, so a second call on the same record is
// waited for with 2. Gives up after 10 seconds, so a lost callback fails the test and doesn't hang
// it.
bool waitForCalls(const AsyncRecord& record, int calls)
{
    const os::Tick deadline = os::getTime() + os::secondsToTicks(10);
    while (record.calls.load() < calls)
    {
        if (os::getTime() > deadline)
            return false;
        os::sleepMilliseconds(1);
    }
    return true;
}

TEST_F(NandTest, AsyncCallsCompleteThroughTheCallback)
{
    ASSERT_EQ(nand::create("async.bin", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
    const std::vector<u8> bytes = patternBytes(65696);
    AsyncRecord record;
    // userData is how the callback finds its record. The block, the record and the buffers must
    // outlive the call; the block is used again only after the first call has completed.
    nand::CommandBlock block;
    block.userData = &record;
    nand::FileInfo file;
    ASSERT_EQ(nand::open("async.bin", file, nand::Access_ReadWrite), nand::Result_Ok);
    ASSERT_EQ(nand::writeAsync(file, bytes.data(), static_cast<u32>(bytes.size()), recordAsync, &block),
              nand::Result_Ok);
    ASSERT_TRUE(waitForCalls(record, 1));
    EXPECT_EQ(record.result.load(), 65696);

    // Closing waits for a call still running.
    ASSERT_EQ(nand::seek(file, 160, nand::Seek_Set), 160);
    // Reading from 160 leaves 65696 - 160 = 65536 bytes.
    std::vector<u8> back(bytes.size() - 160);
    ASSERT_EQ(nand::readAsync(file, back.data(), static_cast<u32>(back.size()), recordAsync, &block),
              nand::Result_Ok);
    EXPECT_EQ(nand::close(file), nand::Result_Ok);
    // Checked without waitForCalls: when close returns, the callback must have run too, not just
    // the read.
    EXPECT_EQ(record.calls.load(), 2);
    EXPECT_EQ(record.result.load(), static_cast<s32>(back.size()));
    EXPECT_EQ(std::memcmp(back.data(), bytes.data() + 160, back.size()), 0);
    EXPECT_EQ(load("async.bin"), bytes);
}

// done is set last, so once the test sees it, closed holds the final answer.
struct ShutdownInCallback
{
    nand::FileInfo* file = nullptr;
    std::atomic<s32> closed{1};
    std::atomic<bool> done{false};
};

// The order is the point: close comes after shutdown, on a file opened before it, and must still
// answer Result_Ok.
void shutdownAndClose(s32, nand::CommandBlock* block)
{
    auto* state = static_cast<ShutdownInCallback*>(block->userData);
    nand::shutdown();
    state->closed = nand::close(*state->file);
    state->done = true;
}

// A callback that shuts the store down runs on the worker, which cannot join
// itself: the callback must still be able to close its file, and once the
// worker has gone the store starts again and takes asynchronous calls.
TEST_F(NandTest, ShutdownFromACallbackClosesAndRestarts)
{
    store("down.bin", {1, 2, 3, 4});
    nand::FileInfo file;
    ASSERT_EQ(nand::open("down.bin", file, nand::Access_Read), nand::Result_Ok);
    ShutdownInCallback state;
    state.file = &file;
    nand::CommandBlock block;
    block.userData = &state;
    u8 first[4] = {};
    ASSERT_EQ(nand::readAsync(file, first, 4, shutdownAndClose, &block), nand::Result_Ok);
    // One deadline for the whole test: the retry loop further down uses what is left of the 10
    // seconds.
    const os::Tick deadline = os::getTime() + os::secondsToTicks(10);
    while (!state.done.load() && os::getTime() < deadline)
        os::sleepMilliseconds(1);
    ASSERT_TRUE(state.done.load()) << "close from the shutting-down callback never returned";
    EXPECT_EQ(state.closed.load(), nand::Result_Ok);
    EXPECT_FALSE(nand::isMounted());

    ASSERT_EQ(nand::init(m_tree.path("save").c_str(), "WXYZ"), nand::Result_Ok);
    nand::FileInfo again;
    ASSERT_EQ(nand::open("down.bin", again, nand::Access_Read), nand::Result_Ok);
    AsyncRecord record;
    nand::CommandBlock recordBlock;
    recordBlock.userData = &record;
    u8 back[4] = {};
    // Refused (Result_Fatal) only while the old worker is still on its way out.
    nand::Result started = nand::Result_Fatal;
    while (started == nand::Result_Fatal && os::getTime() < deadline)
    {
        // Any other result ends the loop, and the ASSERT after it accepts only Result_Ok, so a
        // real error is not retried away.
        started = nand::readAsync(again, back, 4, recordAsync, &recordBlock);
        if (started == nand::Result_Fatal)
            os::sleepMilliseconds(1);
    }
    ASSERT_EQ(started, nand::Result_Ok);
    ASSERT_TRUE(waitForCalls(record, 1));
    EXPECT_EQ(record.result.load(), 4);
    EXPECT_EQ(std::vector<u8>(back, back + 4), (std::vector<u8>{1, 2, 3, 4}));
}

TEST_F(NandTest, MoveReplacesRemoveDeletesTreesAndStartUpEmptiesTmp)
{
    store("/tmp/x.sav", {1});
    // move takes the destination folder, not a new name: the file arrives in HOME as x.sav. Moving
    // a second x.sav there replaces the first.
    ASSERT_EQ(nand::move("/tmp/x.sav", HOME), nand::Result_Ok);
    store("/tmp/x.sav", {2, 2});
    ASSERT_EQ(nand::move("/tmp/x.sav", "/nodir"), nand::Result_NotFound) << "the destination must exist";
    // Succeeds only because the refused move before it left the source in place.
    ASSERT_EQ(nand::move("/tmp/x.sav", HOME), nand::Result_Ok);
    EXPECT_EQ(load("x.sav"), (std::vector<u8>{2, 2}));
    u8 type = 0;
    EXPECT_EQ(nand::getType("/tmp/x.sav", type), nand::Result_NotFound);
    EXPECT_EQ(nand::move("/tmp/x.sav", HOME), nand::Result_NotFound);

    ASSERT_EQ(nand::createDir("/tmp/tree", OWNER_RW_GROUP_R, 0), nand::Result_Ok);
    store("/tmp/tree/leaf.bin", {3});
    // Stays in /tmp until the init below, which has to clear it away.
    store("/tmp/left.bin", {4});
    std::vector<std::string> names;
    ASSERT_EQ(nand::listDir("/tmp", names), nand::Result_Ok);
    // The names come sorted: "tree" was created first but is listed second.
    EXPECT_EQ(names, (std::vector<std::string>{"left.bin", "tree"}));
    EXPECT_EQ(nand::remove("/tmp/tree"), nand::Result_Ok);
    EXPECT_EQ(nand::getType("/tmp/tree", type), nand::Result_NotFound);

    ASSERT_EQ(nand::init(m_tree.path("save").c_str(), "WXYZ"), nand::Result_Ok);
    ASSERT_EQ(nand::listDir("/tmp", names), nand::Result_Ok);
    EXPECT_TRUE(names.empty());
    // The restart empties only /tmp; the file in the home folder survives.
    EXPECT_EQ(load("x.sav"), (std::vector<u8>{2, 2}));
}

TEST(NandBanner, HeaderIsBigEndianWithTexts)
{
    u8 header[nand::BANNER_HEADER_SIZE];
    // Filled with 0xEE so that a byte initBanner leaves unwritten doesn't pass for a zero.
    std::memset(header, 0xEE, sizeof(header));
    nand::initBanner(header, 1, u"Dance", std::u16string(40, u'x'));
    EXPECT_EQ(std::memcmp(header, "QKBN", 4), 0);
    // The OR is 0 only if all three bytes are. With byte 7 they hold the 1 passed above as a
    // big-endian 32-bit number.
    EXPECT_EQ(header[4] | header[5] | header[6], 0);
    EXPECT_EQ(header[7], 1);
    for (int i = 8; i < 32; ++i)
        ASSERT_EQ(header[i], 0) << i;
    EXPECT_EQ(header[32], 0);
    // Each character takes two bytes, high byte first. The title starts at 32, so 'e', its fifth
    // character, has its low byte at 32 + 2 * 4 + 1 = 41, and the terminator follows at 42 and 43.
    EXPECT_EQ(header[33], 'D');
    EXPECT_EQ(header[41], 'e');
    EXPECT_EQ(header[42] | header[43], 0);
    // The subtitle is cut to 31 characters so it stays terminated.
    EXPECT_EQ(header[96 + 2 * 30 + 1], 'x');
    EXPECT_EQ(header[96 + 2 * 31] | header[96 + 2 * 31 + 1], 0);
}

TEST(NandMount, WithoutInternalMemoryNothingIsFoundOrFits)
{
    TempTree tree;
    tree.write("file", {1});
    // Without the fixture the state is set by hand, so the test doesn't depend on what ran before
    // it.
    nand::shutdown();
    EXPECT_FALSE(nand::isMounted());
    nand::FileInfo file;
    EXPECT_EQ(nand::open("save_0.sav", file, nand::Access_Read), nand::Result_NotFound);
    EXPECT_EQ(nand::create("save_0.sav", 0x30, 0), nand::Result_NotFound);
    std::string home;
    EXPECT_EQ(nand::getHomeDir(home), nand::Result_NotFound);
    u32 answer = 0;
    ASSERT_EQ(nand::check(1, 1, answer), nand::Result_Ok);
    // check itself succeeds without a store; that nothing fits is told by the flags.
    EXPECT_NE(answer, 0u);
    EXPECT_EQ(nand::init(tree.path("file").c_str(), "WXYZ"), nand::Result_NotFound);
    // A title code of three characters is refused before anything is made on the host, as the
    // missing "save" folder shows.
    EXPECT_EQ(nand::init(tree.path("save").c_str(), "WXY"), nand::Result_Invalid);
    EXPECT_FALSE(tree.exists("save"));
}

} // namespace

TEST_F(NandTest, ACommitKeepsTheCopyItReplacedOutOfSight)
{
    // {0xEE} stands for "no kept copy". An empty vector couldn't, as it would also be the result
    // for an empty copy.
    auto previous = [](const std::string& path) {
        nand::FileInfo file;
        if (nand::openPrevious(path, file) != nand::Result_Ok)
            return std::vector<u8>({0xEE});
        u32 length = 0;
        nand::getLength(file, length);
        std::vector<u8> bytes(length);
        if (length > 0)
            nand::read(file, bytes.data(), length);
        return bytes;
    };
    // A file only just created has nothing to keep.
    store("keep.sav", {1, 1, 1});
    EXPECT_EQ(previous("keep.sav"), std::vector<u8>({0xEE}));
    store("keep.sav", {2, 2, 2});
    EXPECT_EQ(previous("keep.sav"), std::vector<u8>({1, 1, 1}));
    // Only one generation is kept: the copy is now the 2s, and the 1s are gone.
    store("keep.sav", {3, 3, 3});
    EXPECT_EQ(previous("keep.sav"), std::vector<u8>({2, 2, 2}));
    // A cut commit changes neither the file nor its kept copy, also after a restart.
    nand::injectFault(nand::Fault_Commit, 1, nand::Result_Fatal);
    nand::FileInfo file;
    ASSERT_EQ(nand::open("keep.sav", file, nand::Access_Write), nand::Result_Ok);
    // Overwrites just the first byte; had the commit gone through, the file would read 4, 3, 3.
    ASSERT_EQ(nand::write(file, "\x04", 1), 1);
    EXPECT_EQ(nand::close(file), nand::Result_Fatal);
    nand::shutdown();
    ASSERT_EQ(nand::init(m_tree.path("save").c_str(), "WXYZ"), nand::Result_Ok);
    EXPECT_EQ(load("keep.sav"), std::vector<u8>({3, 3, 3}));
    EXPECT_EQ(previous("keep.sav"), std::vector<u8>({2, 2, 2}));
    // Not listed, and gone with its file.
    std::vector<std::string> names;
    ASSERT_EQ(nand::listDir("", names), nand::Result_Ok);
    EXPECT_EQ(names, std::vector<std::string>({"keep.sav"}));
    // The kept copy goes with its file, so the name no longer has a previous version.
    ASSERT_EQ(nand::remove("keep.sav"), nand::Result_Ok);
    EXPECT_EQ(previous("keep.sav"), std::vector<u8>({0xEE}));
}
