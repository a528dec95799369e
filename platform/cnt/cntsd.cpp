/*
 * Copies title contents between internal memory and a simulated SD card, both plain folders below
 * the save root, and keeps track of contents that are merely cached. One Library object holds the
 * root, card state, quotas, injected faults and worker thread. startBackup and startRestore check
 * a request on the calling thread, then have startWorker run copyContent on the worker; the caller
 * follows it through Progress and collects the result with finishTransfer. Small marker files in
 * the title's cache folder tell cached or set-aside contents from installed ones. init has to come
 * first, and one transfer runs at a time.
 */
#include "platform/cnt/cntsd.h"

#include "platform/cnt/cnt.h"
#include "platform/cnt/manifest.h"
#include "platform/os/work.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace cnt::sd
{

namespace
{

namespace fs = std::filesystem;

// Size of the two buffers with which sameFile compares files; transfers use the caller's buffer
// instead.
constexpr u32 CHUNK = 64 * 1024;

// The cache serves one title at a time, as on the console: the title whose
// contents went through it last.
std::atomic<u64> s_cacheTitle{0};

std::string hex8(u32 value)
{
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}


// What a directory tree takes up. inodes counts the entries below the directory but not the
// directory itself, so restoreGetBlocks adds one for it.
struct Usage
{
    u64 bytes = 0;
    u32 blocks = 0;
    u32 inodes = 0;
    bool ok = true; // false: a link or special file, or the walk failed
};

// Regular files and directories only: a link or device inside a content
// makes the whole content unusable rather than followed.
Usage measure(const fs::path& dir)
{
    Usage usage;
    std::error_code ec;
    // symlink_status does not follow links, so a link that points to a directory is refused here
    // as well.
    if (!fs::is_directory(fs::symlink_status(dir, ec)))
    {
        usage.ok = false;
        return usage;
    }
    // A failure to open the directory or to step on leaves ec set, which ends the loop and clears
    // ok below.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        const fs::file_status st = it->symlink_status(ec);
        if (ec)
            break;
        ++usage.inodes;
        if (fs::is_directory(st))
            continue;
        if (!fs::is_regular_file(st))
        {
            usage.ok = false;
            return usage;
        }
        usage.bytes += it->file_size(ec);
    }
    if (ec)
        usage.ok = false;
    // Counted as the shop library counts a content: its bytes in whole blocks.
    usage.blocks = static_cast<u32>((usage.bytes + FS_BLOCK - 1) / FS_BLOCK);
    return usage;
}

// Files of a content, relative, sorted: the copy order is the same each run.
bool listFiles(const fs::path& dir, std::vector<fs::path>& dirs, std::vector<fs::path>& files)
{
    // Directories and files are collected apart because copyContent makes the whole directory tree
    // first and fills it afterwards. Sorting puts a parent before its children. On false the lists
    // may be partly filled.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        const fs::file_status st = it->symlink_status(ec);
        if (ec)
            return false;
        const fs::path rel = it->path().lexically_relative(dir);
        if (fs::is_directory(st))
            dirs.push_back(rel);
        else if (fs::is_regular_file(st))
            files.push_back(rel);
        else
            return false;
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    return !ec;
}

// Compares two files chunk by chunk. With 100000 bytes the rounds read 65536, 34464 and 0 bytes,
// and the empty round decides: both streams must have stopped at their end, not at a read error.
// Two empty files are equal.
bool sameFile(const fs::path& a, const fs::path& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return false;
    std::vector<char> ba(CHUNK), bb(CHUNK);
    for (;;)
    {
        fa.read(ba.data(), CHUNK);
        fb.read(bb.data(), CHUNK);
        const std::streamsize na = fa.gcount(), nb = fb.gcount();
        // The lengths are compared first, so std::equal does not run over stale bytes of the
        // shorter read.
        if (na != nb || !std::equal(ba.begin(), ba.begin() + na, bb.begin()))
            return false;
        if (na == 0)
            return fa.eof() && fb.eof();
    }
}

class Library
{
public:
    s32 init(const char* saveRoot);

    // Guards contentFaults, and root, up and callback where init and finish change them. What the
    // transfer thread shares with its callers is atomic instead.
    std::mutex m;
    bool up = false;
    fs::path root;
    std::atomic<u32> card{Card_Absent};
    std::atomic<bool> mounted{false};
    std::atomic<EventCallback> callback{nullptr};
    // Host settings, read by the transfer thread and the caller's watcher.
    std::atomic<u32> cardCapacity{131072}; // 2 GiB
    // In blocks of the card's size (2 GiB / 131072 = 16 KiB), internal memory holds 256 MiB and
    // the cache 64 MiB. clearFaults repeats these defaults, so change both together.
    std::atomic<u32> nandBlocks{16384}, nandInodes{4096};
    std::atomic<u32> cacheBlocks{4096}, cacheInodes{512};

    std::thread worker;
    // Set before the worker starts and cleared by the worker after result is stored; startWorker
    // answers Sd_Busy while it is on.
    std::atomic<bool> running{false};
    std::atomic<s32> result{0};
    os::WorkLane* lane = os::workLane("cnt");

    // Byte count at which a running transfer loses its card; -1 when none is set.
    std::atomic<s64> removeAfter{-1};
    // Results forced for single contents, by index; the same entry applies to that index in any
    // title.
    std::map<u16, s32> contentFaults;
    std::atomic<u32> titleFault{Title_Ok};
    std::atomic<u32> nandDeleteFails{0};
    std::atomic<u32> chunkDelay{0};
    // Copy speed in bytes per second of console time (0: as fast as the host
    // goes), counted from the start of each transfer.
    std::atomic<u32> pace{0};
    std::atomic<os::Tick> transferStart{0};
    std::atomic<bool> quitting{false};
    std::atomic<s32> backupDeleteFault{0};

    fs::path titleDir(bool sd, u64 title) const
    {
        return root / (sd ? "sd" : "nand") / "title" / hex8(static_cast<u32>(title >> 32)) /
               hex8(static_cast<u32>(title));
    }
    fs::path contentDir(bool sd, u64 title, u16 index) const
    {
        return titleDir(sd, title) / "content" / hex8(index);
    }
    // The manifest lies beside the content directory, not in it, so it is not part of what it
    // lists. Its longer name is refused by parseContentName and does not show up as a content.
    fs::path manifest(bool sd, u64 title, u16 index) const
    {
        return titleDir(sd, title) / "content" / (hex8(index) + ".manifest");
    }
    // Markers exist for internal memory alone. The first character gives the kind: 'r' for a
    // content restored into the cache, 'p' for an installed one set aside by
    // cachePushDeleteContent.
    fs::path marker(u64 title, u16 index) const { return titleDir(false, title) / "cache" / hex8(index); }

    bool present() const { return card.load() != Card_Absent; }
    // A write-protected card counts as good here, since it can still be read; the calls that write
    // to the card test for it themselves.
    s32 cardError() const
    {
        const u32 c = card.load();
        if (c == Card_Absent)
            return Sd_CardGone;
        if (c == Card_Corrupt)
            return Sd_CardCorrupted;
        if (c == Card_Incompatible)
            return Sd_CardIncompatible;
        return Sd_Ok;
    }
    // Directory iteration has no fixed order, so the result is sorted; listNext relies on
    // ascending indices. A missing title or content folder gives an empty list.
    std::vector<u16> indexes(bool sd, u64 title) const
    {
        std::vector<u16> out;
        std::error_code ec;
        const fs::path dir = titleDir(sd, title) / "content";
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        {
            u32 value;
            if (parseContentName(it->path().filename().string(), value) && value <= 0xFFFF &&
                fs::is_directory(it->symlink_status(ec)))
                out.push_back(static_cast<u16>(value));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // 0 stands for no marker, and also for an empty marker file.
    char markerKind(u64 title, u16 index) const
    {
        std::ifstream in(marker(title, index));
        char c = 0;
        return in.get(c) ? c : 0;
    }
    u32 usedBlocks(const fs::path& dir) const
    {
        std::error_code ec;
        if (!fs::exists(dir, ec))
            return 0;
        return measure(dir).blocks;
    }

    s32 copyContent(const fs::path& from, const fs::path& to, bool toCard, Progress* progress,
                    const fs::path* sourceManifest, char* buffer, u32 bufferSize);
    // Bytes the pace allows after `processed`, waiting for the console clock
    // when none are allowed yet; 0 when the library is shutting down.
    u64 pacedAllowance(u64 processed, u64 wanted);
    void fireEvent(s32 inserted)
    {
        // The pointer is loaded once, so a callback cleared by another thread cannot turn null
        // between the test and the call. It runs on the thread that changed the card, which is the
        // worker when a transfer loses it.
        if (EventCallback cb = callback.load())
            cb(inserted);
    }
    // Any change of state drops the mount, but an event is sent only when presence changes: going
    // from inserted to write-protected is silent. mounted is cleared before the event, so the
    // callback already sees an unmounted card.
    void setCard(CardState state)
    {
        const bool was = present();
        card = state;
        mounted = false;
        if (was != present())
            fireEvent(present() ? 1 : 0);
    }
};

Library& lib()
{
    static Library* s_library = new Library;
    return *s_library;
}

s32 Library::init(const char* saveRoot)
{
    std::error_code ec;
    if (!saveRoot || !fs::is_directory(saveRoot, ec))
        return Sd_Failed;
    std::lock_guard<std::mutex> lock(m);
    // A restart on the same root keeps the card state, even a card taken out earlier; another root
    // is looked at afresh, and its "sd" folder decides whether a card is in.
    const bool sameRoot = root == fs::path(saveRoot);
    root = saveRoot;
    up = true;
    if (!sameRoot)
        card = fs::is_directory(root / "sd", ec) ? Card_Inserted : Card_Absent;
    mounted = false;
    return Sd_Ok;
}

// The pace is counted over the whole transfer, not per chunk. At 1000 bytes per second, 0.75 s
// after the start, 750 bytes are allowed; with 500 already copied the answer is 250, or wanted if
// that is less.
u64 Library::pacedAllowance(u64 processed, u64 wanted)
{
    const u64 rate = pace.load();
    if (rate == 0)
        return wanted;
    const os::Tick start = transferStart.load();
    for (;;)
    {
        const os::Tick now = os::getTime();
        // The product is formed in 128 bits because ticks times rate can exceed 64. A clock at or
        // before the start gives 0, as the unsigned difference would otherwise be huge.
        const u64 allowed =
            now <= start ? 0 : static_cast<u64>(static_cast<unsigned __int128>(now - start) * rate / os::TIMER_CLOCK);
        if (allowed > processed)
            return std::min(wanted, allowed - processed);
        // The first tick at which one more byte is allowed. Until then the
        // lane lets fixed-step passes go on, so each pass sees the bytes its
        // time allows, however fast the host copies.
        const os::Tick until =
            start + static_cast<os::Tick>((static_cast<unsigned __int128>(processed + 1) * os::TIMER_CLOCK + rate - 1) /
                                          rate);
        // The tick was rounded up, so at that time the division above yields at least processed +
        // 1; rounded down, the loop could wake up with nothing allowed and wait once more.
        os::workPauseUntil(lane, until);
        // Sleeps in short steps because the console clock may stand still; finish sets quitting to
        // end the wait.
        while (os::getTime() < until && !quitting.load())
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        os::workPauseUntil(lane, -1);
        if (quitting.load())
            return 0;
    }
}

// The manifest of a content, read and parsed: false when it is missing or
// not one the reader accepts.
bool readManifest(const fs::path& file, std::vector<ManifestEntry>& entries)
{
    std::error_code ec;
    // The size is tested before the text is loaded, so an oversized file is not read into memory.
    // A failed size query returns the largest value and is refused by the same test.
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) || fs::file_size(file, ec) > MANIFEST_MAX_TEXT)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? parseManifest(text, entries) == Manifest_Ok : false;
}

// Copies a content into a temporary directory beside `to`, reads it back,
// and only then renames it into place. The source is only read.
s32 Library::copyContent(const fs::path& from, const fs::path& to, bool toCard, Progress* progress,
                         const fs::path* sourceManifest, char* buffer, u32 bufferSize)
{
    // Runs on the worker thread. progress must not be null, and buffer holds bufferSize bytes.
    // sourceManifest is null for a backup, which skips the comparison with promised sums.
    std::vector<fs::path> dirs, files;
    if (!listFiles(from, dirs, files))
        return Sd_ContentCorrupted;
    const Usage usage = measure(from);
    progress->bytesTotal = static_cast<u32>(std::min<u64>(usage.bytes, 0xFFFFFFFFu));
    const fs::path parent = to.parent_path();
    // The name, such as ".tmp-0000000a", is not eight hexadecimal digits, so indexes passes over
    // it. Lying in the same parent lets the finished directory be renamed into place.
    const fs::path tmp = parent / (".tmp-" + to.filename().string());
    std::error_code ec;
    fs::create_directories(parent, ec);
    // Clears what an interrupted copy left. create_directories must then really make the
    // directory: false, also when it still exists, ends the copy.
    fs::remove_all(tmp, ec);
    if (!fs::create_directories(tmp, ec))
        return Sd_Failed;
    // Common way out for failures from here on: removes the temporary where that is possible and
    // hands the code back.
    auto abandon = [&](s32 code) {
        std::error_code ignored;
        // A card taken out keeps what was written: the temporary is named so
        // that no listing sees it, and the next copy of the content clears it.
        if (!toCard || present())
            fs::remove_all(tmp, ignored);
        return code;
    };
    for (const fs::path& d : dirs)
        if (!fs::create_directories(tmp / d, ec) && ec)
            return abandon(Sd_Failed);
    // Counted over all files, because the pace and removeAfter apply to the content as a whole.
    u64 processed = 0;
    for (const fs::path& f : files)
    {
        std::ifstream in(from / f, std::ios::binary);
        std::ofstream out(tmp / f, std::ios::binary | std::ios::trunc);
        if (!in || !out)
            return abandon(toCard && !present() ? Sd_CardGone : Sd_Failed);
        for (;;)
        {
            // The step is at most bufferSize, so the read stays inside the caller's buffer. A step
            // of 0 means that finish is waiting, and it ends the copy like a cancel.
            const u64 step = pacedAllowance(processed, bufferSize);
            if (step == 0 || progress->action.load() == Action_Cancel)
                return abandon(Sd_Cancelled);
            if (!present())
                return abandon(Sd_CardGone);
            in.read(buffer, static_cast<std::streamsize>(step));
            const std::streamsize n = in.gcount();
            if (n <= 0)
                break;
            out.write(buffer, n);
            if (!out)
                return abandon(Sd_Failed);
            processed += static_cast<u64>(n);
            progress->bytesProcessed = static_cast<u32>(std::min<u64>(processed, 0xFFFFFFFFu));
            // Tested after a chunk is written, so the card goes at the first chunk end at or past
            // the limit: a limit of 100000 with 65536-byte chunks acts at 131072. Resetting
            // removeAfter first makes it act once.
            const s64 cut = removeAfter.load();
            if (cut >= 0 && processed >= static_cast<u64>(cut))
            {
                removeAfter = -1;
                setCard(Card_Absent);
            }
            if (const u32 delay = chunkDelay.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        // The loop ends on a read error as well as at the end of the file; bad() tells the two
        // apart.
        if (in.bad())
            return abandon(Sd_Failed);
        // Buffered bytes may reach the host only at close, so the stream is tested again
        // afterwards.
        out.close();
        if (!out)
            return abandon(Sd_Failed);
    }
    // Also catches a card that is out when the content has no files, since the loop above then
    // does not run.
    if (!present())
        return abandon(Sd_CardGone);
    // The copy is read back after all files are closed. When a check fails without a card, the
    // lost card is reported and not a damaged content.
    for (const fs::path& f : files)
        if (!sameFile(from / f, tmp / f))
            return abandon(present() ? Sd_ContentCorrupted : Sd_CardGone);
    // The copy equals the source; its sums must also be those the source's
    // manifest promised, when it has one.
    std::vector<ManifestEntry> sums;
    if (buildManifest(tmp.string(), sums) != Manifest_Ok)
        return abandon(present() ? Sd_Failed : Sd_CardGone);
    if (sourceManifest)
    {
        std::vector<ManifestEntry> promised;
        // The vectors are compared entry by entry, so an extra, missing or reordered entry counts
        // as corruption too.
        if (!readManifest(*sourceManifest, promised) || promised != sums)
            return abandon(present() ? Sd_ContentCorrupted : Sd_CardGone);
    }
    // Put the verified copy in place; an older copy goes only after that.
    switch (installStaged(
        tmp.string(), to.string(), sums, [](void* self) { return static_cast<Library*>(self)->present(); }, this))
    {
    case Install_Done:
        return Sd_Ok;
    case Install_Stopped:
        return abandon(Sd_CardGone);
    default:
        return abandon(present() ? Sd_Failed : Sd_CardGone);
    }
}

// True for a content that stands in internal memory without a marker; cached and set-aside
// contents do not count.
bool nandInstalled(const Library& l, u64 title, u16 index)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(l.contentDir(false, title, index), ec)) &&
           l.markerKind(title, index) == 0;
}

// Starts work on the one transfer thread. The thread keeps the progress pointer, so the record
// must live until done is 1. action is not reset here and keeps what the caller put there.
template <typename Work>
s32 startWorker(Progress* progress, Work work)
{
    Library& l = lib();
    if (!progress)
        return Sd_Failed;
    if (l.running.load())
        return Sd_Busy;
    // A finished thread stays joinable, and assigning over a joinable std::thread ends the
    // program, so it is joined first.
    if (l.worker.joinable())
        l.worker.join();
    progress->bytesProcessed = 0;
    progress->bytesTotal = 0;
    progress->done = 0;
    l.transferStart = os::getTime();
    l.running = true;
    os::workQueued(l.lane);
    l.worker = std::thread([progress, work]() {
        Library& lb = lib();
        // The order matters: by the time done is 1, the result is stored and running is off, so a
        // caller that sees it can start the next transfer at once. progress is not touched after
        // that.
        lb.result = work();
        lb.running = false;
        progress->done = 1;
        os::workDone(lb.lane);
    });
    return Sd_Ok;
}

} // namespace

