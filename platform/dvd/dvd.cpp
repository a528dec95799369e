/*
 * Reads files below a data directory the way a disc drive would: paths become entry numbers,
 * entries become open files, and reads are queued for one worker thread that reports through
 * status, result and callback. The free functions at the end forward to a single Drive, whose
 * mutex guards the queue, the entry table and the files' state. readAsync() queues a command,
 * run() picks and performs it, and finish() publishes the outcome, runs the callback without the
 * lock and wakes those in waitIdle(). Failures, stalls and drive conditions can be injected to
 * imitate a troubled disc. init() must succeed before a path can be looked up or a read accepted.
 */
#include "platform/dvd/dvd.h"

#include "platform/hostfs/AsyncWorker.h"
#include "platform/hostfs/hostfs.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace dvd
{

// Everything but the descriptor is guarded by the drive's mutex.
struct OpenFile
{
    // The worker reads through this without the lock; the command's shared pointer keeps it open
    // meanwhile.
    hostfs::UniqueFd fd;
    s32 status = Status_Idle;
    s32 result = 0;
    bool pending = false;          // queued or running, its callback not yet started
    // Concerns a read already taken off the queue. The worker looks at it until the host read
    // starts; after that the read runs to its own result.
    bool cancelRequested = false;
    // A count, not a flag: a callback may queue another read on the same file and cancel it at
    // once, which runs a second callback inside the first.
    u32 callbacksRunning = 0;
};

FileInfo::FileInfo() = default;

// close() waits for a pending read and its callback, since the queued command holds a plain
// pointer to this object.
FileInfo::~FileInfo()
{
    close(*this);
}

namespace
{

// One accepted read. It keeps its own reference to the OpenFile, but `info` is a bare pointer, so
// the FileInfo must stay at its address until the callback has been given it.
struct Command
{
    FileInfo* info = nullptr;
    std::shared_ptr<OpenFile> file;
    u8* buffer = nullptr;
    u32 length = 0;
    u32 offset = 0;
    Callback callback = nullptr;
    s32 priority = PRIORITY_NORMAL;
    // Order of acceptance, which decides between reads of equal priority.
    u64 sequence = 0;
    u32 stallMilliseconds = 0;
    bool fail = false;
    s32 failStatus = Status_Retry;
};

class Drive
{
public:
    bool init(const char* dataRoot);
    void shutdown();
    bool isMounted();
    void setDiscId(const DiscId& id);
    bool getDiscId(DiscId& id);

    s32 pathToEntry(std::string_view path);
    bool openEntry(s32 entry, FileInfo& file);
    void close(FileInfo& file);
    bool readAsync(FileInfo& file, void* buffer, s32 length, s32 offset, Callback callback, s32 priority);
    s32 waitCommand(FileInfo& file);
    s32 commandStatus(const FileInfo& file);
    s32 cancel(FileInfo& file);
    s32 driveStatus();
    void setAutoFatalMessaging(bool enabled);

    void failNextReads(u32 count, s32 status);
    void stallNextReads(u32 count, u32 milliseconds);
    void setDriveCondition(s32 status);
    bool scheduleCondition(s32 status, s64 from, s64 until);
    void clearFaults();

private:
    using Lock = std::unique_lock<std::mutex>;

    void run();
    bool heldBack() const
    {
        // Idle, busy and waiting describe normal work; any other status set as the condition keeps
        // reads from starting.
        return m_condition != Status_Idle && m_condition != Status_Busy && m_condition != Status_Waiting;
    }
    bool onWorker() const { return m_worker.onWorker(); }
    // Ends a command: status and result first (the callback's waiter reads
    // them), then the callback outside the lock, then the waiters.
    void finish(Lock& lock, Command& command, s32 result, s32 status);
    void waitIdle(Lock& lock, OpenFile& file);
    void clearFaultsLocked();
    // A new condition; one that no longer holds reads back counts the read
    // it parked as work again at once, so a fixed-step pass that follows
    // waits for that read however late the worker wakes.
    void setConditionLocked(s32 status);
    // Without the drive's lock: a window's alarm may be waiting for it.
    void cancelSchedule();
    static void onWindowStart(os::Alarm*, void* drive);
    static void onWindowEnd(os::Alarm*, void* drive);

    std::mutex m_mutex;
    // Wakes the worker: a new read, a cancel, a changed condition or a stop. m_doneCv wakes the
    // threads waiting for a file to become idle.
    std::condition_variable m_workCv;
    std::condition_variable m_doneCv;
    hostfs::AsyncWorker m_worker;
    // Fixed-step runs wait for queued reads at the frame's hand-over points.
    os::WorkLane* m_lane = os::workLane("disc reads");

    // Valid exactly while a disc is mounted.
    hostfs::UniqueFd m_root;
    // Grows only at the end until shutdown() empties it, so a number handed out keeps its meaning
    // while the disc is mounted. m_entryByPath is the same table the other way round.
    std::vector<std::string> m_entries;  // canonical "a/b/c" per entry number
    std::unordered_map<std::string, s32> m_entryByPath;
    DiscId m_discId;
    bool m_hasDiscId = false;
    bool m_autoFatalMessaging = false;

    std::vector<Command> m_queue;
    // The worker holds a command that is no longer in m_queue, so the drive still counts as busy.
    bool m_running = false;
    u64 m_sequence = 0;

    u32 m_failCount = 0;
    s32 m_failStatus = Status_Retry;
    u32 m_stallCount = 0;
    u32 m_stallMilliseconds = 0;
    s32 m_condition = Status_Idle;
    // The running read is held back by the condition and not counted as work.
    bool m_parked = false;

    os::Alarm m_windowStart;
    os::Alarm m_windowEnd;
    // Atomic because the alarm's handler loads it before taking the drive's lock.
    std::atomic<s32> m_windowStatus{Status_Idle};
};

// A small regular file only: a FIFO or a device must not stall the mount.
static bool readDiscIdFile(int root, DiscId& id)
{
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type check
    // below can refuse it; O_NOFOLLOW refuses a link.
    hostfs::UniqueFd fd(::openat(root, DISC_ID_FILE_NAME, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info = {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    char text[64];
    const ssize_t got = ::read(fd.get(), text, sizeof(text));
    return got > 0 && parseDiscId(std::string_view(text, size_t(got)), id);
}

// Lives for the whole program: open files may outlive any static owner.
Drive& drive()
{
    static Drive* s_drive = new Drive;
    return *s_drive;
}

bool Drive::init(const char* dataRoot)
{
    // The old disc goes first, so a failed init() leaves the drive unmounted rather than on the
    // previous data.
    shutdown();
    hostfs::UniqueFd root;
    if (hostfs::openRootDirectory(dataRoot, false, root) != 0)
        return false;
    DiscId id;
    // A missing or malformed id file does not fail the mount; getDiscId() then returns false until
    // setDiscId() supplies one.
    const bool hasId = readDiscIdFile(root.get(), id);
    Lock lock(m_mutex);
    m_root = std::move(root);
    m_discId = id;
    m_hasDiscId = hasId;
    return true;
}

void Drive::shutdown()
{
    cancelSchedule();
    Lock lock(m_mutex);
    // The worker is stopped before the root and the tables go. With the stop under way, run() ends
    // the reads still queued as cancelled, callbacks included.
    m_worker.stop(lock, m_workCv);
    m_root.reset();
    m_entries.clear();
    m_entryByPath.clear();
    m_hasDiscId = false;
    clearFaultsLocked();
}

bool Drive::isMounted()
{
    Lock lock(m_mutex);
    return m_root.valid();
}

// Has to follow init(), which replaces the id and its flag with what the disc's file gave.
void Drive::setDiscId(const DiscId& id)
{
    Lock lock(m_mutex);
    m_discId = id;
    m_hasDiscId = true;
}

bool Drive::getDiscId(DiscId& id)
{
    Lock lock(m_mutex);
    if (!m_root.valid() || !m_hasDiscId)
        return false;
    id = m_discId;
    return true;
}

// Two spellings of one file get one number: if the host has "Data/Map.bin", both "data/map.bin"
// and "DATA/MAP.BIN" become that text before the lookup. A directory gets a number as well, though
// openEntry() opens regular files only.
s32 Drive::pathToEntry(std::string_view path)
{
    std::vector<std::string_view> names;
    if (hostfs::splitPath(path, hostfs::PathRules(), names) != hostfs::PathError_None)
        return INVALID_ENTRY;
    Lock lock(m_mutex);
    if (!m_root.valid())
        return INVALID_ENTRY;
    // The disc's file system ignores case while the engine lower-cases its
    // paths, so each name is matched to the host's spelling of it. The disc
    // may change under the host (developers edit the data), so existence is
    // asked each time; only the numbering is remembered.
    std::string canonical;
    std::string actual;
    hostfs::UniqueFd parent;
    // With no names to follow this opens the root itself, so the walk can replace `parent` at each
    // step while m_root stays open.
    if (hostfs::openDirectory(m_root.get(), names.data(), 0, parent) != 0)
        return INVALID_ENTRY;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (hostfs::findNameIgnoringCase(parent.get(), names[i], actual) != 0)
            return INVALID_ENTRY;
        if (!canonical.empty())
            canonical += '/';
        canonical += actual;
        if (i + 1 < names.size())
        {
            hostfs::UniqueFd next;
            if (hostfs::openAt(parent.get(), actual, O_DIRECTORY, 0, next) != 0)
                return INVALID_ENTRY;
            parent = std::move(next);
        }
    }
    struct stat st;
    // Asked even for a path that already has a number, since the file may have gone since.
    if (hostfs::statAt(parent.get(), actual, st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return INVALID_ENTRY;
    const auto found = m_entryByPath.find(canonical);
    if (found != m_entryByPath.end())
        return found->second;
    // The number is the index the path is about to take: the first path after a mount gets 0.
    const s32 entry = static_cast<s32>(m_entries.size());
    m_entries.push_back(canonical);
    m_entryByPath.emplace(std::move(canonical), entry);
    return entry;
}

bool Drive::openEntry(s32 entry, FileInfo& file)
{
    Lock lock(m_mutex);
    // A FileInfo that is still open is refused, not reopened; its owner has to close it first.
    if (file.impl || !m_root.valid() || entry < 0 || static_cast<size_t>(entry) >= m_entries.size())
        return false;
    // These views point into the string in m_entries, which the held lock keeps in place.
    std::vector<std::string_view> names;
    if (hostfs::splitPath(m_entries[entry], hostfs::PathRules(), names) != hostfs::PathError_None)
        return false;
    auto opened = std::make_shared<OpenFile>();
    u32 length = 0;
    if (hostfs::openRegularFile(m_root.get(), names.data(), names.size(), opened->fd, length) != 0)
        return false;
    // Filled in only after the open succeeded, so a failure leaves `file` as it was.
    file.entry = entry;
    file.length = length;
    file.impl = std::move(opened);
    return true;
}

void Drive::waitIdle(Lock& lock, OpenFile& file)
{
    if (onWorker())
        return; // from a callback: waiting here would wait for ourselves
    // Both are needed: `pending` is cleared before the callback starts, and the callback may still
    // be using the FileInfo. A read queued by that callback is waited for too.
    m_doneCv.wait(lock, [&] { return !file.pending && file.callbacksRunning == 0; });
}

// A queued read is finished here, on the caller's thread, and its callback runs here as well. A
// running one is flagged and waited for. With nothing pending the call returns at once, even if a
// callback is still running.
s32 Drive::cancel(FileInfo& file)
{
    const std::shared_ptr<OpenFile> opened = file.impl;
    if (!opened)
        return 0;
    Lock lock(m_mutex);
    if (!opened->pending)
        return 0;
    // One match is enough, as readAsync() allows a file one pending read.
    const auto queued = std::find_if(m_queue.begin(), m_queue.end(),
                                     [&](const Command& c) { return c.file == opened; });
    if (queued != m_queue.end())
    {
        // Moved out and erased before finish(), which releases the lock: the queue may change then
        // and `queued` would no longer be valid.
        Command command = std::move(*queued);
        m_queue.erase(queued);
        finish(lock, command, Result_Cancelled, Status_Cancelled);
        return 0;
    }
    opened->cancelRequested = true;
    m_workCv.notify_all();
    waitIdle(lock, *opened);
    return 0;
}

void Drive::close(FileInfo& file)
{
    if (file.impl)
    {
        cancel(file);
        Lock lock(m_mutex);
        // cancel() returns early when the read has ended but its callback is still running; this
        // waits for that callback.
        waitIdle(lock, *file.impl);
    }
    file.impl.reset();
    file.entry = INVALID_ENTRY;
    file.length = 0;
    file.userData = nullptr;
}

bool Drive::readAsync(FileInfo& file, void* buffer, s32 length, s32 offset, Callback callback, s32 priority)
{
    // A read of zero bytes is accepted, even with a null buffer.
    if (!file.impl || length < 0 || offset < 0 || (length > 0 && !buffer))
        return false;
    if (reinterpret_cast<uPtr>(buffer) % BUFFER_ALIGNMENT != 0 || static_cast<u32>(offset) % OFFSET_ALIGNMENT != 0 ||
        static_cast<u32>(length) % LENGTH_ALIGNMENT != 0)
        return false;
    Lock lock(m_mutex);
    // A second read on a file is refused while one is pending. From inside the callback it is
    // accepted, as finish() has cleared `pending` by then.
    if (!m_root.valid() || file.impl->pending || m_worker.stopping())
        return false;

    Command command;
    command.info = &file;
    command.file = file.impl;
    command.buffer = static_cast<u8*>(buffer);
    command.length = static_cast<u32>(length);
    command.offset = static_cast<u32>(offset);
    command.callback = callback;
    command.priority = priority;
    command.sequence = m_sequence++;
    // Faults are handed out as reads are accepted, not as they run, so priority does not change
    // which reads get them and a refused call uses none up. One read can take both a stall and a
    // failure; it then stalls first.
    if (m_failCount > 0)
    {
        --m_failCount;
        command.fail = true;
        command.failStatus = m_failStatus;
    }
    if (m_stallCount > 0)
    {
        --m_stallCount;
        command.stallMilliseconds = m_stallMilliseconds;
    }

    OpenFile& opened = *file.impl;
    opened.pending = true;
    opened.cancelRequested = false;
    opened.status = Status_Waiting;
    opened.result = 0;
    m_queue.push_back(std::move(command));
    // Pairs with the workDone() at the end of finish(), which an accepted read reaches however it
    // ends.
    os::workQueued(m_lane);
    m_worker.start([this] { run(); });
    m_workCv.notify_all();
    return true;
}

void Drive::run()
{
    Lock lock(m_mutex);
    for (;;)
    {
        m_workCv.wait(lock, [&] { return m_worker.stopping() || !m_queue.empty(); });
        // An empty queue here means a stop. With reads still queued the loop goes on instead, so
        // that their callbacks run and their waiters wake.
        if (m_queue.empty())
            break;
        // The lowest priority number wins, then the oldest. Of priority 2 sequence 5, priority 1
        // sequence 9 and priority 1 sequence 7, the last is taken.
        const auto next = std::min_element(m_queue.begin(), m_queue.end(), [](const Command& a, const Command& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.sequence < b.sequence;
        });
        Command command = std::move(*next);
        m_queue.erase(next);
        m_running = true;
        OpenFile& file = *command.file;

        // Held back while the drive has a condition, then stalled when asked.
        // A simulated slow drive: its latency is real time, not game time.
        const os::Tick stallEnd = os::getRealTime() + os::millisecondsToTicks(command.stallMilliseconds);
        // A read held back by a drive condition waits for the player, not for
        // the frame: it does not count as work in progress meanwhile.
        for (;;)
        {
            // Tested first after each wake-up, so a stop or a cancel ends a read that is held back
            // or stalling.
            if (m_worker.stopping() || file.cancelRequested)
                break;
            if (heldBack())
            {
                // Shows the condition to someone polling this file's status while the read waits.
                file.status = m_condition;
                // The wait can wake with the condition still in force; the flag keeps the read
                // from being counted done twice.
                if (!m_parked)
                    os::workDone(m_lane);
                m_parked = true;
                m_workCv.wait(lock);
                continue;
            }
            // Does nothing when setConditionLocked() has already counted the read as work again
            // and cleared the flag.
            if (m_parked)
                os::workQueued(m_lane);
            m_parked = false;
            file.status = Status_Busy;
            // The end was fixed when the read was taken, so time held back counts towards the
            // stall: of 500 ms, a hold of 200 ms leaves 300, and one of 800 ms leaves none.
            const os::Tick left = stallEnd - os::getRealTime();
            if (left <= 0)
                break;
            // A timed wait rather than a sleep, so a cancel or a new condition takes effect during
            // the stall.
            m_workCv.wait_for(lock, std::chrono::microseconds(os::ticksToMicroseconds(left)));
        }

        if (m_parked)
            os::workQueued(m_lane); // finish counts it done
        m_parked = false;
        if (m_worker.stopping() || file.cancelRequested)
        {
            finish(lock, command, Result_Cancelled, Status_Cancelled);
            continue;
        }
        // An injected failure ends before the host file is touched, so the buffer keeps its old
        // bytes.
        if (command.fail)
        {
            finish(lock, command, Result_Fatal, command.failStatus);
            continue;
        }
        // Other threads can queue, poll and cancel during the host read. `file` stays alive
        // through command.file.
        lock.unlock();
        size_t got = 0;
        const int error = hostfs::readFull(file.fd.get(), command.buffer, command.length, command.offset, got);
        // The part of the buffer past the file's end is zeroed, while the result counts the bytes
        // really read: 64 asked for with 40 left gives 24 zeros and a result of 40.
        if (error == 0 && got < command.length)
            std::memset(command.buffer + got, 0, command.length - got);
        lock.lock();
        if (error != 0)
            finish(lock, command, Result_Fatal, Status_Retry);
        else
            finish(lock, command, static_cast<s32>(got), Status_Idle);
    }
    m_worker.leaving();
}

// Enters and leaves with the lock held but releases it around the callback, so callers must not
// rely on drive state they looked at before the call.
void Drive::finish(Lock& lock, Command& command, s32 result, s32 status)
{
    // Its own reference, because the callback may close the file and drop the FileInfo's.
    const std::shared_ptr<OpenFile> file = std::move(command.file);
    // cancel() also comes here from other threads to end a queued read; that must not mark the
    // worker's current read as over.
    if (m_running && onWorker())
        m_running = false;
    file->status = status;
    file->result = result;
    // Cleared before the callback, so the callback can start the file's next read. From here
    // callbacksRunning keeps waitIdle() waiting.
    file->pending = false;
    file->cancelRequested = false;
    ++file->callbacksRunning;
    // Read while the lock is held, for use after it is released.
    const bool report = m_autoFatalMessaging && result == Result_Fatal;
    lock.unlock();
    if (report)
        std::fprintf(stderr, "disc: read of %u bytes at %u failed (status %d)\n", command.length, command.offset,
                     static_cast<int>(status));
    if (command.callback)
        command.callback(result, command.info);
    lock.lock();
    --file->callbacksRunning;
    m_doneCv.notify_all();
    // Comes after the callback, so a follow-up read it queues is counted before this one is taken
    // off and the lane does not look finished between the two.
    os::workDone(m_lane);
}

s32 Drive::waitCommand(FileInfo& file)
{
    const std::shared_ptr<OpenFile> opened = file.impl;
    if (!opened)
        return Result_Fatal;
    Lock lock(m_mutex);
    waitIdle(lock, *opened);
    // The result of the latest read: if the callback queued another, the wait covered that one
    // too.
    return opened->result;
}

s32 Drive::commandStatus(const FileInfo& file)
{
    Lock lock(m_mutex);
    return file.impl ? file.impl->status : Status_Idle;
}

s32 Drive::driveStatus()
{
    Lock lock(m_mutex);
    // An injected condition hides the busy state, even with reads queued.
    if (m_condition != Status_Idle)
        return m_condition;
    return (m_running || !m_queue.empty()) ? Status_Busy : Status_Idle;
}

void Drive::setAutoFatalMessaging(bool enabled)
{
    Lock lock(m_mutex);
    m_autoFatalMessaging = enabled;
}

// Replaces what was left of an earlier count instead of adding to it; zero turns the failures off
// for reads yet to be accepted.
void Drive::failNextReads(u32 count, s32 status)
{
    Lock lock(m_mutex);
    m_failCount = count;
    m_failStatus = status;
}

void Drive::stallNextReads(u32 count, u32 milliseconds)
{
    Lock lock(m_mutex);
    m_stallCount = count;
    m_stallMilliseconds = milliseconds;
}

void Drive::setDriveCondition(s32 status)
{
    Lock lock(m_mutex);
    setConditionLocked(status);
}

void Drive::setConditionLocked(s32 status)
{
    m_condition = status;
    if (m_parked && !heldBack())
    {
        os::workQueued(m_lane);
        m_parked = false;
    }
    m_workCv.notify_all();
}

bool Drive::scheduleCondition(s32 status, s64 from, s64 until)
{
    // An `until` of 0 leaves the condition in force with no end; otherwise the window must have
    // some length.
    if (until != 0 && until <= from)
        return false;
    // The old alarms are cancelled before the status is replaced, so that an earlier window does
    // not start with the new window's status.
    cancelSchedule();
    m_windowStatus = status;
    const os::Tick now = os::getTime();
    // A start already past becomes a delay of 0. At time 1000, a window from 900 until 1500 starts
    // at once and ends 500 ticks later.
    os::setAlarm(m_windowStart, std::max<os::Tick>(from - now, 0), &Drive::onWindowStart, this);
    if (until != 0)
        os::setAlarm(m_windowEnd, std::max<os::Tick>(until - now, 0), &Drive::onWindowEnd, this);
    return true;
}

void Drive::cancelSchedule()
{
    os::cancelAlarm(m_windowStart);
    os::cancelAlarm(m_windowEnd);
}

void Drive::onWindowStart(os::Alarm*, void* drive)
{
    Drive* self = static_cast<Drive*>(drive);
    self->setDriveCondition(self->m_windowStatus.load());
}

void Drive::onWindowEnd(os::Alarm*, void* drive) { static_cast<Drive*>(drive)->setDriveCondition(Status_Idle); }

void Drive::clearFaults()
{
    cancelSchedule();
    Lock lock(m_mutex);
    clearFaultsLocked();
}

// Reads already queued keep the failure or stall they were given; the counts concern later ones. A
// read held back by the condition is let go.
void Drive::clearFaultsLocked()
{
    m_failCount = 0;
    m_stallCount = 0;
    setConditionLocked(Status_Idle);
}

} // namespace

// Takes the first line only: four characters of game code, two of maker code, then up to two
// numbers, each after one space. "ABCD01 1 2" gives ABCD, 01, disc 1 and version 2.
bool parseDiscId(std::string_view text, DiscId& id)
{
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    auto isCodeChar = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    if (line.size() < 6 || !std::all_of(line.begin(), line.begin() + 6, isCodeChar))
        return false;
    // Filled in apart from `id`, which is left alone when the text is refused.
    DiscId parsed;
    std::copy(line.begin(), line.begin() + 4, parsed.gameCode);
    std::copy(line.begin() + 4, line.begin() + 6, parsed.makerCode);
    line.remove_prefix(6);
    u8* numbers[] = {&parsed.discNumber, &parsed.version};
    for (u8* number : numbers)
    {
        // Both numbers may be left out, the version also alone; one left out keeps DiscId's
        // default.
        if (line.empty())
            break;
        if (line[0] != ' ')
            return false;
        line.remove_prefix(1);
        u32 value = 0;
        size_t digits = 0;
        // Stops as soon as the value passes 255, so a long run of digits cannot overflow: "99999"
        // is given up at 999 and refused.
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9' && value <= 255)
            value = value * 10 + u32(line[digits++] - '0');
        if (digits == 0 || value > 255)
            return false;
        *number = u8(value);
        line.remove_prefix(digits);
    }
    // Refuses whatever follows the second number, a trailing space included.
    if (!line.empty())
        return false;
    id = parsed;
    return true;
}

bool init(const char* dataRoot) { return drive().init(dataRoot); }
void shutdown() { drive().shutdown(); }
bool isMounted() { return drive().isMounted(); }
void setDiscId(const DiscId& id) { drive().setDiscId(id); }
bool getDiscId(DiscId& id) { return drive().getDiscId(id); }

s32 pathToEntry(std::string_view path) { return drive().pathToEntry(path); }
bool openEntry(s32 entry, FileInfo& file) { return drive().openEntry(entry, file); }

bool open(std::string_view path, FileInfo& file)
{
    const s32 entry = pathToEntry(path);
    return entry != INVALID_ENTRY && openEntry(entry, file);
}

void close(FileInfo& file) { drive().close(file); }

bool readAsync(FileInfo& file, void* buffer, s32 length, s32 offset, Callback callback, s32 priority)
{
    return drive().readAsync(file, buffer, length, offset, callback, priority);
}

s32 waitCommand(FileInfo& file) { return drive().waitCommand(file); }

s32 read(FileInfo& file, void* buffer, s32 length, s32 offset, s32 priority)
{
    // A refused read and one that failed on the disc both come back as Result_Fatal.
    if (!readAsync(file, buffer, length, offset, nullptr, priority))
        return Result_Fatal;
    return waitCommand(file);
}

s32 getCommandStatus(const FileInfo& file) { return drive().commandStatus(file); }
s32 cancel(FileInfo& file) { return drive().cancel(file); }
s32 getDriveStatus() { return drive().driveStatus(); }
void setAutoFatalMessaging(bool enabled) { drive().setAutoFatalMessaging(enabled); }

void failNextReads(u32 count, s32 status) { drive().failNextReads(count, status); }
void stallNextReads(u32 count, u32 milliseconds) { drive().stallNextReads(count, milliseconds); }
void setDriveCondition(s32 status) { drive().setDriveCondition(status); }
bool scheduleCondition(s32 status, s64 from, s64 until) { return drive().scheduleCondition(status, from, until); }
void clearFaults() { drive().clearFaults(); }

} // namespace dvd
