// The command FIFO and its GPU worker, display lists and the write-gather pipe.
//
// The FIFO is a ring in caller memory. Positions are counted in bytes since
// the FIFO was attached (64 bits, never wrapping); a position's place in the
// ring is its value modulo the size. A command is a 4-byte header (kind in the
// top byte, payload bytes below) and a payload padded to 4 bytes; it never
// straddles the end of the ring: a wrap marker sends the reader to the start.
// The CPU waits for room when the worker is a whole ring behind.

#include "platform/gx/GxInternal.h"
#include "platform/os/os.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace gx
{

namespace
{
enum FifoCommand : u32
{
    FifoCmd_Wrap = 1,
    FifoCmd_DispCopy,
    FifoCmd_TexCopy,
    FifoCmd_DrawSync,
    FifoCmd_DrawDone,
};

// The set-up travels by value through the ring, so the caller's state may change once the command
// is written. Only the pointer is kept for dest: that memory must stay valid until the worker has
// run the copy.
struct DispCopyCommand
{
    DispCopySetup setup;
    u8* dest;
    u32 clear;
};
struct TexCopyCommand
{
    TexCopySetup setup;
    u8* dest;
    u32 clear;
};
// Every payload must fit this, as it sizes the stack buffers that fifoWorker and fifoWrite copy
// into. A new command with a larger struct belongs in the assertion below.
constexpr u32 kFifoMaxPayload = 256;
static_assert(sizeof(DispCopyCommand) <= kFifoMaxPayload && sizeof(TexCopyCommand) <= kFifoMaxPayload);
// Retraces a headless video interface may deliver for one hold.
constexpr u32 kFifoHeldRetraces = 4;

// lock guards the plain fields; the atomics can also be read without it. One condition variable
// serves the worker and every kind of waiter, so changes are announced with notify_all and each
// waiter tests its own condition again.
struct Fifo
{
    std::mutex lock;
    std::condition_variable changed;
    u8* base = nullptr;
    u32 size = 0;
    // write - read is the number of bytes still queued: 0 means idle, and fifoWrite never lets it
    // exceed size.
    u64 write = 0;
    std::atomic<u64> read{0};
    std::atomic<bool> attached{false};
    bool stop = false;
    bool hung = false;
    bool breakArmed = false;
    u64 breakPos = 0;
    // Set once the callback has been called for the present arming, so that it is called once and
    // not on every turn of the worker's loop.
    bool breakRaised = false;
    u32 heldRetraces = 0;
    std::atomic<bool> held{false};
    u64 doneIssued = 0;
    u64 doneReached = 0;
    std::thread worker;
    std::atomic<BreakPointCallback> callback{nullptr};
    std::atomic<HeldHandler> heldHandler{nullptr};
    std::atomic<u16> drawSync{0};

    // A std::thread destroyed while still joinable ends the program, so the worker is stopped and
    // joined first.
    ~Fifo() { shutdownFifo(); }
};

Fifo& fifo()
{
    static Fifo f;
    return f;
}

// Caller memory written front to back: the display list being recorded, and
// the write-gather pipe while it is redirected. A write that does not fit is
// dropped whole, and so is everything after it.
struct MemoryWriter
{
    u8* memory = nullptr;
    u32 size = 0;
    u32 used = 0;
    bool active = false;
    bool overflow = false;
    bool write(const void* bytes, u32 n)
    {
        // used never exceeds size, so the subtraction cannot wrap, where used + n could. With size
        // 8 and used 6, a write of 4 fails, and a later write of 2 is dropped too although it
        // would fit.
        if (overflow || n > size - used)
        {
            overflow = true;
            return false;
        }
        std::memcpy(memory + used, bytes, n);
        used += n;
        return true;
    }
};
MemoryWriter g_list;
MemoryWriter g_pipe;

// Runs one command's payload; on the worker, or on the caller without a FIFO.
void fifoExecute(u32 kind, const u8* payload)
{
    switch (kind)
    {
    case FifoCmd_DispCopy:
    {
        DispCopyCommand c;
        // The payload is a plain byte array with no promise of the struct's alignment, so it is
        // copied out rather than cast.
        std::memcpy(&c, payload, sizeof(c));
        runDispCopy(c.setup, c.dest, c.clear != 0);
        break;
    }
    case FifoCmd_TexCopy:
    {
        TexCopyCommand c;
        std::memcpy(&c, payload, sizeof(c));
        runTexCopy(c.setup, c.dest, c.clear != 0);
        break;
    }
    case FifoCmd_DrawSync:
    {
        u16 token;
        std::memcpy(&token, payload, sizeof(token));
        fifo().drawSync.store(token);
        break;
    }
    // A draw-done marker has no work of its own and ends here; fifoWorker counts it afterwards.
    // Wrap markers are handled by the worker before this call.
    default:
        break;
    }
}

// Holds the lock except while a command, the break callback or the held handler runs. The read
// position moves only after a command has run, so read == write means finished, not merely
// fetched.
void fifoWorker()
{
    Fifo& f = fifo();
    u8 payload[kFifoMaxPayload];
    std::unique_lock<std::mutex> guard(f.lock);
    while (!f.stop)
    {
        const u64 read = f.read.load();
        if (f.hung)
        {
            f.changed.wait(guard);
            continue;
        }
        // Tested before the next header is read, so the command at the break position does not
        // run. The test is for equality: a position inside a command is stepped over.
        if (f.breakArmed && read == f.breakPos)
        {
            if (!f.breakRaised)
            {
                // Set before the lock is released: the callback may arm or disarm a break point
                // itself, and setting this afterwards would overwrite its change.
                f.breakRaised = true;
                f.held = true;
                f.changed.notify_all();
                const BreakPointCallback callback = f.callback.load();
                // The break point calls take this same lock, which is not recursive, so a callback
                // made while holding it would deadlock.
                guard.unlock();
                if (callback != nullptr)
                {
                    os::InterruptsOff off;
                    callback();
                }
                guard.lock();
                // Anything may have changed while the lock was released, so stop, hung and the
                // break point are all looked at again.
                continue;
            }
            const HeldHandler handler = f.heldHandler.load();
            // The handler is called for counts 0 to 3, four times per arming, and then the worker
            // sleeps until it is notified. Arming or disarming starts the count again.
            if (handler != nullptr && f.heldRetraces < kFifoHeldRetraces)
            {
                ++f.heldRetraces;
                guard.unlock();
                handler();
                guard.lock();
                continue;
            }
            f.changed.wait(guard);
            continue;
        }
        f.held = false;
        if (read == f.write)
        {
            f.changed.wait(guard);
            continue;
        }
        const u32 offset = static_cast<u32>(read % f.size);
        u32 header;
        std::memcpy(&header, f.base + offset, 4);
        const u32 kind = header >> 24;
        const u32 bytes = header & 0xFFFFFF;
        if (kind == FifoCmd_Wrap)
        {
            // Skips to the next multiple of the size. With a size of 1024 and read at 3048 the
            // offset is 1000, so 24 is added and read becomes 3072, the start of the ring.
            f.read = read + (f.size - offset);
            f.changed.notify_all();
            continue;
        }
        std::memcpy(payload, f.base + offset + 4, bytes);
        // Copies can take long; without the lock, callers can go on writing commands and asking
        // for positions meanwhile.
        guard.unlock();
        fifoExecute(kind, payload);
        guard.lock();
        if (kind == FifoCmd_DrawDone)
            ++f.doneReached;
        // Must advance by the same total that fifoWrite reserved: a 2-byte payload takes 4 + 4 = 8
        // bytes. Moving it only now keeps the command's bytes from being overwritten while it
        // runs.
        f.read = read + 4 + ((bytes + 3) & ~3u);
        f.changed.notify_all();
    }
}

// Writes one command (or runs it at once without a FIFO). Every command
// comes after the draws before it: copies read the EFB and may write texels
// they sample, syncs report that all drawing so far is done.
void fifoWrite(u32 kind, const void* payload, u32 bytes)
{
    drawRecorded(context());
    Fifo& f = fifo();
    if (!f.attached.load())
    {
        // The draws were made just above, so nothing is left to wait for. This also returns before
        // the copy below, as this command's payload is null.
        if (kind == FifoCmd_DrawDone)
            return;
        u8 local[kFifoMaxPayload];
        std::memcpy(local, payload, bytes);
        fifoExecute(kind, local);
        return;
    }
    const u32 total = 4 + ((bytes + 3) & ~3u);
    std::unique_lock<std::mutex> guard(f.lock);
    const u32 offset = static_cast<u32>(f.write % f.size);
    // With a size of 1024, an offset of 1016 and a total of 12, the 8 bytes left are too few and
    // become padding. A command that fits exactly needs none, and the next one starts at offset 0.
    const u32 wrap = f.size - offset < total ? f.size - offset : 0;
    // Room for the wrap padding and the command, a whole ring ahead at most.
    while (!f.stop && f.write + wrap + total - f.read.load() > f.size)
        f.changed.wait(guard);
    // The FIFO is being shut down and no reader will make room, so the command is dropped.
    if (f.stop)
        return;
    if (wrap != 0)
    {
        // The marker carries no length, as the reader works out the skip from its own offset. It
        // always has room: the size is a multiple of 32 and commands are multiples of 4, so at
        // least 4 bytes remain.
        const u32 marker = FifoCmd_Wrap << 24;
        std::memcpy(f.base + offset, &marker, 4);
        f.write += wrap;
    }
    const u32 at = static_cast<u32>(f.write % f.size);
    const u32 header = (kind << 24) | bytes;
    std::memcpy(f.base + at, &header, 4);
    if (bytes != 0)
        std::memcpy(f.base + at + 4, payload, bytes);
    // Moved on under the same lock as the bytes were written, so the worker never sees part of a
    // command.
    f.write += total;
    if (kind == FifoCmd_DrawDone)
        ++f.doneIssued;
    f.changed.notify_all();
}

// Reader of a display list; every read is checked against the bytes left.
struct ListReader
{
    const u8* at;
    u32 left;
    bool failed = false;
    bool take(void* out, u32 n)
    {
        if (failed || n > left)
        {
            failed = true;
            return false;
        }
        std::memcpy(out, at, n);
        at += n;
        left -= n;
        return true;
    }
};

// Replays one vertex of a display list as the descriptors current now say.
bool listReplayVertex(ListReader& in)
{
    const State& st = context().state;
    for (u32 a = 0; a < Attribute_Count; ++a)
    {
        const AttributeState& attr = st.attributes[a];
        if (attr.input == Input_None)
            continue;
        if (attr.input == Input_Index8)
        {
            u8 i;
            if (!in.take(&i, 1))
                return false;
            vertexIndex8(i);
            continue;
        }
        if (attr.input == Input_Index16)
        {
            u16 i;
            if (!in.take(&i, 2))
                return false;
            vertexIndex16(i);
            continue;
        }
        if (a == Attribute_MatrixIndex)
        {
            u8 id;
            if (!in.take(&id, 1))
                return false;
            vertexMatrixIndex(id);
        }
        else if (a == Attribute_Color0)
        {
            u32 c;
            if (!in.take(&c, 4))
                return false;
            vertexColor(c);
        }
        else
        {
            const bool position = a == Attribute_Position;
            const u32 n = position ? (attr.components == 2 ? 2u : 3u) : 2u;
            // The same call for either component type, with the values as sent.
            auto replay = [&](auto* v) {
                // The element type sets the size read: three s16 position components take 6 bytes,
                // a pair of f32 texture coordinates 8.
                if (!in.take(v, n * sizeof(v[0])))
                    return false;
                if (!position)
                    vertexTexCoord(v[0], v[1]);
                else if (n == 2)
                    vertexPosition(v[0], v[1]);
                else
                    vertexPosition(v[0], v[1], v[2]);
                return true;
            };
            s16 shorts[3] = {};
            f32 floats[3] = {};
            if (!(attr.type == Component_S16 ? replay(shorts) : replay(floats)))
                return false;
        }
    }
    return true;
}

// The top five bits mark a draw and the low three hold the primitive; callDisplayList splits them
// with 0xF8 and 7.
constexpr u8 kListBegin = 0x80;
} // namespace

// ---------------------------------------------------------------- FIFO
bool initFifo(void* memory, u32 size)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    // A refused call returns before the shutdown below, so a FIFO already attached keeps running.
    if (memory == nullptr || size < FIFO_MIN_SIZE || size % 32 != 0 || address % 32 != 0)
    {
        reportMisuse(Misuse_Stream, "FIFO memory");
        return false;
    }
    // The old worker must be joined before the fields are reset, or it could still store its read
    // position over the new zero.
    shutdownFifo();
    Fifo& f = fifo();
    {
        std::lock_guard<std::mutex> guard(f.lock);
        f.base = static_cast<u8*>(memory);
        f.size = size;
        f.write = 0;
        f.read = 0;
        f.stop = false;
        f.hung = false;
        f.breakArmed = false;
        f.breakRaised = false;
        f.held = false;
        f.doneIssued = f.doneReached = 0;
    }
    f.worker = std::thread(fifoWorker);
    // Until this is set, fifoWrite runs commands at once on the caller. The callback, held handler
    // and last draw sync token carry over from an earlier FIFO.
    f.attached = true;
    return true;
}

