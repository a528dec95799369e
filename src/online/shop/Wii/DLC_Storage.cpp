/*
 * Tracks which contents sit on the SD card and in internal memory, keeps their sizes in blocks,
 * and runs copies and moves between the two, one at a time. After DLC_ExtInit, the frame calls
 * DLC_Update, which steps the transfer state and wakes a watcher thread once a card event has
 * settled. The main thread and the watcher share the size tables; the Invalidate functions set
 * entries back to unknown, so the next query asks the library again. Size and listing queries take
 * a recursive I/O lock, which a started transfer holds until UpdateTransferState sees it done.
 * Negative library results become the shop's own codes in DLC_ConvertErrorCode.
 */
#include "online/shop/Wii/DLC_Storage.h"

#include "core/file/WII/DLCFile.h"
#include "core/memory/Memory.h"
#include "platform/cnt/cnt.h"
#include "platform/cnt/cntsd.h"
#include "platform/ec/ec.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QAN
{

namespace
{

namespace sd = cnt::sd;

// Differs from 0, success, and from the negative library codes, so a stored failure counts as an
// answer and is not asked for again until an invalidation.
constexpr s32 NOT_QUERIED = 1;

// Every entry is written by the main thread and the watcher: one atomic word
// each, so a reader never sees half an update.
struct RestoreSize
{
    std::atomic<s32> result{NOT_QUERIED};
    std::atomic<u32> inodes{0};
    std::atomic<u32> blocks{0};
};

struct Tables
{
    // Holds a size in blocks, a negative library code when the query failed, or DLC_SIZE_UNKNOWN
    // when nobody has asked since the last invalidation.
    std::atomic<s32> sd[DLC_MAX_CONTENTS];
    // Uses the same encoding as the card's table; Sd_NoTitle here means the library was asked and
    // gave no usable internal copy.
    std::atomic<s32> nand[DLC_MAX_CONTENTS];
    RestoreSize getBlocks[DLC_MAX_CONTENTS];
};

// An element with _bPop set is undone by one sd::cachePop; the others are restored contents, which
// go together in one sd::cacheClear.
struct CacheEl
{
    u32 _uId;
    bool _bPop;
};

std::unique_ptr<Tables> g_tables;
bool g_up = false;
// -1 means the card must be counted again; 0 or more is the answer DLC_ExtGetCount gives without a
// new walk.
std::atomic<s32> g_i32_SDCount{-1};
// A listing failure that concerns the whole card. While it is not 0, the count and the card sizes
// read as 0 without asking the library, until an invalidation of all sizes clears it.
std::atomic<s32> g_SD_GlobalError{0};
// Read by the watcher's conversions too.
std::atomic<u32> g_CurrentContext{DLC_CTX_NONE};

// These rise in order: inserted with the event itself, present once the card is counted, ready
// once its free space has been read.
std::atomic<bool> g_SD_Inserted{false};
std::atomic<bool> g_SD_IsPresent{false};
std::atomic<bool> g_SD_IsReady{false};
std::atomic<bool> g_SD_Event{false};
std::atomic<bool> g_KillSDInfoTH{false};
std::atomic<os::Tick> g_eventTime{0};
os::Tick g_watcherDelay = os::secondsToTicks(1);

std::atomic<DLC_CardCallback> g_SDCallback{nullptr};
std::atomic<void*> g_SDCallpackParam{nullptr};

eTransferState g_TransferState = TRANSFER_NONE;
s32 g_TransferContentID = -1;
s32 g_lastTransferResult = 0;
bool g_bClearCacheOnCancel = false;
sd::Progress g_CNTSD_Progress;

s32 g_SD_CacheContentID = -1;
std::vector<CacheEl> g_CNTSD_CacheElements;

s32 g_lastContentID = -1;
s32 g_lastErrorArg = 0;

// Recursive because the main thread keeps it for a whole transfer and may still enter queries that
// lock it again. The thread that starts a transfer must also be the one that finishes it, since a
// mutex is released by its owner.
std::recursive_mutex g_io;
std::atomic<s32> g_IOCNTLocks{0};

DLC_ConsoleHooks g_hooks;

// The transfer buffer, sized for the larger of the two transfer kinds and
// allocated once at bring-up; it is never given back.
u8* g_transferBuffer = nullptr;
// The contents library's work area, allocated once when the library first
// starts and given back only when it refuses to start. The host's library
// keeps its state in host memory; the area still counts in the network
// category's budget as the console's does.
void* g_workArea = nullptr;

// The watcher: woken by the frame once an event has settled, one pass each.
// Detached, as on the console: a program that ends without bringing the
// layer down does not wait for it.
std::atomic<bool> g_watcherRunning{false};
std::mutex g_watchMutex;
std::condition_variable g_watchCond;
bool g_watchWake = false;
// Raised by the frame before it wakes the watcher and lowered after the pass, so no second pass is
// queued while one is pending.
std::atomic<bool> g_watchBusy{false};
os::WorkLane* g_watchLane = os::workLane("sdcard");

u64 titleId() { return DLCFile::getShopTitleId(); }

// A hook left null is skipped, so a host may set just the ones it needs.
void call(void (*hook)())
{
    if (hook)
        hook();
}

// Ties the I/O lock to a scope, so an early return gives it back too.
struct IoLock
{
    IoLock() { STD_IOCNTLock(); }
    ~IoLock() { STD_IOCNTUnlock(); }
};

s32 sdSize(u32 i) { return g_tables->sd[i].load(); }
s32 nandSize(u32 i) { return g_tables->nand[i].load(); }

// Takes a card event from the library, and is also called directly at bring-up and after a restart
// to feed in the card's present state.
void SDEvenCB(s32 inserted)
{
    g_SD_Inserted = inserted != 0;
    g_SD_IsPresent = false;
    g_SD_IsReady = false;
    // Stored before g_SD_Event, so a frame that sees the event measures from this time. A further
    // event during the wait starts the wait over.
    g_eventTime = os::getTime();
    g_SD_Event = true;
    if (DLC_CardCallback callback = g_SDCallback.load())
        callback(g_SDCallpackParam.load(), inserted);
    InvalidateAllSDContentSize();
}

// One pass after a settled event: count the card, read its free space, and
// raise the flags only while the card is still in.
void watcherPass()
{
    // The event is taken before the work starts, so one that arrives during the pass raises the
    // flag again; the checks below then hold the card's flags down for the next pass.
    const bool wasEvent = g_SD_Event.exchange(false);
    if (wasEvent && g_SD_Inserted.load())
    {
        sd::isInserted();
        // Forced, because the ready flag is still down and an unforced count would return 0 at
        // once.
        DLC_ExtGetCount(true);
        if (!g_KillSDInfoTH.load() && g_SD_Inserted.load() && !g_SD_Event.load())
        {
            g_SD_IsPresent = true;
            DLC_CNTSDCardGetAvailableBlocks();
            if (g_SD_Inserted.load() && !g_SD_Event.load())
                g_SD_IsReady = true;
        }
    }
}

void SDInfoTHFct()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(g_watchMutex);
            // The predicate covers spurious wake-ups and a wake that was set before the wait
            // began.
            g_watchCond.wait(lock, [] { return g_watchWake || g_KillSDInfoTH.load(); });
            if (g_KillSDInfoTH.load())
            {
                // Lowered under the mutex and then announced, so DLC_ExtShutdown cannot miss the
                // change between testing it and going to sleep.
                g_watcherRunning = false;
                g_watchCond.notify_all();
                return;
            }
            g_watchWake = false;
        }
        // Catches a stop request made after the mutex was dropped, before a pass begins.
        if (g_KillSDInfoTH.load())
        {
            std::lock_guard<std::mutex> lock(g_watchMutex);
            g_watcherRunning = false;
            g_watchCond.notify_all();
            return;
        }
        watcherPass();
        g_watchBusy = false;
        os::workDone(g_watchLane);
    }
}