s32 init(const char* saveRoot) { return lib().init(saveRoot); }

void finish()
{
    // An unpaced transfer runs to its end here, while a paced one that is waiting is cancelled.
    // The join comes before the state is taken down, as the worker still uses it. root and card
    // stay for an init on the same root.
    Library& l = lib();
    if (l.worker.joinable())
    {
        // A paced transfer may wait for a console clock that no longer runs.
        l.quitting = true;
        l.worker.join();
        l.quitting = false;
    }
    std::lock_guard<std::mutex> lock(l.m);
    l.up = false;
    l.callback = nullptr;
}

void forgetRoot()
{
    finish();
    // With an empty root, the next init takes any folder as new and works out the card state from
    // it.
    lib().root.clear();
}

bool isUp() { return lib().up; }

void setEventCallback(EventCallback callback) { lib().callback = callback; }

bool isInserted() { return lib().up && lib().present(); }

// Answers 0 without a card, -1 while the card is not mounted, and otherwise 1 or 0.
s32 isWriteProtected()
{
    Library& l = lib();
    if (!l.up || !l.present())
        return 0;
    if (!l.mounted.load())
        return -1;
    return l.card.load() == Card_WriteProtected ? 1 : 0;
}

s32 mount()
{
    Library& l = lib();
    if (!l.up || !l.present())
        return Sd_CardGone;
    l.mounted = true;
    return Sd_Ok;
}