// Drops the commands not yet run; one already running finishes first, as the worker tests stop
// only between commands. Does nothing harmful without a worker. Must not be called from the break
// callback or held handler, which run on the worker: a thread cannot join itself.
void shutdownFifo()
{
    Fifo& f = fifo();
    {
        std::lock_guard<std::mutex> guard(f.lock);
        f.stop = true;
        f.changed.notify_all();
    }
    // Joined without the lock, which the worker needs in order to see stop and leave its loop.
    if (f.worker.joinable())
        f.worker.join();
    std::lock_guard<std::mutex> guard(f.lock);
    f.attached = false;
    f.base = nullptr;
    f.size = 0;
    f.held = false;
}

bool hasFifo() { return fifo().attached.load(); }

// Gives places in the ring, not positions, so an empty ring and a completely full one both give
// two equal pointers. Both are null without a FIFO.
void getFifoPtrs(void** readPtr, void** writePtr)
{
    Fifo& f = fifo();
    std::lock_guard<std::mutex> guard(f.lock);
    void* r = f.base != nullptr ? f.base + f.read.load() % f.size : nullptr;
    void* w = f.base != nullptr ? f.base + f.write % f.size : nullptr;
    if (readPtr != nullptr)
        *readPtr = r;
    if (writePtr != nullptr)
        *writePtr = w;
}