// The settling second is measured on the console clock by the frame, so a
// fixed-step run enumerates the card at the same frame every time; the pass
// itself is counted on the "sdcard" lane. No pass runs during a transfer:
// the transfer holds the I/O lock the pass needs.
void pumpWatcher()
{
    if (!g_SD_Event.load() || g_watchBusy.load() || g_TransferState != TRANSFER_NONE)
        return;
    // A removal needs no pass: SDEvenCB has already lowered the flags and forgotten the card's
    // sizes.
    if (!g_SD_Inserted.load())
    {
        g_SD_Event = false;
        return;
    }
    // With a delay of one second, an insertion at 0 s followed by another event at 0.6 s leads to
    // a pass from 1.6 s on, not from 1 s.
    if (os::getTime() - g_eventTime.load() < g_watcherDelay)
        return;
    g_watchBusy = true;
    os::workQueued(g_watchLane);
    {
        // The wake flag changes under the mutex, so the watcher cannot test it, miss the change
        // and then sleep through the notification.
        std::lock_guard<std::mutex> lock(g_watchMutex);
        g_watchWake = true;
    }
    g_watchCond.notify_all();
}

// Restarts the library after a failed transfer, so the card is read afresh.
void restartLibrary()
{
    sd::finish();
    const std::string root = cnt::rootPath();
    if (sd::init(root.c_str()) != 0)
        return;
    sd::cacheClear();
    InvalidateAllContentSize();
    sd::setEventCallback(SDEvenCB);
    // A card still in the slot goes through the settling delay and a new count, just as if it had
    // been put in now.
    SDEvenCB(sd::isInserted() ? 1 : 0);
}

s32 restoreSizeQuery(u32 i, bool toCache, u32& inodes, u32& blocks)
{
    IoLock lock;
    return sd::restoreGetBlocks(titleId(), static_cast<u16>(i), toCache, inodes, blocks);
}

// Steps the transfer by one state per call. A running transfer stays put until the library sets
// done; that call settles the result and releases the locks, and later calls walk the finalizing
// states back to TRANSFER_NONE. DLC_ExtIsTransfer therefore stays true for some calls after the
// work has ended.
void UpdateTransferState()
{
    switch (g_TransferState)
    {
    case TRANSFER_NONE:
        return;
    case TRANSFER_FINALIZE:
        // A cancel the user asked for ends as success: the stored result becomes 0, and the cache
        // is emptied only if the cancelling call wanted that.
        if (g_lastTransferResult == sd::Sd_Cancelled)
        {
            g_lastTransferResult = 0;
            if (g_bClearCacheOnCancel)
                DLC_ExtCleanCache();
        }
        g_TransferState = TRANSFER_NONE;
        return;
    case TRANSFER_FINALIZING:
    case TRANSFER_FINALIZING_0:
        // Relies on the enumerators being declared in the order they are passed through.
        g_TransferState = static_cast<eTransferState>(g_TransferState + 1);
        return;
    default:
        break;
    }
    if (g_CNTSD_Progress.done.load() == 0)
        return;
    const eTransferState kind = g_TransferState;
    const u32 index = static_cast<u32>(g_TransferContentID);
    g_TransferState = TRANSFER_FINALIZING;
    // The library's transfer has to be closed before a failure restarts the library.
    s32 result = sd::finishTransfer();
    if (result != 0)
        restartLibrary();
    // The transfer may have changed both copies, so neither cached size can be kept.
    InvalidateContentSize(index);
    g_i32_SDCount = -1;
    // Gives back the lock and the home button taken by NANDLoadLock when the transfer started; the
    // deletes below take the I/O lock for themselves.
    NANDLoadUnlock();
    const u16 index16 = static_cast<u16>(index);
    if (kind == TRANSFER_COPY2NAND || kind == TRANSFER_COPY2CACHE || kind == TRANSFER_MOVE2NAND)
    {
        // Remembered so that DLC_ClearCache can drop this content later. Index 0 is not
        // remembered.
        if (result == 0 && kind == TRANSFER_COPY2CACHE && index != 0)
            g_SD_CacheContentID = static_cast<s32>(index);
        if (result == 0 && kind == TRANSFER_MOVE2NAND)
        {
            // The internal copy is verified; the card's copy goes now. When
            // it cannot (the card went), both copies stay and the move is
            // reported failed: the song is never left only on a removed card.
            IoLock lock;
            result = sd::deleteBackup(titleId(), index16);
        }
    }
    else
    {
        if (result == sd::Sd_CardIncompatible)
            result = sd::Sd_CardGone;
        // The internal copy is deleted only after the backup has ended with 0, so a failed move to
        // the card still leaves the original in place.
        if (result == 0 && kind == TRANSFER_MOVE2SD)
        {
            InvalidateContentSize(index);
            IoLock lock;
            if (sd::deleteContents(titleId(), &index16, 1) != 0)
                result = sd::Sd_DeleteFailed;
        }
    }
    // A transfer the card's removal cut short failed, whatever the library
    // said about it; only one that had finished keeps its result.
    if (result != 0 && result != sd::Sd_Cancelled && !sd::isInserted())
        result = sd::Sd_CardGone;
    g_lastTransferResult = result;
    call(g_hooks.enableResetAndPower);
}