s32 cardAvailableBlocks()
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    if (const s32 error = l.cardError())
        return error;
    // Counts everything in the "sd" folder, over all titles and with the manifests. A card filled
    // beyond a lowered capacity answers 0 and does not wrap.
    const u32 used = l.usedBlocks(l.root / "sd");
    const u32 capacity = l.cardCapacity.load();
    return used >= capacity ? 0 : static_cast<s32>(capacity - used);
}

s32 listFirst(u64 titleId, ListCursor& cursor, u16& index)
{
    cursor.titleId = titleId;
    // Below every index, so that content 0 is found too.
    cursor.last = -1;
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    if (const s32 error = l.cardError())
        return error;
    if (l.indexes(true, titleId).empty())
        return Sd_NoTitle;
    return listNext(cursor, index);
}

// Reads the directory anew on each call and takes the first index above cursor.last: with contents
// 0, 2 and 5 and last at 2 it gives 5. No iterator is held, so contents may come and go between
// calls. The answer is 1 at the end of the list.
s32 listNext(ListCursor& cursor, u16& index)
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    if (const s32 error = l.cardError())
        return error;
    for (const u16 i : l.indexes(true, cursor.titleId))
    {
        if (static_cast<s32>(i) <= cursor.last)
            continue;
        // The cursor moves on before the faults are looked at, so an Sd_Outdated answer still
        // names its content and the next call goes past it.
        cursor.last = i;
        index = i;
        if (l.titleFault.load() == Title_Outdated)
            return Sd_Outdated;
        std::lock_guard<std::mutex> lock(l.m);
        const auto fault = l.contentFaults.find(i);
        return fault != l.contentFaults.end() && fault->second == Sd_Outdated ? Sd_Outdated : Sd_Ok;
    }
    return 1;
}