// Only wakes the waiters: fifoWrite has already made each command visible to the worker.
void flush()
{
    Fifo& f = fifo();
    std::lock_guard<std::mutex> guard(f.lock);
    f.changed.notify_all();
}

void fifoWaitIdle()
{
    // On the worker this would wait for the command or callback it is itself running, which could
    // never finish.
    if (std::this_thread::get_id() == fifo().worker.get_id())
        return;
    drawRecorded(context());
    fifoWaitWorker();
}

void fifoWaitWorker()
{
    Fifo& f = fifo();
    if (!f.attached.load() || std::this_thread::get_id() == f.worker.get_id())
        return;
    std::unique_lock<std::mutex> guard(f.lock);
    // Waits for the queue to empty, including commands other threads add meanwhile; a hung worker
    // or a held break point keeps the caller here until released or shut down.
    while (!f.stop && f.read.load() != f.write)
        f.changed.wait(guard);
}

BreakPointCallback setBreakPointCallback(BreakPointCallback callback) { return fifo().callback.exchange(callback); }

void enableBreakPoint(const void* writePtr)
{
    Fifo& f = fifo();
    std::lock_guard<std::mutex> guard(f.lock);
    const u8* p = static_cast<const u8*>(writePtr);
    if (f.base == nullptr || p < f.base || p >= f.base + f.size)
    {
        reportMisuse(Misuse_Stream, "break point outside the FIFO");
        return;
    }
    // The first position at or after the reader that lies at that place.
    const u64 read = f.read.load();
    const u64 offset = static_cast<u64>(p - f.base);
    // With a size of 1024, read at 3048 (place 1000) and a pointer at offset 8, this adds (8 +
    // 1024 - 1000) % 1024 = 32 and gives 3080, whose place is 8. A pointer at the reader's own
    // place adds 0 and holds it before its next command.
    f.breakPos = read + (offset + f.size - read % f.size) % f.size;
    f.breakArmed = true;
    f.breakRaised = false;
    f.heldRetraces = 0;
    f.changed.notify_all();
}