// The cache holds one kind at a time: restored contents or contents pushed
// for a download, never both.
void cacheAdd(u32 id, bool pop)
{
    for (const CacheEl& el : g_CNTSD_CacheElements)
        if (el._bPop != pop)
        {
            // Cleaning empties the vector this loop walks, so the loop must end here; going on
            // would use a dead iterator.
            DLC_ExtCleanCache();
            break;
        }
    g_CNTSD_CacheElements.push_back({id, pop});
}

// Must run before each start. A done flag left from the last transfer would make
// UpdateTransferState finish the new one at once, and a leftover cancel would still be standing.
void prepareTransfer()
{
    g_CNTSD_Progress.action = sd::Action_Continue;
    g_CNTSD_Progress.done = 0;
    g_CNTSD_Progress.bytesProcessed = 0;
    g_CNTSD_Progress.bytesTotal = 0;
}

} // namespace

void DLC_SetConsoleHooks(const DLC_ConsoleHooks& hooks) { g_hooks = hooks; }

const DLC_ConsoleHooks& DLC_GetConsoleHooks() { return g_hooks; }

// Starts the contents library if it is down, then the shop library. Returns 0 or the failing
// library's code, which may be EC_ERROR_ALREADY when the shop library was already running.
s32 DLC_ECInit()
{
    if (!sd::isUp())
    {
        if (!g_workArea)
            g_workArea = Memory::alignedMallocCategory(DLC_WORK_AREA_SIZE, 32, MemoryId::mId_WiiNetwork);
        const std::string root = cnt::rootPath();
        // A missing root path or a failed allocation is treated like a library that refused to
        // start.
        const s32 result = root.empty() || !g_workArea ? static_cast<s32>(sd::Sd_Failed) : sd::init(root.c_str());
        if (result != 0)
        {
            if (g_workArea)
                Memory::alignedFree(g_workArea);
            g_workArea = nullptr;
            return result;
        }
    }
    // The shop library comes up with the contents library; started already is fine.
    return ec::EC_Init();
}

bool DLC_ExtInit()
{
    if (g_up)
        return true;
    const s32 started = DLC_ECInit();
    if (started != 0 && started != ec::EC_ERROR_ALREADY)
        return false;
    sd::cacheClear();
    prepareTransfer();
    if (!g_transferBuffer)
        g_transferBuffer = static_cast<u8*>(Memory::alignedMallocCategory(
            std::max(DLC_BACKUP_BUFFER_SIZE, DLC_RESTORE_BUFFER_SIZE), 64, MemoryId::mId_WiiNetwork));
    if (!g_transferBuffer)
        return false;
    // The tables must exist before the watcher starts and the callback is set, since both lead to
    // code that writes them.
    g_tables = std::make_unique<Tables>();
    InvalidateAllContentSize();
    g_up = true;
    // Both flags are set before the thread exists: a leftover stop request would end it at once,
    // and a shutdown that follows closely must already see it as running.
    g_KillSDInfoTH = false;
    g_watcherRunning = true;
    std::thread(SDInfoTHFct).detach();
    sd::setEventCallback(SDEvenCB);
    SDEvenCB(sd::isInserted() ? 1 : 0);
    return true;
}

void DLC_ExtShutdown()
{
    if (!g_up)
        return;
    // The transfer is cancelled and its I/O lock released before the watcher is stopped. The
    // watcher may be waiting for that lock in the middle of a pass, and the wait below would then
    // never end. In the finalizing states the lock has already been given back.
    if (g_TransferState != TRANSFER_NONE && g_TransferState < TRANSFER_FINALIZING)
    {
        g_CNTSD_Progress.action = sd::Action_Cancel;
        sd::finishTransfer();
        NANDLoadUnlock();
    }
    {
        std::unique_lock<std::mutex> lock(g_watchMutex);
        g_KillSDInfoTH = true;
        g_watchCond.notify_all();
        // The wait releases the mutex, which the watcher needs in order to report its end. Only
        // after that may the tables go.
        g_watchCond.wait(lock, [] { return !g_watcherRunning.load(); });
    }
    // A wake that was queued but never became a pass still counts on the lane; this closes it.
    if (g_watchBusy.exchange(false))
        os::workDone(g_watchLane);
    sd::setEventCallback(nullptr);
    sd::finish();
    ec::EC_Shutdown();
    g_up = false;
    g_tables.reset();
    g_i32_SDCount = -1;
    g_SD_GlobalError = 0;
    g_CurrentContext = DLC_CTX_NONE;
    g_SD_Inserted = g_SD_IsPresent = g_SD_IsReady = g_SD_Event = false;
    g_SDCallback = nullptr;
    g_SDCallpackParam = nullptr;
    g_TransferState = TRANSFER_NONE;
    g_TransferContentID = -1;
    g_lastTransferResult = 0;
    g_SD_CacheContentID = -1;
    g_CNTSD_CacheElements.clear();
    DLC_ClearLastErrorInfos();
    g_watcherDelay = os::secondsToTicks(1);
}

