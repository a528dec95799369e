#pragma once

// Host stand-in for the console's SD-card contents library and the local
// calls of its shop library: the downloaded contents of a title kept in
// internal memory, backed up on the SD card, restored from it, or restored
// into a temporary internal-memory cache. Contents live where cnt.h says
// (<saveRoot>/nand/... and <saveRoot>/sd/...); a content is a directory of
// ordinary files. The card itself is a state of the library (absent,
// inserted, write-protected, corrupt, incompatible) changed by the host; its
// files stay in <saveRoot>/sd while it is out. The card's record of the
// title can be made outdated or damaged as well.
//
// Copies are installed whole: the files are copied into a temporary
// directory beside the target, read back and compared with the source, then
// renamed into place with their manifest (manifest.h). The source is never
// touched by a copy, so a cut copy leaves the source as it was and the
// target as it was before. A card copy is checked against its manifest:
// sizes when asked what a restore needs, sums when it is restored.
//
// Transfers (backup, restore) run one at a time on a thread of their own and
// are counted on the work lane "cnt", so fixed-step runs settle them; a
// paced transfer (setPace) lets the passes go on while it waits for the
// console clock.

#include "core/Types.h"

#include <atomic>

namespace cnt::sd
{

// The library's results, as the storage layer above reads them.
enum SdResult : s32
{
    Sd_Ok = 0,
    Sd_Failed = -3000,           // not started, or an unexpected host failure
    Sd_NoBackup = -3001,         // the card has no copy of this content
    Sd_NoTitle = -3002,          // the card holds nothing of this title
    Sd_Outdated = -3003,         // the card's copy is older than the title
    Sd_DeleteFailed = -3005,     // a copy in internal memory could not be removed
    Sd_Cancelled = -3008,
    Sd_InvalidContent = -3009,   // the card's copy does not belong to this console
    Sd_NandCorrupted = -3012,
    Sd_ContentCorrupted = -3013, // the card's copy fails its check
    Sd_CardGone = -3064,         // no card, or it was removed
    Sd_CardIncompatible = -3065,
    Sd_CardCorrupted = -3066,
    Sd_WriteProtected = -3067,
    Sd_CardFull = -3068,
    Sd_Busy = -3100,             // a transfer runs already
};

inline constexpr u32 FS_BLOCK = 16384;

enum CardState : u32
{
    Card_Absent = 0,
    Card_Inserted = 1,
    Card_WriteProtected = 2,
    Card_Corrupt = 3,
    Card_Incompatible = 4, // a card the console cannot use
};

// The card's record of the title (what each of its contents is): older than
// the title in internal memory, or unreadable.
enum TitleFault : u32
{
    Title_Ok = 0,
    Title_Outdated = 1,
    Title_Damaged = 2,
};

enum Action : s32
{
    Action_Continue = 0,
    Action_Cancel = 1,
};

// Written by the transfer thread, polled by the caller; `action` the other way.
struct Progress
{
    std::atomic<u32> bytesProcessed{0};
    std::atomic<u32> bytesTotal{0};
    std::atomic<s32> done{0};
    std::atomic<s32> action{Action_Continue};
};

// One record of the title's contents in internal memory: flags bit 0 the
// content is present, bit 1 installed for good (a cached content has bit 0
// only); size in bytes.
struct ContentInfo
{
    u32 flags = 0;
    u16 index = 0;
    u16 type = 0;
    u64 size = 0;
};

using EventCallback = void (*)(s32 inserted);

// Starts over the save root; the card starts inserted when <saveRoot>/sd
// exists. Sd_Failed when the root is not a directory.
// A second init over the same root keeps the card's state (a restart after
// a failed transfer must not bring a removed card back).
s32 init(const char* saveRoot);
void finish();
// Host, tests: finish and forget the root, so the next init reads the card afresh.
void forgetRoot();
bool isUp();

void setEventCallback(EventCallback callback);
bool isInserted();
// 1 write-protected, 0 writable, -1 not mounted (ask again after mount()).
s32 isWriteProtected();
s32 mount();
// Free FS blocks on the card, or a result.
s32 cardAvailableBlocks();

// The title's contents on the card, ascending. first/next answer 0 with the
// index, 1 past the end, or a result (Sd_NoTitle, Sd_CardGone, Sd_CardCorrupted).
struct ListCursor
{
    u64 titleId = 0;
    s32 last = -1;
};
s32 listFirst(u64 titleId, ListCursor& cursor, u16& index);
s32 listNext(ListCursor& cursor, u16& index);

// What restoring the card's copy needs in internal memory.
s32 restoreGetBlocks(u64 titleId, u16 index, bool toCache, u32& inodes, u32& blocks);
// Card blocks a backup needs (>= 0) or a result.
s32 backupBlocks(u64 titleId, u16 index);
// Card blocks the backup of contents of this many internal FS blocks needs:
// the copy and its manifest.
s32 backupBlocksFromCnt(u32 fsBlocks);

// Bits: 0x04 too few user blocks, 0x08 too few user inodes, 0x10 too few
// cache blocks, 0x20 too few cache inodes.
s32 nandCheck(u32 blocks, u32 inodes, u32& answer);
s32 userAvailableArea(u32* usedBlocks, u32* usedInodes, u32* freeBlocks, u32* freeInodes);

// The transfer copies through the caller's buffer (at least 16 KiB), which
// must stay alive until finishTransfer.
s32 startBackup(u64 titleId, u16 index, void* buffer, u32 bufferSize, Progress* progress);
s32 startRestore(u64 titleId, u16 index, bool toCache, void* buffer, u32 bufferSize, Progress* progress);
// Joins the finished transfer thread and answers its result.
s32 finishTransfer();
s32 deleteBackup(u64 titleId, u16 index);

// The internal-memory cache: contents restored into it (removed by clear)
// and contents pushed into it for a download (given back by pop).
s32 cacheClear();
bool cacheInUse();
s32 cachePop();
// 1 pushed, 0 nothing to push, or a result.
s32 cachePushDeleteContent(u64 titleId, u16 index);

// The shop library's local calls. With infos null, count receives the number
// of records; else up to count records are written and count set.
s32 getContentInfos(u64 titleId, ContentInfo* infos, u32& count);
s32 deleteContents(u64 titleId, const u16* indexes, u32 count);
s32 deleteTitle(u64 titleId);

// ------------------------------------------------------------- host, tests
// Changes the card; fires the event callback on insertion and removal.
void setCard(CardState state);
CardState cardState();
void setCardCapacity(u32 fsBlocks);
void setNandQuota(u32 fsBlocks, u32 inodes);
void setCacheQuota(u32 fsBlocks, u32 inodes);
// Writes the manifest of a content put in place by hand (a card prepared
// by a test or by the host), from its files as they are.
s32 sealContent(u64 titleId, u16 index, bool onCard);
// The next transfer takes the card out once it has copied this many bytes.
void removeCardDuringTransfer(u32 afterBytes);
// Makes the card's record of the title outdated (its listing and restore
// queries answer Sd_Outdated) or damaged (restore queries answer
// Sd_CardCorrupted); Title_Ok clears. Cleared by clearFaults.
void setTitleFault(TitleFault fault);
TitleFault titleFault();
// Makes restore-size queries of one content answer `result` (0 clears).
void setContentFault(u16 index, s32 result);
// Internal-memory deletions answer Sd_DeleteFailed (count of calls).
void failNandDeletes(u32 count);
// The next deletion of a card copy answers `result` and deletes nothing.
void failNextBackupDelete(s32 result);
// Slows each copied chunk (real milliseconds), so tests can cancel.
void setChunkDelay(u32 milliseconds);
// Paces transfers started from now on: at most this many bytes per second of
// console time since the transfer began, in fixed-step runs too (0, the
// default: as fast as the host copies). Kept by clearFaults.
void setPace(u32 bytesPerSecond);
void clearFaults();

} // namespace cnt::sd