void disableBreakPoint()
{
    Fifo& f = fifo();
    std::lock_guard<std::mutex> guard(f.lock);
    f.breakArmed = false;
    f.breakRaised = false;
    f.heldRetraces = 0;
    // Cleared here as well as in the worker, so that isHeldAtBreakPoint answers false as soon as
    // this returns.
    f.held = false;
    f.changed.notify_all();
}

bool isHeldAtBreakPoint() { return fifo().held.load(); }

void setHeldHandler(HeldHandler handler) { fifo().heldHandler = handler; }

// The token goes through the ring, so readDrawSync gives it only once the worker has run the
// commands before it.
void setDrawSync(u16 token) { fifoWrite(FifoCmd_DrawSync, &token, sizeof(token)); }

u16 readDrawSync() { return fifo().drawSync.load(); }

void setDrawDone() { fifoWrite(FifoCmd_DrawDone, nullptr, 0); }

void waitDrawDone()
{
    Fifo& f = fifo();
    if (!f.attached.load())
        return;
    std::unique_lock<std::mutex> guard(f.lock);
    // Waits for the markers alone: commands written after the last setDrawDone may still be
    // queued, unlike with fifoWaitWorker.
    while (!f.stop && f.doneReached < f.doneIssued)
        f.changed.wait(guard);
}