void DLC_SetCallback(DLC_CardCallback callback, void* param)
{
    // The parameter is stored first, so an event that already sees the new callback also gets its
    // parameter.
    g_SDCallpackParam = param;
    g_SDCallback = callback;
}

void DLC_Update()
{
    if (!g_up)
        return;
    // Runs before the watcher's pump, so a transfer that reaches TRANSFER_NONE in this frame no
    // longer holds back a pending card event.
    UpdateTransferState();
    pumpWatcher();
}

s32 DLC_SetContext(u32 context)
{
    g_CurrentContext = context;
    // Leaving a context forgets all sizes, so the next one asks the library afresh.
    if (context == DLC_CTX_NONE)
        InvalidateAllContentSize();
    return 0;
}

u32 DLC_GetContext() { return g_CurrentContext.load(); }

// These three names sit one step off the flags they read: DLC_SDIsInserted waits for the count,
// and DLC_SDIsPresent waits for the free space as well.
bool DLC_SDIsInsertedNow() { return g_up && g_SD_Inserted.load(); }
bool DLC_SDIsInserted() { return g_up && g_SD_IsPresent.load(); }
bool DLC_SDIsPresent() { return g_up && g_SD_IsReady.load(); }

bool DLC_SDIsWriteProtected()
{
    if (!DLC_SDIsInserted())
        return false;
    s32 answer = sd::isWriteProtected();
    // -1 is no answer yet: the card is mounted and asked once more. If it still gives no answer,
    // it counts as writable.
    if (answer == -1)
    {
        sd::mount();
        answer = sd::isWriteProtected();
    }
    return answer == 1;
}

// Returns 0 when the card can be used, otherwise a shop code. On the way it fills the card's entry
// 0, which DLC_GetSDFSBlocks relies on for index 0.
s32 DLC_SDValid()
{
    if (!DLC_SDIsPresent())
        return DLC_ERR_NOCARD;
    if (!g_tables)
        return DLC_ERR_NOTHING;
    if (const s32 global = g_SD_GlobalError.load())
        return DLC_ConvertErrorCode(global, 0);
    const s32 known = sdSize(0);
    if (known != DLC_SIZE_UNKNOWN)
        return known >= 0 ? 0 : DLC_ConvertErrorCode(known, 0);
    s32 listed;
    {
        IoLock lock;
        sd::ListCursor cursor;
        u16 index = 0;
        listed = sd::listFirst(titleId(), cursor, index);
    }
    // A card without this title is a usable card with nothing on it, so its size is 0 rather than
    // an error.
    if (listed == sd::Sd_NoTitle)
    {
        g_tables->sd[0] = 0;
        return 0;
    }
    if (listed != 0 && listed != sd::Sd_Outdated)
    {
        // Kept for the whole card, so later queries fail at once instead of listing again.
        g_SD_GlobalError = listed;
        return DLC_ConvertErrorCode(listed, 0);
    }
    u32 inodes = 0, blocks = 0;
    const s32 result = DLC_RestoreGetFSBlocks(0, &inodes, &blocks);
    // An outdated or absent title counts as size 0, and a missing backup takes the internal copy's
    // size. Any other code is stored as a failure and returned converted.
    if (result == sd::Sd_Outdated || result == sd::Sd_NoTitle)
        g_tables->sd[0] = 0;
    else if (result == 0)
        g_tables->sd[0] = static_cast<s32>(blocks);
    else if (result == sd::Sd_NoBackup)
        g_tables->sd[0] = DLC_GetFSBlocks(0);
    else
    {
        g_tables->sd[0] = result;
        return DLC_ConvertErrorCode(result, 0);
    }
    return 0;
}

u32 DLC_ExtGetFreeSDFSBlocks()
{
    if (!DLC_SDIsPresent())
        return 0;
    const s32 blocks = DLC_CNTSDCardGetAvailableBlocks();
    return blocks < 0 ? 0 : static_cast<u32>(blocks);
}

// Counts the listed contents, index 0 included, whose entries pass DLC_GetCheck and are not 0.
// force skips only the ready test, which the watcher needs before that flag is up; a cached count
// is returned even then.
s32 DLC_ExtGetCount(bool force)
{
    if (!force && !DLC_SDIsPresent())
        return 0;
    if (!g_tables)
        return 0;
    const s32 cached = g_i32_SDCount.load();
    if (cached >= 0)
        return cached;
    if (g_SD_GlobalError.load() != 0)
    {
        g_i32_SDCount = 0;
        return 0;
    }
    sd::ListCursor cursor;
    u16 index = 0;
    s32 listed;
    {
        IoLock lock;
        listed = sd::listFirst(titleId(), cursor, index);
    }
    s32 count = 0;
    g_i32_SDCount = 0;
    if (listed != 0 && listed != sd::Sd_Outdated)
        return 0;
    for (;;)
    {
        // An outdated record is stepped over without being counted, and the walk goes on past it.
        if (listed == 0 && index < DLC_MAX_CONTENTS)
        {
            // Called to fill the table entry that the next test reads.
            DLC_GetSDFSBlocks(index);
            if (DLC_GetCheck(index) && sdSize(index) != 0)
                ++count;
        }
        {
            // Locked for each step rather than for the whole walk, so the other thread can get its
            // own queries in between.
            IoLock lock;
            listed = sd::listNext(cursor, index);
        }
        if (listed != 0 && listed != sd::Sd_Outdated)
            break;
    }
    g_i32_SDCount = count;
    return count;
}