s32 restoreGetBlocks(u64 titleId, u16 index, bool toCache, u32& inodes, u32& blocks)
{
    (void)toCache;
    // Zeroed first, so the caller does not see old numbers after an error. The tests then go from
    // card to title to content, and the first that fails gives the answer.
    inodes = blocks = 0;
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    if (const s32 error = l.cardError())
        return error;
    // A title fault shows only when the card holds contents of the title; otherwise the call goes
    // on and answers Sd_NoTitle below, unless a content fault comes first.
    if (!l.indexes(true, titleId).empty())
    {
        if (l.titleFault.load() == Title_Outdated)
            return Sd_Outdated;
        if (l.titleFault.load() == Title_Damaged)
            return Sd_CardCorrupted;
    }
    {
        std::lock_guard<std::mutex> lock(l.m);
        const auto fault = l.contentFaults.find(index);
        if (fault != l.contentFaults.end())
            return fault->second;
    }
    if (l.indexes(true, titleId).empty())
        return Sd_NoTitle;
    std::error_code ec;
    const fs::path dir = l.contentDir(true, titleId, index);
    if (!fs::exists(fs::symlink_status(dir, ec)))
        return Sd_NoBackup;
    const Usage usage = measure(dir);
    std::vector<ManifestEntry> entries;
    // A content without a readable manifest counts as corrupted, the same as one whose files do
    // not match it.
    if (!usage.ok || !readManifest(l.manifest(true, titleId, index), entries) ||
        checkManifest(dir.string(), entries, false) != Manifest_Ok)
        return Sd_ContentCorrupted;
    inodes = usage.inodes + 1;
    blocks = usage.blocks;
    return Sd_Ok;
}