void drawDone()
{
    setDrawDone();
    waitDrawDone();
}

// While hung, the worker starts no command and the queue stays as it is; clearing it resumes from
// the same position.
void setGpuHung(bool hung)
{
    Fifo& f = fifo();
    std::lock_guard<std::mutex> guard(f.lock);
    f.hung = hung;
    f.changed.notify_all();
}

// The recorded draws are drawn before the caller may change texels they read.
void pixModeSync() { drawRecorded(context()); }
void invalidateVertexCache() {}
void invalidateTexAll() { drawRecorded(context()); }

void fifoWriteDispCopy(const DispCopySetup& setup, u8* dest, bool clear)
{
    const DispCopyCommand c{setup, dest, clear ? 1u : 0u};
    fifoWrite(FifoCmd_DispCopy, &c, sizeof(c));
}

void fifoWriteTexCopy(const TexCopySetup& setup, u8* dest, bool clear)
{
    // Without a FIFO, copies made by the caller may be made with its draws.
    if (!fifo().attached.load() && texCopyRecord(setup, dest, clear))
        return;
    const TexCopyCommand c{setup, dest, clear ? 1u : 0u};
    fifoWrite(FifoCmd_TexCopy, &c, sizeof(c));
}

// ---------------------------------------------------------------- display lists
bool listRecording() { return g_list.active; }