// Writes at most max indices in ascending order and leaves index 0 out. If entries 0, 3 and 7 have
// sizes and max is 8, ids gets 3 and 7 and the result is 2.
u32 DLC_ExtGetIDs(u32* ids, u32 max)
{
    if (!DLC_SDIsInserted() || max == 0 || !ids || !g_tables)
        return 0;
    DLC_ExtGetCount(true);
    u32 stored = 0;
    for (u32 i = 1; i < DLC_MAX_CONTENTS && stored < max; ++i)
        if (DLC_GetCheck(i) && sdSize(i) != 0)
            ids[stored++] = i;
    return stored;
}

// Asks the library's listing every time instead of the size tables, and counts outdated records as
// existing.
bool DLC_ExtExistContent(u32 index)
{
    if (!DLC_SDIsPresent())
        return false;
    IoLock lock;
    sd::ListCursor cursor;
    u16 found = 0;
    for (s32 r = sd::listFirst(titleId(), cursor, found); r == 0 || r == sd::Sd_Outdated;
         r = sd::listNext(cursor, found))
        if (found == index)
            return true;
    return false;
}

s32 DLC_ExtValidContent(u32 index)
{
    if (index >= DLC_MAX_CONTENTS)
        return DLC_ERR_UNKNOWN;
    const s32 count = DLC_ExtGetCount(false);
    s32 result = sd::Sd_NoTitle;
    if (count != 0)
        result = DLC_RestoreGetFSBlocks(index, nullptr, nullptr);
    // A content with no backup is fine when downloading to the card, which is about to create it,
    // but is an error in the card's archive view.
    if (result == sd::Sd_NoBackup)
    {
        if (g_CurrentContext == DLC_CTX_DOWNLOAD_2SD)
            return 0;
        if (g_CurrentContext == DLC_CTX_SD_ARCHIVES)
            return DLC_ERR_NOBACKUP;
    }
    const s32 code = DLC_ConvertErrorCode(result, index);
    // A content downloaded to the card also needs a usable index 0: readable, or not backed up
    // yet.
    if (g_CurrentContext == DLC_CTX_DOWNLOAD_2SD && index != 0 && code == 0 && count != 0)
    {
        const s32 base = DLC_RestoreGetFSBlocks(0, nullptr, nullptr);
        return base == 0 || base == sd::Sd_NoBackup ? 0 : DLC_ERR_UNKNOWN;
    }
    return code;
}

// Also answers true when the card is not ready or the index is out of range. A stale index 0 makes
// all other contents count as out of date.
bool DLC_ExtIsOutofDate(u32 index)
{
    if (!DLC_SDIsPresent() || !g_tables || index >= DLC_MAX_CONTENTS)
        return true;
    auto stale = [](s32 size) {
        return size == sd::Sd_NoTitle || size == -3127 || size == sd::Sd_InvalidContent;
    };
    if (index != 0)
    {
        // The return value is 0 for a failure as well as for an empty size, so the code is read
        // from the table afterwards.
        DLC_GetSDFSBlocks(0);
        if (stale(sdSize(0)))
            return true;
    }
    DLC_GetSDFSBlocks(index);
    return stale(sdSize(index));
}

// Returns the size in blocks, or 0 on failure; the failure's code stays in the table for callers
// that need the reason.
s32 DLC_GetSDFSBlocks(u32 index)
{
    if (g_SD_GlobalError.load() != 0 || !g_tables || index >= DLC_MAX_CONTENTS)
        return 0;
    if (index == 0)
        DLC_SDValid();
    const s32 known = sdSize(index);
    if (known != DLC_SIZE_UNKNOWN)
        return known >= 0 ? known : 0;
    if (!g_up)
        return 0;
    u32 inodes = 0, blocks = 0;
    const s32 result = DLC_RestoreGetFSBlocks(index, &inodes, &blocks);
    if (result == 0)
    {
        g_tables->sd[index] = static_cast<s32>(blocks);
        return static_cast<s32>(blocks);
    }
    // With no backup to measure, the internal copy's size is stored as the card's entry too.
    if (result == sd::Sd_NoBackup)
    {
        const s32 nand = DLC_GetFSBlocks(index);
        g_tables->sd[index] = nand;
        return nand;
    }
    g_tables->sd[index] = result;
    return 0;
}

// Prefers the size of the internal copy and falls back to the card's when there is none. Both
// answers are stored, so later calls skip the library.
s32 DLC_GetFSBlocks(u32 index)
{
    if (!g_tables || index >= DLC_MAX_CONTENTS)
        return 0;
    s32 blocks = 0;
    if (nandSize(index) == DLC_SIZE_UNKNOWN)
    {
        std::vector<sd::ContentInfo> infos;
        u32 count = 0;
        {
            // One lock covers both calls: the first only asks for the number of records, the
            // second fills a vector of that size.
            IoLock lock;
            if (sd::getContentInfos(titleId(), nullptr, count) == 0 && count > 0)
            {
                infos.resize(count);
                if (sd::getContentInfos(titleId(), infos.data(), count) != 0)
                    count = 0;
            }
        }
        const sd::ContentInfo* record = nullptr;
        for (u32 k = 0; k < count; ++k)
            if (infos[k].index == index)
                record = &infos[k];
        // Rounds up to whole blocks: a content one byte larger than a block takes 2. A missing
        // record gives 0.
        blocks = record ? static_cast<s32>((record->size + sd::FS_BLOCK - 1) / sd::FS_BLOCK) : 0;
        if (record && (record->flags & 1u))
        {
            g_tables->nand[index] = blocks;
            if (DLC_ExtExistContent(index))
                g_tables->sd[index] = blocks;
        }
        else
        {
            // Marks the internal copy as looked for, so the next call goes straight to the card's
            // entry.
            g_tables->nand[index] = sd::Sd_NoTitle;
            const s32 card = sdSize(index);
            if (card != DLC_SIZE_UNKNOWN)
                return card > 0 ? card : 0;
            if (!DLC_SDIsPresent())
                return 0;
            u32 inodes = 0, restoreBlocks = 0;
            const s32 result = DLC_RestoreGetFSBlocks(index, &inodes, &restoreBlocks);
            if (result != 0)
            {
                g_tables->sd[index] = result;
                return 0;
            }
            g_tables->sd[index] = static_cast<s32>(restoreBlocks);
            blocks = static_cast<s32>(restoreBlocks);
        }
    }
    const s32 nand = nandSize(index);
    if (nand != DLC_SIZE_UNKNOWN && nand != sd::Sd_NoTitle)
        return nand > 0 ? nand : 0;
    s32 card = sdSize(index);
    if (card == sd::Sd_NoBackup)
    {
        // Put back to unknown, so a later card query asks again instead of keeping this code.
        g_tables->sd[index] = DLC_SIZE_UNKNOWN;
        card = DLC_SIZE_UNKNOWN;
    }
    if (card != DLC_SIZE_UNKNOWN)
        return card > 0 ? card : 0;
    return blocks;
}

