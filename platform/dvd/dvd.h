#pragma once

// Host stand-in for the console's disc library. The disc is a directory, the
// data root, given at start-up; until then (and after shutdown) the drive is
// idle and empty: every path lookup and open fails as a missing file.
//
// Paths are console paths: a leading '/' is the root of the disc, a relative
// path starts there too. ".." names, NUL bytes, backslashes, control bytes and
// over-long names are refused, and links below the root are never followed,
// so nothing outside the data root is ever read.
//
// Reads are asynchronous like the console's: each is queued to one drive
// worker thread (one command at a time, most urgent priority first) and ends
// with the completion callback on that thread. They keep the console's rules
// (offset a multiple of 4, length of 32, buffer aligned on 32 bytes) so code
// that would fail on the console fails here too. A read that runs past the end
// of the file is short: the result counts the bytes read and the rest of the
// caller's buffer is zeroed.

#include "core/Types.h"

#include <memory>
#include <string_view>

namespace dvd
{

// Drive status, and the status of one file's command block. Statuses 0 to 2
// are normal operation; the others are the drive's conditions that the
// console shows messages for.
enum Status : s32
{
    Status_Fatal = -1,
    Status_Idle = 0,  // no command, or the last one ended well
    Status_Busy = 1,
    Status_Waiting = 2,
    Status_CoverClosed = 3,
    Status_NoDisc = 4,
    Status_CoverOpen = 5,
    Status_WrongDisc = 6,
    Status_MotorStopped = 7,
    Status_Pausing = 8,
    Status_Ignored = 9,
    Status_Cancelled = 10,
    Status_Retry = 11,  // the disc could not be read
    Status_MotorStoppedNeedsInput = 12,
};

// Completion results other than a byte count (0 or more).
enum Result : s32
{
    Result_Fatal = -1,
    Result_Ignored = -2,
    Result_Cancelled = -3,
};

inline constexpr s32 INVALID_ENTRY = -1;
inline constexpr u32 OFFSET_ALIGNMENT = 4;
inline constexpr u32 LENGTH_ALIGNMENT = 32;
inline constexpr u32 BUFFER_ALIGNMENT = 32;
// Queue order: lower is more urgent.
inline constexpr s32 PRIORITY_HIGHEST = 0;
inline constexpr s32 PRIORITY_NORMAL = 2;
inline constexpr s32 PRIORITY_LOWEST = 3;

struct OpenFile;

// One open disc file and its command block. Owned by the caller; it must stay
// where it is while a command runs. Closing (or destroying) it cancels a
// queued read and waits for a running one and its callback.
struct FileInfo
{
    FileInfo();
    ~FileInfo();
    FileInfo(const FileInfo&) = delete;
    FileInfo& operator=(const FileInfo&) = delete;

    s32 entry = INVALID_ENTRY;  // disc entry of the open file
    u32 length = 0;             // length of the open file, 0 when closed
    void* userData = nullptr;   // the caller's, handed back with the callback
    std::shared_ptr<OpenFile> impl;
};

// Runs on the drive worker with the bytes read (0 or more) or a Result.
using Callback = void (*)(s32 result, FileInfo* file);

// Identification of the disc in the drive.
struct DiscId
{
    char gameCode[4] = {};
    char makerCode[2] = {};
    u8 discNumber = 0;
    u8 version = 0;
};

// The disc's identification as a text file at the top of the data root: one
// line "GGGGMM [disc [version]]" with the four-character game code (its last
// letter gives the region: E America, P Europe, J Japan), the two-character
// maker code, and optionally the disc number and version (0..255).
inline constexpr const char* DISC_ID_FILE_NAME = "disc_id.txt";
// False for a text that is not such a line (`id` is then untouched).
bool parseDiscId(std::string_view text, DiscId& id);

// ------------------------------------------------------------- set-up
// Mounts the directory as the disc; false (and no disc) when it is not one.
// The identification is read from DISC_ID_FILE_NAME when the root has one.
bool init(const char* dataRoot);
// Cancels every queued read (callbacks get Result_Cancelled), stops the
// worker and removes the disc. Files still open keep their host file.
void shutdown();
// True while a data root is mounted.
bool isMounted();
// The identification that getDiscId answers; none until set.
void setDiscId(const DiscId& id);
// False when no disc or no identification is known.
bool getDiscId(DiscId& id);

// ------------------------------------------------------------- files
// Entry number of a file or directory on the disc, INVALID_ENTRY when it does
// not exist or the path is refused. One path always gives the same number.
s32 pathToEntry(std::string_view path);
// Opens the file of an entry; false for directories, unknown entries, files of
// 4 GiB or more, or a file already open in `file`.
bool openEntry(s32 entry, FileInfo& file);
// pathToEntry then openEntry.
bool open(std::string_view path, FileInfo& file);
// Cancels and waits as described at FileInfo, then closes; the record is as
// new afterwards (userData cleared). Nothing for a closed record.
void close(FileInfo& file);

// Queues a read of `length` bytes at `offset` into `buffer`. False when the
// file is not open, a command of this file is still running, an argument
// breaks the alignment rules or is negative, or there is no disc.
bool readAsync(FileInfo& file, void* buffer, s32 length, s32 offset, Callback callback, s32 priority);
// Blocks until the file's command (if any) has ended and its callback has run;
// answers its result. Not to be called from a callback.
s32 waitCommand(FileInfo& file);
// readAsync without a callback, then waitCommand; Result_Fatal when the read
// could not be queued.
s32 read(FileInfo& file, void* buffer, s32 length, s32 offset, s32 priority);
// Status of the file's command block: Status_Waiting while queued, Status_Busy
// while running (or the drive's condition while the drive holds it back),
// then Status_Idle, Status_Cancelled or the failure status.
s32 getCommandStatus(const FileInfo& file);
// Cancels the file's command: a queued one ends at once with Result_Cancelled
// (its callback runs on the cancelling thread), a held-back or stalled one
// ends the same way on the worker, a transfer already under way is waited
// for. Answers 0.
s32 cancel(FileInfo& file);
// The drive's status: a forced condition when one is set, else Status_Busy
// while reads are queued or running, else Status_Idle.
s32 getDriveStatus();
// The console shows its own screen for fatal drive errors when this is on; the
// host writes one line to stderr instead when a read fails fatally.
void setAutoFatalMessaging(bool enabled);

// ------------------------------------------------------------- faults (tests, host)
// The next `count` reads queued end with Result_Fatal and leave `status` on
// their command block.
void failNextReads(u32 count, s32 status = Status_Retry);
// The next `count` reads queued stay Status_Busy for at least `milliseconds`
// before their transfer (cancel ends the wait).
void stallNextReads(u32 count, u32 milliseconds);
// Forces the drive's condition (Status_NoDisc for a removed disc,
// Status_CoverOpen, Status_Retry, ...). While it is anything but Status_Idle,
// Status_Busy or Status_Waiting, reads are held back and their command blocks
// show the condition; Status_Idle lifts it.
void setDriveCondition(s32 status);
// Forces `status` as setDriveCondition does once the console clock
// (os::getTime) reaches `from`, and lifts it (Status_Idle) when it reaches
// `until`; 0 for `until` keeps it. Times already past take effect at once
// (in a fixed-step run: at the next step of the clock), so a run replayed on
// the fixed-step clock meets the fault at the same point of the same frame.
// One window at a time: a new one replaces the old. False, and nothing
// scheduled, when `until` is not after `from`.
bool scheduleCondition(s32 status, s64 from, s64 until);
// Lifts every fault, the forced condition and a scheduled window.
void clearFaults();

} // namespace dvd