// The result is not needed here: the writer remembers an overflow, and endDisplayList reports it
// by returning 0.
void listWriteBytes(const void* bytes, u32 size) { g_list.write(bytes, size); }

void listWriteBegin(Primitive primitive, u32 count)
{
    // The count is stored high byte first in 16 bits: 300 becomes 0x01, 0x2C.
    const u8 header[3] = {static_cast<u8>(kListBegin | primitive), static_cast<u8>(count >> 8), static_cast<u8>(count)};
    listWriteBytes(header, 3);
}

void beginDisplayList(void* buffer, u32 size)
{
    if (g_list.active || buffer == nullptr)
    {
        reportMisuse(Misuse_Stream, g_list.active ? "display list inside a display list" : "null display list");
        return;
    }
    g_list = MemoryWriter{static_cast<u8*>(buffer), size, 0, true, false};
}

u32 endDisplayList()
{
    if (!g_list.active)
    {
        reportMisuse(Misuse_Stream, "end of a display list never begun");
        return 0;
    }
    g_list.active = false;
    return g_list.overflow ? 0 : g_list.used;
}

// size should be the count endDisplayList returned, since zero bytes after the last draw do not
// pass as a header. Draws ahead of a malformed place have already been issued when it is reported.
void callDisplayList(const void* list, u32 size)
{
    if (g_list.active || list == nullptr)
    {
        reportMisuse(Misuse_Stream, g_list.active ? "display list called while recording" : "null display list");
        return;
    }
    // The list itself may lie in memory that a recorded texture copy has yet to write, so that
    // copy is made before the list is read.
    texCopyBeforeRead(context(), static_cast<const u8*>(list), static_cast<const u8*>(list) + size);
    ListReader in{static_cast<const u8*>(list), size};
    while (in.left > 0)
    {
        u8 header[3] = {};
        in.take(header, 3);
        if (in.failed || (header[0] & 0xF8) != kListBegin || (header[0] & 7) > Primitive_Quads)
        {
            reportMisuse(Misuse_Stream, "malformed display list");
            return;
        }
        const u32 count = (u32(header[1]) << 8) | header[2];
        begin(static_cast<Primitive>(header[0] & 7), count);
        for (u32 v = 0; v < count; ++v)
        {
            if (!listReplayVertex(in))
            {
                reportMisuse(Misuse_Stream, "display list ends inside a draw");
                // Closes the primitive begun above, so that the next begin does not find one still
                // open.
                end();
                return;
            }
        }
        end();
    }
}

// ---------------------------------------------------------------- write-gather pipe
void redirectWriteGatherPipe(void* memory, u32 size)
{
    if (memory == nullptr)
    {
        reportMisuse(Misuse_Stream, "null write-gather redirect");
        return;
    }
    // Replaces any redirect still active, and its count starts again from 0.
    g_pipe = MemoryWriter{static_cast<u8*>(memory), size, 0, true, false};
}

namespace
{
void pipeWrite(const void* bytes, u32 size)
{
    if (!g_pipe.active)
        reportMisuse(Misuse_Stream, "write-gather pipe not redirected");
    else if (!g_pipe.write(bytes, size))
        reportMisuse(Misuse_Stream, "write-gather pipe past its memory");
}
} // namespace

void pipeWriteU8(u8 value) { pipeWrite(&value, 1); }
void pipeWriteU16(u16 value) { pipeWrite(&value, 2); }
void pipeWriteU32(u32 value) { pipeWrite(&value, 4); }
void pipeWriteF32(f32 value) { pipeWrite(&value, 4); }

// Returns the bytes that were kept even if a later write did not fit, where endDisplayList gives
// 0. The pipe is inactive afterwards, and further writes are reported until it is redirected
// again.
u32 restoreWriteGatherPipe()
{
    const u32 used = g_pipe.active ? g_pipe.used : 0;
    g_pipe = MemoryWriter{};
    return used;
}

} // namespace gx