// Answers from the table after the first query, failures included. inodes and blocks may be null
// when only the result matters.
s32 DLC_RestoreGetFSBlocks(u32 index, u32* inodes, u32* blocks)
{
    if (!g_tables || index >= DLC_MAX_CONTENTS)
        return sd::Sd_Failed;
    RestoreSize& entry = g_tables->getBlocks[index];
    if (entry.result.load() == NOT_QUERIED)
    {
        u32 in = 0, bl = 0;
        const s32 result = restoreSizeQuery(index, false, in, bl);
        entry.inodes = in;
        entry.blocks = bl;
        // Stored last: a reader on the other thread that finds a result here also finds the two
        // sizes that belong to it.
        entry.result = result;
    }
    if (inodes)
        *inodes = entry.inodes.load();
    if (blocks)
        *blocks = entry.blocks.load();
    return entry.result.load();
}

// Tells whether an entry has been queried and holds neither of two particular codes. Other failure
// codes still pass, so the count and the ID list can include contents whose size could not be
// read.
bool DLC_GetCheck(u32 index)
{
    if (!g_tables || index >= DLC_MAX_CONTENTS)
        return false;
    const s32 size = sdSize(index);
    return size != DLC_SIZE_UNKNOWN && size != sd::Sd_DeleteFailed && size != -3007;
}

s32 DLC_CheckSize(u32 blocks, u32 inodes, bool toCache)
{
    u32 answer = 0;
    if (const s32 result = DLC_CNTSDNANDCheck(blocks, inodes, &answer))
        return DLC_ConvertErrorCode(result, 0);
    // Each destination has its own pair of bits in the answer, one for blocks and one for inodes:
    // 0x10 and 0x20 for the cache, 0x04 and 0x08 otherwise.
    const u32 mask = toCache ? 0x30u : 0x0Cu;
    if ((answer & mask) == 0)
        return 0;
    // Blocks are reported before inodes. For a normal restore, 0x0C gives the block error and 0x08
    // alone the inode error; the amount needed is left for DLC_GetLastErrorArg.
    if (answer & (0x04u | 0x10u))
    {
        g_lastErrorArg = static_cast<s32>(blocks);
        return DLC_ERR_NAND_BLOCKS;
    }
    g_lastErrorArg = static_cast<s32>(inodes);
    return DLC_ERR_NAND_INODES;
}

s32 DLC_CNTSDCardGetAvailableBlocks()
{
    if (!g_up)
        return 0;
    IoLock lock;
    return sd::cardAvailableBlocks();
}

s32 DLC_CNTSDNANDCheck(u32 blocks, u32 inodes, u32* answer)
{
    if (!g_up || !answer)
        return sd::Sd_Failed;
    IoLock lock;
    return sd::nandCheck(blocks, inodes, *answer);
}

s32 DLC_CNTSDGetUserAvailableArea(u32* usedBlocks, u32* usedInodes, u32* freeBlocks, u32* freeInodes)
{
    if (!g_up)
        return sd::Sd_Failed;
    IoLock lock;
    return sd::userAvailableArea(usedBlocks, usedInodes, freeBlocks, freeInodes);
}

// An index out of range is ignored. The count is dropped only if this entry was known.
void InvalidateContentSize(u32 index)
{
    if (!g_tables || index >= DLC_MAX_CONTENTS)
        return;
    if (sdSize(index) != DLC_SIZE_UNKNOWN)
        g_i32_SDCount = -1;
    g_tables->sd[index] = DLC_SIZE_UNKNOWN;
    g_tables->nand[index] = DLC_SIZE_UNKNOWN;
    g_tables->getBlocks[index].result = NOT_QUERIED;
}

void InvalidateAllContentSize()
{
    if (!g_tables)
        return;
    for (u32 i = 0; i < DLC_MAX_CONTENTS; ++i)
        InvalidateContentSize(i);
    g_i32_SDCount = -1;
    g_SD_GlobalError = 0;
}

// Leaves the internal sizes alone, since a card going in or out does not change them.
void InvalidateAllSDContentSize()
{
    if (!g_tables)
        return;
    for (u32 i = 0; i < DLC_MAX_CONTENTS; ++i)
    {
        g_tables->sd[i] = DLC_SIZE_UNKNOWN;
        g_tables->getBlocks[i].result = NOT_QUERIED;
    }
    g_i32_SDCount = -1;
    g_SD_GlobalError = 0;
}