s32 backupBlocks(u64 titleId, u16 index)
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    if (const s32 error = l.cardError())
        return error;
    if (!nandInstalled(l, titleId, index))
        return Sd_Failed;
    const Usage usage = measure(l.contentDir(false, titleId, index));
    return usage.ok ? static_cast<s32>(usage.blocks) : Sd_Failed;
}

// Adds one block to the given count. The bound keeps the sum within s32: the largest count
// accepted is 0x7FFFFFFD, which answers 0x7FFFFFFE.
s32 backupBlocksFromCnt(u32 fsBlocks) { return fsBlocks >= 0x7FFFFFFEu ? Sd_Failed : static_cast<s32>(fsBlocks + 1); }

// Each output pointer may be null. Everything under the title folder is counted, cached contents
// and markers included; a missing folder counts as empty.
s32 userAvailableArea(u32* usedBlocks, u32* usedInodes, u32* freeBlocks, u32* freeInodes)
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    std::error_code ec;
    const fs::path nand = l.root / "nand" / "title";
    Usage used;
    if (fs::exists(nand, ec))
        used = measure(nand);
    if (usedBlocks)
        *usedBlocks = used.blocks;
    if (usedInodes)
        *usedInodes = used.inodes;
    const u32 blocks = l.nandBlocks.load(), inodes = l.nandInodes.load();
    if (freeBlocks)
        *freeBlocks = used.blocks >= blocks ? 0 : blocks - used.blocks;
    if (freeInodes)
        *freeInodes = used.inodes >= inodes ? 0 : inodes - used.inodes;
    return Sd_Ok;
}