// Maps a library code to a shop code; 0 and above become 0. The answer also depends on the context
// and on the card's entry 0, so the same code can convert differently later.
s32 DLC_ConvertErrorCode(s32 result, u32 index)
{
    (void)index;
    if (result >= 0)
        return 0;
    const s32 card0 = g_tables ? sdSize(0) : DLC_SIZE_UNKNOWN;
    const bool download = g_CurrentContext.load() == DLC_CTX_DOWNLOAD_2SD;
    switch (result)
    {
    case -3001:
        return DLC_ERR_NOBACKUP;
    case -3002:
        return download ? 0 : DLC_ERR_NOTITLE;
    case -3005:
        return DLC_ERR_BACKUP_FAILED;
    case -3008:
        return DLC_ERR_NOTHING;
    // With -3009 stored for index 0 too, the catalogue itself is to blame: the result is 0 during
    // a download and DLC_ERR_CATALOG_INVALID otherwise. Without it, only this content is invalid.
    case -3009:
        if (download)
            return card0 == -3009 ? 0 : DLC_ERR_INVALID_CONTENT;
        return card0 == -3009 ? DLC_ERR_CATALOG_INVALID : DLC_ERR_INVALID_CONTENT;
    case -3012:
        // This conversion acts as well as answers: every call with this code turns the remotes,
        // reset and power off again.
        call(g_hooks.disableRemotes);
        call(g_hooks.disableResetAndPower);
        return DLC_ERR_NAND_CORRUPTED;
    case -3013:
    case -3014:
    case -3015:
        return DLC_ERR_CONTENT_CORRUPTED;
    case -3064:
        return DLC_ERR_NOCARD;
    case -3065:
        return DLC_ERR_INCOMPATIBLE;
    case -3066:
    case -3127:
    case -3003:
        if (card0 == -3066)
            return download ? 0 : DLC_ERR_BANNER_CORRUPTED;
        return DLC_ERR_SD_CORRUPTED;
    case -3067:
        return DLC_ERR_WRITEPROTECTED;
    case -3068:
        return DLC_ERR_SD_FULL;
    default:
        return DLC_ERR_UNKNOWN;
    }
}

// Starts a copy or move from the card and returns 0 once it is running; the outcome comes later
// through DLC_ExtGetLastTransferResult.
s32 DLC_ExtRestore(u32 index, DLC_RestoreType type)
{
    if (DLC_ExtIsTransfer())
        return DLC_ERR_BUSY;
    if (!DLC_SDIsInserted())
        return DLC_ERR_NOCARD;
    if (index >= DLC_MAX_CONTENTS)
        return DLC_ERR_UNKNOWN;
    // A move ends by deleting the card's copy, which a protected card would refuse.
    if (type == DLC_movNand && DLC_SDIsWriteProtected())
        return DLC_ERR_WRITEPROTECTED;
    // A new cache copy replaces whatever was restored there before; another kind of restore clears
    // the cache only when it holds this same content.
    if (type == DLC_cpyNandCache)
        DLC_ClearCache();
    else if (static_cast<s32>(index) == g_SD_CacheContentID)
        DLC_ClearCache();
    g_lastContentID = static_cast<s32>(index);
    u32 inodes = 0, blocks = 0;
    s32 result;
    {
        IoLock lock;
        // Asked of the library directly, because the stored answer is for a normal restore and
        // this one may go to the cache.
        result = sd::restoreGetBlocks(titleId(), static_cast<u16>(index), type == DLC_cpyNandCache, inodes, blocks);
    }
    if (result != 0)
        return DLC_ConvertErrorCode(result, index);
    if (const s32 code = DLC_CheckSize(blocks, inodes, type == DLC_cpyNandCache))
        return code;
    prepareTransfer();
    if (type == DLC_cpyNandCache)
        cacheAdd(index, false);
    // Stays held after this function returns; UpdateTransferState or DLC_ExtShutdown gives it
    // back.
    NANDLoadLock();
    call(g_hooks.disableResetAndPower);
    const s32 started = sd::startRestore(titleId(), static_cast<u16>(index), type == DLC_cpyNandCache, g_transferBuffer,
                                         DLC_RESTORE_BUFFER_SIZE, &g_CNTSD_Progress);
    if (started != 0)
    {
        // Nothing runs: give back what was taken, report the refusal.
        NANDLoadUnlock();
        call(g_hooks.enableResetAndPower);
        return DLC_ConvertErrorCode(started, index);
    }
    g_TransferState = type == DLC_cpyNandCache ? TRANSFER_COPY2CACHE
                      : type == DLC_cpyNand    ? TRANSFER_COPY2NAND
                                               : TRANSFER_MOVE2NAND;
    g_TransferContentID = static_cast<s32>(index);
    return 0;
}

// Returns 0 when a backup can start now, otherwise the reason it cannot.
s32 DLC_ExtIsExternalizable(u32 index)
{
    // Every content index can go to the card, the last one included.
    if (index >= DLC_MAX_CONTENTS)
        return DLC_ERR_UNKNOWN;
    if (!DLC_SDIsPresent())
        return DLC_ERR_NOCARD;
    if (DLC_SDIsWriteProtected())
        return DLC_ERR_WRITEPROTECTED;
    // Gives a transfer that has just ended the chance to move on before it is reported as busy.
    UpdateTransferState();
    if (DLC_ExtIsTransfer())
        return DLC_ERR_BUSY;
    g_lastContentID = static_cast<s32>(index);
    const s32 available = DLC_CNTSDCardGetAvailableBlocks();
    if (available < 0)
        return DLC_ConvertErrorCode(available, index);
    s32 needed;
    {
        IoLock lock;
        needed = sd::backupBlocks(titleId(), static_cast<u16>(index));
    }
    if (needed < 0)
        return DLC_ConvertErrorCode(needed, index);
    // An exact fit is enough. With 100 blocks free and 120 needed, the card counts as full and 120
    // is kept for the message.
    if (available < needed)
    {
        g_lastErrorArg = needed;
        return DLC_ERR_SD_FULL;
    }
    return 0;
}