// Answers Sd_Ok even when the space is short; the bits in answer tell what is. With 10000 blocks
// free and a cache of 4096, a request for 5000 sets 0x10 alone; with 1000 free it sets 0x04 and
// 0x10, since the cache cannot exceed the free space.
s32 nandCheck(u32 blocks, u32 inodes, u32& answer)
{
    answer = 0;
    u32 freeBlocks = 0, freeInodes = 0;
    if (const s32 error = userAvailableArea(nullptr, nullptr, &freeBlocks, &freeInodes))
        return error;
    const Library& l = lib();
    if (blocks > freeBlocks)
        answer |= 0x04;
    if (inodes > freeInodes)
        answer |= 0x08;
    if (blocks > std::min(freeBlocks, l.cacheBlocks.load()))
        answer |= 0x10;
    if (inodes > std::min(freeInodes, l.cacheInodes.load()))
        answer |= 0x20;
    return Sd_Ok;
}

s32 startBackup(u64 titleId, u16 index, void* buffer, u32 bufferSize, Progress* progress)
{
    Library& l = lib();
    if (!l.up || !buffer || bufferSize < FS_BLOCK)
        return Sd_Failed;
    if (const s32 error = l.cardError())
        return error;
    if (l.card.load() == Card_WriteProtected)
        return Sd_WriteProtected;
    const s32 need = backupBlocks(titleId, index);
    if (need < 0)
        return need;
    // An older backup of the same content counts as used space, because it stays on the card until
    // the new copy is verified.
    if (need > cardAvailableBlocks())
        return Sd_CardFull;
    const fs::path from = l.contentDir(false, titleId, index);
    const fs::path to = l.contentDir(true, titleId, index);
    char* chunk = static_cast<char*>(buffer);
    // The paths are captured by value, as the worker outlives this call. buffer is captured as a
    // pointer and has to stay valid until the transfer is done.
    return startWorker(progress, [from, to, progress, chunk, bufferSize]() {
        return lib().copyContent(from, to, true, progress, nullptr, chunk, bufferSize);
    });
}

s32 startRestore(u64 titleId, u16 index, bool toCache, void* buffer, u32 bufferSize, Progress* progress)
{
    Library& l = lib();
    if (!buffer || bufferSize < FS_BLOCK)
        return Sd_Failed;
    u32 inodes = 0, blocks = 0;
    if (const s32 error = restoreGetBlocks(titleId, index, toCache, inodes, blocks))
        return error;
    const fs::path from = l.contentDir(true, titleId, index);
    const fs::path to = l.contentDir(false, titleId, index);
    const fs::path mark = l.marker(titleId, index);
    const fs::path manifest = l.manifest(true, titleId, index);
    if (toCache)
        s_cacheTitle = titleId;
    char* chunk = static_cast<char*>(buffer);
    return startWorker(progress, [from, to, mark, manifest, toCache, progress, chunk, bufferSize]() {
        // The marker is touched only after a successful copy, so a failed restore leaves it as it
        // was. A restore outside the cache removes it, which turns a cached content into an
        // installed one.
        const s32 result = lib().copyContent(from, to, false, progress, &manifest, chunk, bufferSize);
        if (result != Sd_Ok)
            return result;
        std::error_code ec;
        if (toCache)
        {
            fs::create_directories(mark.parent_path(), ec);
            std::ofstream(mark) << 'r';
        }
        else
            fs::remove(mark, ec);
        return static_cast<s32>(Sd_Ok);
    });
}

// Blocks until the worker has ended. Without a new transfer it answers the last result again, or 0
// when there has been none.
s32 finishTransfer()
{
    Library& l = lib();
    if (l.worker.joinable())
        l.worker.join();
    return l.result.load();
}

s32 deleteBackup(u64 titleId, u16 index)
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    if (const s32 error = l.cardError())
        return error;
    if (l.card.load() == Card_WriteProtected)
        return Sd_WriteProtected;
    // exchange takes the fault and clears it in one step, so it hits a single delete. The checks
    // above do not use it up.
    if (const s32 fault = l.backupDeleteFault.exchange(0))
        return fault;
    std::error_code ec;
    const fs::path dir = l.contentDir(true, titleId, index);
    if (!fs::exists(fs::symlink_status(dir, ec)))
        return Sd_NoBackup;
    // The content goes before its manifest: if its removal fails, the manifest is still there.
    fs::remove_all(dir, ec);
    if (ec)
        return Sd_Failed;
    fs::remove(l.manifest(true, titleId, index), ec);
    return Sd_Ok;
}

namespace
{

s32 removeNandContent(Library& l, u64 titleId, u16 index)
{
    u32 fails = l.nandDeleteFails.load();
    // Takes one injected failure off the counter without going below 0, even when two threads do
    // so at once. On success, fails keeps the value from before the decrement, so above 0 means
    // that this call is to fail.
    while (fails > 0 && !l.nandDeleteFails.compare_exchange_weak(fails, fails - 1))
    {
    }
    if (fails > 0)
        return Sd_DeleteFailed;
    std::error_code ec;
    // Removing a missing content is no error. The marker goes last, so a cached content whose
    // removal failed stays marked and cacheClear can try again.
    fs::remove_all(l.contentDir(false, titleId, index), ec);
    if (ec)
        return Sd_DeleteFailed;
    fs::remove(l.manifest(false, titleId, index), ec);
    fs::remove(l.marker(titleId, index), ec);
    return Sd_Ok;
}

// Calls pick with the index and kind of each marker of a title and returns the sum of its answers,
// 0 when there is no cache folder.
template <typename Pick>
s32 forMarked(u64 titleId, Pick pick)
{
    Library& l = lib();
    std::error_code ec;
    s32 seen = 0;
    for (fs::directory_iterator it(l.titleDir(false, titleId) / "cache", ec), end; !ec && it != end;
         it.increment(ec))
    {
        u32 index;
        if (parseContentName(it->path().filename().string(), index) && index <= 0xFFFF)
            seen += pick(static_cast<u16>(index), l.markerKind(titleId, static_cast<u16>(index)));
    }
    return seen;
}

} // namespace

s32 cacheClear()
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    const u64 title = s_cacheTitle.load();
    // Only contents marked 'r' are deleted; those marked 'p' are installed contents that cachePop
    // brings back.
    forMarked(title, [&](u16 index, char kind) {
        if (kind == 'r')
            removeNandContent(l, title, index);
        return 1;
    });
    return Sd_Ok;
}

bool cacheInUse()
{
    if (!lib().up)
        return false;
    return forMarked(s_cacheTitle, [](u16, char kind) { return kind == 'r' ? 1 : 0; }) > 0;
}

// Undoes cachePushDeleteContent for the current cache title: without its 'p' marker a content
// counts as installed again.
s32 cachePop()
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    const u64 title = s_cacheTitle.load();
    forMarked(title, [&](u16 index, char kind) {
        std::error_code ec;
        if (kind == 'p')
            fs::remove(l.marker(title, index), ec);
        return 1;
    });
    return Sd_Ok;
}

// Deletes nothing: the files stay and the marker alone takes the content out of the installed
// ones. Answers 1 when it was marked and 0 when it is missing or already has a marker.
s32 cachePushDeleteContent(u64 titleId, u16 index)
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    s_cacheTitle = titleId;
    if (!nandInstalled(l, titleId, index))
        return 0;
    std::error_code ec;
    fs::create_directories(l.marker(titleId, index).parent_path(), ec);
    std::ofstream(l.marker(titleId, index)) << 'p';
    return 1;
}