s32 DLC_ExtExternalize(u32 index, s32 mode)
{
    if (const s32 code = DLC_ExtIsExternalizable(index))
        return code;
    // When index 0 is on the card and not damaged, nothing is started and 0 is returned, so a
    // caller must check DLC_ExtIsTransfer to know whether to wait.
    if (index == 0 && DLC_ExtExistContent(0))
    {
        u32 inodes = 0, blocks = 0;
        const s32 result = DLC_RestoreGetFSBlocks(0, &inodes, &blocks);
        if (result != sd::Sd_InvalidContent && result != sd::Sd_CardCorrupted && result != sd::Sd_NandCorrupted)
            return 0;
    }
    prepareTransfer();
    NANDLoadLock();
    call(g_hooks.disableResetAndPower);
    const s32 started =
        sd::startBackup(titleId(), static_cast<u16>(index), g_transferBuffer, DLC_BACKUP_BUFFER_SIZE, &g_CNTSD_Progress);
    if (started != 0)
    {
        NANDLoadUnlock();
        call(g_hooks.enableResetAndPower);
        return DLC_ConvertErrorCode(started, index);
    }
    // Mode 0 copies; any other value moves.
    g_TransferState = mode == 0 ? TRANSFER_COPY2SD : TRANSFER_MOVE2SD;
    g_TransferContentID = static_cast<s32>(index);
    return 0;
}

s32 DLC_ExtSDErase(u32 index)
{
    if (!DLC_SDIsInserted())
        return DLC_ERR_NOCARD;
    InvalidateContentSize(index);
    g_i32_SDCount = -1;
    IoLock lock;
    return DLC_ConvertErrorCode(sd::deleteBackup(titleId(), static_cast<u16>(index)), index);
}

// Returns true when the delete failed. Index 0 removes the whole title, not a single content.
bool DLC_NANDErase(u32 index)
{
    InvalidateContentSize(index);
    NANDLoadLock();
    s32 result;
    if (index == 0)
        result = sd::deleteTitle(titleId());
    else
    {
        const u16 one = static_cast<u16>(index);
        result = sd::deleteContents(titleId(), &one, 1);
    }
    NANDLoadUnlock();
    return result != 0;
}

bool DLC_ExtIsTransfer() { return g_TransferState != TRANSFER_NONE; }
eTransferState DLC_GetTransferState() { return g_TransferState; }

// Gives -1 with no transfer, 0 while the total is still unknown, and otherwise the fraction done:
// 50 of 200 bytes is 0.25.
f32 DLC_ExtTransferProgess()
{
    if (!DLC_ExtIsTransfer())
        return -1.0f;
    const u32 total = g_CNTSD_Progress.bytesTotal.load();
    if (total == 0)
        return 0.0f;
    return static_cast<f32>(g_CNTSD_Progress.bytesProcessed.load()) / static_cast<f32>(total);
}

// Only asks for the cancel. True means the request was made, not that the transfer has stopped;
// DLC_Update carries it to its end.
bool DLC_ExtCancelTransfer(bool clearCache)
{
    UpdateTransferState();
    if (!DLC_ExtIsTransfer())
        return false;
    g_bClearCacheOnCancel = clearCache;
    g_CNTSD_Progress.action = sd::Action_Cancel;
    UpdateTransferState();
    return true;
}

s32 DLC_ExtGetLastTransferResult() { return DLC_ConvertErrorCode(g_lastTransferResult, 0); }

// Returns 0 when the content was pushed to the cache, 1 when there was nothing to do, and
// otherwise a shop code.
s32 DLC_ExtPrepareContents(u64 title, u32 index)
{
    if (DLC_IsContentIDInCache(static_cast<s32>(index)))
        return 1;
    s32 result;
    {
        IoLock lock;
        result = sd::cachePushDeleteContent(title, static_cast<u16>(index));
    }
    // Only a push the library really made is recorded, so DLC_ExtCleanCache pops exactly as often
    // as was pushed.
    if (result == 1)
    {
        InvalidateContentSize(index);
        cacheAdd(index, true);
        return 0;
    }
    if (result == 0)
        return 1;
    return DLC_ConvertErrorCode(result, index);
}

bool DLC_IsContentIDInCache(s32 index)
{
    for (const CacheEl& el : g_CNTSD_CacheElements)
        if (static_cast<s32>(el._uId) == index)
            return true;
    return false;
}

// Pops once for each pushed content and clears restored ones together at the end. The list is
// emptied last because the loop reads it.
void DLC_ExtCleanCache()
{
    bool restored = false;
    for (const CacheEl& el : g_CNTSD_CacheElements)
    {
        InvalidateContentSize(el._uId);
        if (el._bPop)
        {
            IoLock lock;
            sd::cachePop();
        }
        else
            restored = true;
    }
    if (restored)
    {
        IoLock lock;
        if (sd::cacheInUse())
            sd::cacheClear();
    }
    g_CNTSD_CacheElements.clear();
}

// The argument is ignored: the whole cache goes.
s32 DLC_ExtCleanContents(u32)
{
    DLC_ExtCleanCache();
    return 0;
}

// Does nothing to the cache when no restored content is remembered, so contents pushed for a
// download stay.
void DLC_ClearCache()
{
    if (g_SD_CacheContentID != -1)
    {
        InvalidateContentSize(static_cast<u32>(g_SD_CacheContentID));
        DLC_ExtCleanContents(static_cast<u32>(g_SD_CacheContentID));
    }
    g_SD_CacheContentID = -1;
}

s32 DLC_GetLastErrorArg() { return g_lastErrorArg; }
s32 DLC_GetLastContentID() { return g_lastContentID; }

void DLC_ClearLastErrorInfos()
{
    g_lastContentID = -1;
    g_lastErrorArg = 0;
}

void STD_IOCNTLock()
{
    g_io.lock();
    ++g_IOCNTLocks;
}

// Returns how many locks are still held. The count is taken before the mutex is released, so no
// other thread can change it first.
s32 STD_IOCNTUnlock()
{
    const s32 left = --g_IOCNTLocks;
    g_io.unlock();
    return left;
}

// The home button goes off before the wait for the lock and comes back only after the release, so
// it is off the whole time the lock is held.
void NANDLoadLock()
{
    call(g_hooks.disableHomeButton);
    STD_IOCNTLock();
}

void NANDLoadUnlock()
{
    STD_IOCNTUnlock();
    call(g_hooks.enableHomeButton);
}

// Lasts until DLC_ExtShutdown, which puts the delay back to one second.
void DLC_SetWatcherDelay(s64 ticks) { g_watcherDelay = ticks; }

} // namespace QAN