s32 getContentInfos(u64 titleId, ContentInfo* infos, u32& count)
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    s_cacheTitle = titleId;
    const std::vector<u16> present = l.indexes(false, titleId);
    // Without an array the call just reports how many entries are needed. With one, count is its
    // capacity on entry and the number written on return.
    if (!infos)
    {
        count = static_cast<u32>(present.size());
        return Sd_Ok;
    }
    u32 written = 0;
    for (const u16 index : present)
    {
        if (written >= count)
            break;
        const Usage usage = measure(l.contentDir(false, titleId, index));
        ContentInfo& info = infos[written++];
        info.index = index;
        info.type = 0;
        info.size = usage.bytes;
        // 3 for an installed content, 1 for a marked one, and 0 when measure found it unusable.
        info.flags = !usage.ok ? 0u : l.markerKind(titleId, index) == 0 ? 3u : 1u;
    }
    count = written;
    return Sd_Ok;
}

s32 deleteContents(u64 titleId, const u16* indexes, u32 count)
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    // Stops at the first failure; the contents before it stay deleted.
    for (u32 i = 0; i < count; ++i)
        if (const s32 error = removeNandContent(l, titleId, indexes[i]))
            return error;
    return Sd_Ok;
}

s32 deleteTitle(u64 titleId)
{
    Library& l = lib();
    if (!l.up)
        return Sd_Failed;
    std::error_code ec;
    // Removes the title's whole folder in internal memory, with manifests and markers; a title
    // that does not exist is no error.
    fs::remove_all(l.titleDir(false, titleId), ec);
    return ec ? Sd_DeleteFailed : Sd_Ok;
}

void setCard(CardState state)
{
    Library& l = lib();
    // Taking the card out leaves its folder alone, so putting it back shows the same contents.
    if (state == Card_Absent)
    {
        l.setCard(state);
        return;
    }
    // The card's files are the save root's "sd" folder; the library keeps
    // the state alone until it is up.
    if (l.up)
    {
        std::error_code ec;
        // Made before the state changes, so an event callback already finds the card's folder.
        fs::create_directories(l.root / "sd", ec);
    }
    l.setCard(state);
}

CardState cardState() { return static_cast<CardState>(lib().card.load()); }
void setCardCapacity(u32 fsBlocks) { lib().cardCapacity = fsBlocks; }

void setNandQuota(u32 fsBlocks, u32 inodes)
{
    lib().nandBlocks = fsBlocks;
    lib().nandInodes = inodes;
}

void setCacheQuota(u32 fsBlocks, u32 inodes)
{
    lib().cacheBlocks = fsBlocks;
    lib().cacheInodes = inodes;
}

// Writes the manifest from the files as they are now. Restoring needs one, so a content placed in
// the "sd" folder by hand has to be sealed first, and again after its files change.
s32 sealContent(u64 titleId, u16 index, bool onCard)
{
    Library& l = lib();
    std::vector<ManifestEntry> entries;
    if (!l.up || buildManifest(l.contentDir(onCard, titleId, index).string(), entries) != Manifest_Ok)
        return Sd_Failed;
    std::ofstream out(l.manifest(onCard, titleId, index), std::ios::binary | std::ios::trunc);
    out << formatManifest(entries);
    out.close();
    return out ? Sd_Ok : Sd_Failed;
}

// Stays set until a transfer copies that many bytes or clearFaults is called.
void removeCardDuringTransfer(u32 afterBytes) { lib().removeAfter = afterBytes; }

void setContentFault(u16 index, s32 result)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    // A result of 0 removes the entry, because restoreGetBlocks returns whatever it finds there
    // without going on.
    if (result == 0)
        l.contentFaults.erase(index);
    else
        l.contentFaults[index] = result;
}

void setTitleFault(TitleFault fault) { lib().titleFault = fault; }
TitleFault titleFault() { return static_cast<TitleFault>(lib().titleFault.load()); }

void failNandDeletes(u32 count) { lib().nandDeleteFails = count; }
void failNextBackupDelete(s32 result) { lib().backupDeleteFault = result; }
void setChunkDelay(u32 milliseconds) { lib().chunkDelay = milliseconds; }

// Read again for each chunk, so a change acts on a running transfer, and then on all the time
// since its start.
void setPace(u32 bytesPerSecond) { lib().pace = bytesPerSecond; }

// Also puts the card, memory and cache sizes back to their defaults. The pace and the card state
// are left as they are.
void clearFaults()
{
    Library& l = lib();
    l.removeAfter = -1;
    l.nandDeleteFails = 0;
    l.chunkDelay = 0;
    l.backupDeleteFault = 0;
    l.titleFault = Title_Ok;
    std::lock_guard<std::mutex> lock(l.m);
    l.contentFaults.clear();
    l.cardCapacity = 131072;
    l.nandBlocks = 16384;
    l.nandInodes = 4096;
    l.cacheBlocks = 4096;
    l.cacheInodes = 512;
}

} // namespace cnt::sd
