/*
 * Turns recordings of remote input into big-endian bytes and back, in memory or through files.
 * Writing goes from encodeRecording to appendRecordingFrame, which checks a frame before appending
 * any of it. Reading goes through RecordingReader, whose State holds a ByteReader, the header
 * values and each remote's last sample time; readWhole loops over next() to fill a Recording. Both
 * directions share checkRates, checkRemoteFrame and checkKeyboardLine, so they accept the same
 * values. A reader has to be opened before next() yields frames, and frames come strictly in order
 * because index and time checks depend on the frame before.
 */
#include "platform/remote/RemoteRecording.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace remote
{

namespace
{

constexpr u8 MAGIC[4] = {'Q', 'K', 'R', 'R'};
constexpr u8 FLAG_CONNECTED = 0x01;
constexpr u32 MAX_SAMPLE_RATE_HZ = 10000;
constexpr u32 MAX_FRAME_RATE_MILLIHZ = 1000000;

// Offsets of the fields within a remote record.
constexpr u32 AT_FLAGS = 0;
// These offsets serve error positions only; the bytes are read and written in sequence, so a
// layout change must be made in readRemote, in appendRecordingFrame and here.
constexpr u32 AT_EXTENSION = 1;
constexpr u32 AT_BATTERY = 2;
constexpr u32 AT_POINTER_VALID = 3;
constexpr u32 AT_BUTTONS = 4;
constexpr u32 AT_CLASSIC_BUTTONS = 6;
constexpr u32 AT_POINTER = 8;
// The sticks are present only with a classic controller. Without one, the sample count sits at
// this same offset.
constexpr u32 AT_CLASSIC_STICKS = 20;

// The count follows the optional stick block, so it is at 20 without a classic controller and at
// 20 + 16 = 36 with one. The record's extension must be set before this is called.
u32 sampleCountOffset(const RemoteFrame& r)
{
    return AT_CLASSIC_STICKS + (r.extension == Extension_Classic ? RECORDING_CLASSIC_BYTES : 0);
}

void putU8(std::vector<u8>& out, u8 v) { out.push_back(v); }
void putU16(std::vector<u8>& out, u16 v)
{
    // High byte first: 0x1234 is appended as 0x12, 0x34.
    out.push_back(static_cast<u8>(v >> 8));
    out.push_back(static_cast<u8>(v));
}
void putU32(std::vector<u8>& out, u32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<u8>(v >> shift));
}
void putU64(std::vector<u8>& out, u64 v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<u8>(v >> shift));
}
// The bit pattern is stored, not a converted number, so a float survives a round trip unchanged:
// 1.0f becomes 3F 80 00 00.
void putF32(std::vector<u8>& out, f32 v) { putU32(out, std::bit_cast<u32>(v)); }

} // namespace

// Named (not anonymous): the reader's state, a class with linkage, holds one.
namespace recording_io
{

// Bounded big-endian reader with a sticky error: after the first fault every
// read answers 0 and nothing moves, so the caller checks once per record.
// It reads from memory, or from a file through a small window so that a
// recording of any length is read in constant memory.
class ByteReader
{
public:
    // The window is the whole input from the start, so no refill is ever needed. The bytes are not
    // copied and must outlive the reader.
    ByteReader(const u8* data, size_t size)
        : m_data(data), m_windowLength(size), m_size(size)
    {
    }
    // The window starts empty and the first read fills it. The size is fixed here and bounds every
    // read, so bytes added to the file later are not seen.
    ByteReader(FILE* file, u64 size)
        : m_file(file), m_buffer(WINDOW_BYTES), m_size(size)
    {
        m_data = m_buffer.data();
    }

    u64 offset() const { return m_pos; }
    u64 left() const { return m_size - m_pos; }
    bool failed() const { return m_failed; }
    const RecordingError& error() const { return m_error; }

    void fail(u64 offset, std::string message)
    {
        // Only the first fault is kept. Later checks may trip over the zeros that failed reads
        // return, and their messages would hide the real cause.
        if (m_failed)
            return;
        m_failed = true;
        m_error.offset = offset;
        m_error.message = std::move(message);
    }

    // Two different limits apply: left() compares against the declared size of the input, then
    // ensure() brings the bytes into the window. The position moves only on success, so a fault's
    // offset is where the failed value begins.
    u64 readBE(u32 bytes, const char* what)
    {
        if (m_failed)
            return 0;
        // Comparing with the remainder, rather than adding to the position, cannot overflow, since
        // m_pos never passes m_size.
        if (left() < bytes)
        {
            fail(m_pos, std::string("truncated: ") + what + " needs " + std::to_string(bytes) + " bytes, " +
                            std::to_string(left()) + " left");
            return 0;
        }
        if (!ensure(bytes))
            return 0;
        const u8* at = m_data + (m_pos - m_windowStart);
        u64 v = 0;
        // Each step shifts the earlier bytes up by eight bits, so 01 02 gives 0x01 and then
        // 0x0102.
        for (u32 i = 0; i < bytes; ++i)
            v = (v << 8) | at[i];
        m_pos += bytes;
        return v;
    }
    u8 u8At(const char* what) { return static_cast<u8>(readBE(1, what)); }
    u16 u16At(const char* what) { return static_cast<u16>(readBE(2, what)); }
    u32 u32At(const char* what) { return static_cast<u32>(readBE(4, what)); }
    u64 u64At(const char* what) { return readBE(8, what); }
    f32 f32At(const char* what) { return std::bit_cast<f32>(static_cast<u32>(readBE(4, what))); }

private:
    static constexpr size_t WINDOW_BYTES = 64 * 1024;

    // Makes `bytes` bytes from the current position available in the window.
    bool ensure(u32 bytes)
    {
        if (m_pos + bytes <= m_windowStart + m_windowLength)
            return true;
        if (m_file == nullptr)
        {
            fail(m_pos, "read past the data");
            return false;
        }
        // Bytes of the window not yet consumed. A value can straddle two windows: with 3 bytes
        // left and 8 wanted, those 3 move to the front and the file supplies the rest.
        const size_t kept = static_cast<size_t>(m_windowStart + m_windowLength - m_pos);
        // Source and destination may overlap, which memmove allows and memcpy does not.
        std::memmove(m_buffer.data(), m_buffer.data() + (m_pos - m_windowStart), kept);
        m_windowStart = m_pos;
        m_windowLength = kept;
        // Asks for no more than the free part of the buffer and no more than the declared size
        // still holds, so growth of the file is ignored.
        const size_t want = static_cast<size_t>(std::min<u64>(m_buffer.size() - kept, m_size - (m_pos + kept)));
        m_windowLength += std::fread(m_buffer.data() + kept, 1, want, m_file);
        // A short fread is a fault only if the current value is still incomplete; otherwise the
        // next refill deals with the remainder.
        if (m_pos + bytes > m_windowStart + m_windowLength)
        {
            fail(m_pos, std::ferror(m_file) ? "cannot read the file" : "the file became shorter while it was read");
            return false;
        }
        return true;
    }

    // Borrowed, not owned: the reader never closes it. It is null when reading from memory.
    FILE* m_file = nullptr;
    std::vector<u8> m_buffer;
    const u8* m_data = nullptr;
    u64 m_windowStart = 0; // offset of m_data[0]
    size_t m_windowLength = 0;
    // Declared length of the whole input, not of the window.
    u64 m_size;
    u64 m_pos = 0;
    bool m_failed = false;
    RecordingError m_error;
};

} // namespace recording_io

namespace
{

using recording_io::ByteReader;

std::string remoteName(u32 index) { return "remote " + std::to_string(index); }

bool finiteWithin(f32 v, f32 limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

// Reads the line that ends a version 2 frame and leaves any fault in the reader, so there is no
// return value. An unknown kind is stored first and then rejected by checkKeyboardLine.
void readKeyboard(ByteReader& in, KeyboardLine& line)
{
    const u64 start = in.offset();
    const u8 kind = in.u8At("keyboard line kind");
    if (in.failed())
        return;
    line.kind = static_cast<KeyboardKind>(kind);
    if (kind == Keyboard_Type)
    {
        const u32 length = in.u8At("keyboard text length");
        if (in.failed())
            return;
        // Checked before the resize so that the fault points at the length byte, one past the
        // kind, instead of at the first missing text byte.
        if (length > in.left())
        {
            in.fail(start + 1, "keyboard text of " + std::to_string(length) + " bytes, " + std::to_string(in.left()) +
                                   " left");
            return;
        }
        // The length comes from one byte, so it cannot exceed the 255 allowed. A length of 0
        // leaves the text empty, which checkKeyboardLine refuses for a typed line.
        line.text.resize(length);
        for (char& c : line.text)
            c = static_cast<char>(in.u8At("keyboard text"));
    }
    std::string message;
    if (!in.failed() && !checkKeyboardLine(line, message))
        in.fail(start, message);
}

// Reads one remote's record and moves lastTime on to its last sample. The fixed fields are read
// without individual checks, as the sticky error makes one test after them enough. On false the
// fault is already in the reader and r may be partly filled.
bool readRemote(ByteReader& in, RemoteFrame& r, u32 remoteIndex, u64& lastTime)
{
    const u64 start = in.offset();
    const std::string who = remoteName(remoteIndex);
    const u8 flags = in.u8At("remote flags");
    const u8 extension = in.u8At("extension");
    r.battery = in.u8At("battery level");
    r.pointer.valid = in.u8At("pointer validity");
    r.buttons = in.u16At("buttons");
    r.classicButtons = in.u16At("classic buttons");
    r.pointer.x = in.f32At("pointer x");
    r.pointer.y = in.f32At("pointer y");
    r.pointer.distance = in.f32At("pointer distance");
    if (in.failed())
        return false;
    // Reserved bits are rejected, not ignored. Flags 0x05 leave 0x04 after masking out the
    // connected bit, and that is what the message shows.
    if (flags & ~FLAG_CONNECTED)
    {
        char bits[8];
        std::snprintf(bits, sizeof(bits), "0x%02X", static_cast<unsigned>(flags & ~FLAG_CONNECTED));
        in.fail(start + AT_FLAGS, who + ": unknown flag bits " + bits);
        return false;
    }
    // This has to come before anything further is read, because the extension decides whether 16
    // bytes of sticks precede the sample count.
    if (extension >= Extension_Count)
    {
        in.fail(start + AT_EXTENSION, who + ": unknown extension " + std::to_string(extension));
        return false;
    }
    r.connected = (flags & FLAG_CONNECTED) != 0;
    r.extension = static_cast<Extension>(extension);
    if (r.extension == Extension_Classic)
        for (f32& stick : r.classicSticks)
            stick = in.f32At("classic stick");
    const u32 count = in.u16At("sample count");
    if (in.failed())
        return false;
    // Keeps a damaged count from causing a large allocation: 3 samples need 60 bytes, and if fewer
    // are left the record fails before the resize below.
    if (static_cast<u64>(count) * RECORDING_SAMPLE_BYTES > in.left())
    {
        in.fail(start + sampleCountOffset(r),
                who + ": " + std::to_string(count) + " samples need " +
                    std::to_string(static_cast<u64>(count) * RECORDING_SAMPLE_BYTES) + " bytes, " +
                    std::to_string(in.left()) + " left");
        return false;
    }
    r.samples.resize(count);
    for (AccelSample& s : r.samples)
    {
        s.timeMicroseconds = in.u64At("sample time");
        s.x = in.f32At("acceleration x");
        s.y = in.f32At("acceleration y");
        s.z = in.f32At("acceleration z");
    }
    if (in.failed())
        return false;

    // checkRemoteFrame reports an offset relative to the record; adding start turns it into a
    // position in the input.
    u32 field = 0;
    std::string message;
    if (!checkRemoteFrame(r, lastTime, field, message))
    {
        in.fail(start + field, who + ": " + message);
        return false;
    }
    // A frame without samples keeps the earlier time. If the last sample was at 5000 us and an
    // empty frame follows, the next sample is still compared with 5000.
    if (!r.samples.empty())
        lastTime = r.samples.back().timeMicroseconds;
    return true;
}

} // namespace

std::string RecordingError::describe() const { return "byte " + std::to_string(offset) + ": " + message; }

// Tests the sample rate before the frame rate. readHeader relies on this order to tell which field
// a message belongs to.
bool checkRates(u32 sampleRateHz, u32 frameRateMilliHz, std::string& message)
{
    if (sampleRateHz == 0 || sampleRateHz > MAX_SAMPLE_RATE_HZ)
    {
        message = "sample rate " + std::to_string(sampleRateHz) + " Hz is outside 1.." +
                  std::to_string(MAX_SAMPLE_RATE_HZ);
        return false;
    }
    if (frameRateMilliHz == 0 || frameRateMilliHz > MAX_FRAME_RATE_MILLIHZ)
    {
        message = "frame rate " + std::to_string(frameRateMilliHz) + " mHz is outside 1.." +
                  std::to_string(MAX_FRAME_RATE_MILLIHZ);
        return false;
    }
    return true;
}

// Stops at the first fault, roughly in the order of the fields in the record. On success neither
// fieldOffset nor message is touched. It does not update previousTime; callers do that once the
// frame is accepted.
bool checkRemoteFrame(const RemoteFrame& r, u64 previousTime, u32& fieldOffset, std::string& message)
{
    auto fault = [&](u32 at, std::string text) {
        fieldOffset = at;
        message = std::move(text);
        return false;
    };
    // The extension must be known before sampleCountOffset can give meaningful positions further
    // down.
    if (r.extension >= Extension_Count)
        return fault(AT_EXTENSION, "unknown extension " + std::to_string(r.extension));
    if (!r.connected)
    {
        // The comparison is by value, so -0.0 counts as 0 while NaN, unequal to everything, does
        // not.
        const bool idle = r.extension == Extension_None && r.battery == 0 && r.buttons == 0 &&
                          r.classicButtons == 0 && r.pointer == PointerState() &&
                          r.classicSticks == std::array<f32, ClassicStick_Count>{};
        if (!idle)
            return fault(AT_FLAGS, "a disconnected remote must have every field 0");
        if (!r.samples.empty())
            return fault(AT_CLASSIC_STICKS, "a disconnected remote has no samples");
        // A disconnected remote is finished here; the range checks below apply to connected ones.
        return true;
    }
    if (r.battery > 4)
        return fault(AT_BATTERY, "battery level " + std::to_string(r.battery) + " is above 4");
    if (r.pointer.valid > 2)
        return fault(AT_POINTER_VALID, "pointer validity " + std::to_string(r.pointer.valid) + " is above 2");
    if (!std::isfinite(r.pointer.x))
        return fault(AT_POINTER, "pointer x is not a finite number");
    if (!std::isfinite(r.pointer.y))
        return fault(AT_POINTER + 4, "pointer y is not a finite number");
    // Finiteness is tested first because a NaN distance would pass the comparison with 0.
    if (!std::isfinite(r.pointer.distance) || r.pointer.distance < 0.0f)
        return fault(AT_POINTER + 8, "pointer distance is negative or not a finite number");
    if (r.extension != Extension_Classic)
    {
        if (r.classicButtons != 0)
            return fault(AT_CLASSIC_BUTTONS, "classic buttons without a classic controller");
        if (r.classicSticks != std::array<f32, ClassicStick_Count>{})
            return fault(AT_CLASSIC_STICKS, "classic sticks without a classic controller");
    }
    else
    {
        // Each stick takes 4 bytes, so a bad right x (index 2) is reported at 20 + 8 = 28.
        for (u32 i = 0; i < ClassicStick_Count; ++i)
            if (!finiteWithin(r.classicSticks[i], 1.0f))
                return fault(AT_CLASSIC_STICKS + 4 * i, "classic stick value outside -1..1");
    }
    // The count is stored in 16 bits; a larger one would be cut off when written and no longer
    // match the samples that follow.
    if (r.samples.size() > 0xFFFF)
        return fault(sampleCountOffset(r), std::to_string(r.samples.size()) + " samples, at most 65535 per frame");
    u64 last = previousTime;
    // The samples start right after the two-byte count, at 22, or at 38 with a classic controller.
    const u32 first = sampleCountOffset(r) + 2;
    for (size_t i = 0; i < r.samples.size(); ++i)
    {
        const AccelSample& s = r.samples[i];
        // Without a classic controller, sample 2 starts at 22 + 2 * 20 = 62.
        const u32 at = first + static_cast<u32>(i) * RECORDING_SAMPLE_BYTES;
        // Equal times are accepted; only a step backwards is a fault. Sample 0 is compared with
        // the previous frame's last time.
        if (s.timeMicroseconds < last)
            return fault(at, "sample " + std::to_string(i) + " at " + std::to_string(s.timeMicroseconds) +
                                 " us goes back before " + std::to_string(last) + " us");
        // One offset stands for all three axes: the x value, 8 bytes into the sample after its
        // time, even when y or z is at fault.
        if (!finiteWithin(s.x, ACCEL_LIMIT_G) || !finiteWithin(s.y, ACCEL_LIMIT_G) ||
            !finiteWithin(s.z, ACCEL_LIMIT_G))
            return fault(at + 8, "sample " + std::to_string(i) + " acceleration is not finite or beyond 16 g");
        last = s.timeMicroseconds;
    }
    return true;
}

bool checkKeyboardLine(const KeyboardLine& line, std::string& message)
{
    if (line.kind >= Keyboard_Count)
    {
        message = "unknown keyboard line kind " + std::to_string(line.kind);
        return false;
    }
    // Closing and cancelling carry no text. The encoder writes text for the typed kind alone, so
    // accepting it here would lose it silently.
    if (line.kind != Keyboard_Type)
    {
        if (!line.text.empty())
        {
            message = "only a typed keyboard line has a text";
            return false;
        }
        return true;
    }
    if (line.text.empty() || line.text.size() > KEYBOARD_TEXT_MAX_BYTES)
    {
        message = "keyboard text of " + std::to_string(line.text.size()) + " bytes, expected 1.." +
                  std::to_string(KEYBOARD_TEXT_MAX_BYTES);
        return false;
    }
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
    // taken for control characters. 0x7F is DEL.
    for (char c : line.text)
        if (static_cast<u8>(c) < 0x20 || c == 0x7F)
        {
            message = "keyboard text holds a control character";
            return false;
        }
    return true;
}

// Writes the values as given, without checking them; encodeRecording calls checkRates first, and
// other callers need to do the same.
void appendRecordingHeader(std::vector<u8>& out, u32 sampleRateHz, u32 frameRateMilliHz, u32 frameCount,
                           u32 version)
{
    out.insert(out.end(), std::begin(MAGIC), std::end(MAGIC));
    putU16(out, static_cast<u16>(version));
    putU16(out, static_cast<u16>(RECORDING_REMOTES));
    putU32(out, sampleRateHz);
    putU32(out, frameRateMilliHz);
    putU32(out, frameCount);
}

// Works in two passes: all checks first, then all writing. That is why a refused frame leaves both
// out and lastTimes unchanged and the caller can carry on from the same state.
bool appendRecordingFrame(std::vector<u8>& out, const RecordedFrame& frame, u32 frameIndex,
                          std::array<u64, RECORDING_REMOTES>& lastTimes, std::string& error, u32 version)
{
    std::string keyboardMessage;
    if (!checkKeyboardLine(frame.keyboard, keyboardMessage))
    {
        error = "frame " + std::to_string(frameIndex) + ": " + keyboardMessage;
        return false;
    }
    // The version 1 layout has no place for the line, so writing on would drop it.
    if (version < RECORDING_KEYBOARD_VERSION && frame.keyboard.kind != Keyboard_None)
    {
        error = "frame " + std::to_string(frameIndex) + ": a keyboard line needs a version " +
                std::to_string(RECORDING_KEYBOARD_VERSION) + " recording";
        return false;
    }
    for (u32 i = 0; i < RECORDING_REMOTES; ++i)
    {
        // The field offset is needed by the interface only; while writing there is no input
        // position to report, so messages name the frame and the remote.
        u32 field = 0;
        std::string message;
        if (!checkRemoteFrame(frame.remotes[i], lastTimes[i], field, message))
        {
            error = "frame " + std::to_string(frameIndex) + ", " + remoteName(i) + ": " + message;
            return false;
        }
    }
    putU32(out, frameIndex);
    for (u32 i = 0; i < RECORDING_REMOTES; ++i)
    {
        const RemoteFrame& r = frame.remotes[i];
        putU8(out, r.connected ? FLAG_CONNECTED : 0);
        putU8(out, r.extension);
        putU8(out, r.battery);
        putU8(out, r.pointer.valid);
        putU16(out, r.buttons);
        putU16(out, r.classicButtons);
        putF32(out, r.pointer.x);
        putF32(out, r.pointer.y);
        putF32(out, r.pointer.distance);
        // Must match the condition in readRemote and sampleCountOffset, or every later byte would
        // be read at the wrong place.
        if (r.extension == Extension_Classic)
            for (f32 stick : r.classicSticks)
                putF32(out, stick);
        putU16(out, static_cast<u16>(r.samples.size()));
        for (const AccelSample& s : r.samples)
        {
            putU64(out, s.timeMicroseconds);
            putF32(out, s.x);
            putF32(out, s.y);
            putF32(out, s.z);
        }
        if (!r.samples.empty())
            lastTimes[i] = r.samples.back().timeMicroseconds;
    }
    // In version 2 the kind byte is written even when there is no line, as a single 0, because the
    // reader expects it in every frame.
    if (version >= RECORDING_KEYBOARD_VERSION)
    {
        putU8(out, frame.keyboard.kind);
        if (frame.keyboard.kind == Keyboard_Type)
        {
            putU8(out, static_cast<u8>(frame.keyboard.text.size()));
            out.insert(out.end(), frame.keyboard.text.begin(), frame.keyboard.text.end());
        }
    }
    return true;
}

bool encodeRecording(const Recording& recording, std::vector<u8>& out, std::string& error)
{
    out.clear();
    if (!checkRates(recording.sampleRateHz, recording.frameRateMilliHz, error))
        return false;
    // The highest 32-bit value marks a file that was never closed, so it cannot also be a real
    // count.
    if (recording.frames.size() >= RECORDING_OPEN_FRAME_COUNT)
    {
        error = "too many frames";
        return false;
    }
    // The version belongs to the header and so covers the whole recording: one keyboard line in
    // any frame makes every frame version 2.
    u32 version = RECORDING_VERSION;
    for (const RecordedFrame& frame : recording.frames)
        if (frame.keyboard.kind != Keyboard_None)
            version = RECORDING_KEYBOARD_VERSION;
    appendRecordingHeader(out, recording.sampleRateHz, recording.frameRateMilliHz,
                          static_cast<u32>(recording.frames.size()), version);
    std::array<u64, RECORDING_REMOTES> lastTimes = {};
    for (size_t i = 0; i < recording.frames.size(); ++i)
    {
        if (!appendRecordingFrame(out, recording.frames[i], static_cast<u32>(i), lastTimes, error, version))
        {
            // Earlier frames and the header are already in out; clearing it keeps a failed call
            // from leaving a partial recording.
            out.clear();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- reader

struct RecordingReader::State
{
    using ByteReader = recording_io::ByteReader;

    explicit State(const u8* data, size_t size)
        : in(data, size)
    {
    }
    // Takes over the file: it is closed when this state is destroyed, while the ByteReader only
    // borrows the pointer.
    State(FILE* file, u64 size)
        : in(file, size), file(file, &std::fclose)
    {
    }

    ByteReader in;
    std::unique_ptr<FILE, int (*)(FILE*)> file{nullptr, &std::fclose};
    u32 sampleRateHz = 0;
    u32 frameRateMilliHz = 0;
    u32 frameCount = 0;
    u32 version = RECORDING_VERSION;
    u32 nextIndex = 0;
    bool ended = false;
    // Starts at 0 for each remote, so a first sample at time 0 is accepted.
    std::array<u64, RECORDING_REMOTES> lastTimes = {};

    // Must run once, before any frame is read. Reads may go on after a fault since they return 0
    // and move nothing; the failed() tests keep those zeros from being judged as real values.
    void readHeader()
    {
        u8 magic[4];
        for (u8& b : magic)
            b = in.u8At("magic");
        if (!in.failed() && std::memcmp(magic, MAGIC, sizeof(MAGIC)) != 0)
            in.fail(0, "not a remote recording (magic is not \"QKRR\")");
        version = in.u16At("version");
        if (!in.failed() && version != RECORDING_VERSION && version != RECORDING_KEYBOARD_VERSION)
            in.fail(4, "version " + std::to_string(version) + " is not supported (this build reads " +
                           std::to_string(RECORDING_VERSION) + " and " + std::to_string(RECORDING_KEYBOARD_VERSION) +
                           ")");
        const u32 remotes = in.u16At("remote count");
        if (!in.failed() && remotes != RECORDING_REMOTES)
            in.fail(6, "remote count " + std::to_string(remotes) + ", expected 4");
        sampleRateHz = in.u32At("sample rate");
        frameRateMilliHz = in.u32At("frame rate");
        std::string message;
        // checkRates gives no position, so the sample rate test is repeated to choose between
        // offsets 8 and 12. If both rates are bad, the sample rate is reported.
        if (!in.failed() && !checkRates(sampleRateHz, frameRateMilliHz, message))
            in.fail(sampleRateHz == 0 || sampleRateHz > MAX_SAMPLE_RATE_HZ ? 8 : 12, message);
        frameCount = in.u32At("frame count");
        // A frame takes at least 4 + 4 * 22 = 92 bytes, so a count of 10 needs 920. This also
        // bounds the reserve in readWhole. The open marker is exempt because it is not a count.
        if (!in.failed() && frameCount != RECORDING_OPEN_FRAME_COUNT &&
            static_cast<u64>(frameCount) * RECORDING_FRAME_MIN_BYTES > in.left())
            in.fail(16, std::to_string(frameCount) + " frames need at least " +
                            std::to_string(static_cast<u64>(frameCount) * RECORDING_FRAME_MIN_BYTES) + " bytes, " +
                            std::to_string(in.left()) + " left");
    }
};

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

// The reader refers to the caller's bytes without copying them, so they must stay valid until the
// last next().
bool RecordingReader::openMemory(const u8* data, size_t size)
{
    // A null pointer is treated as empty input whatever the size says, and then fails as truncated
    // at the first magic byte.
    m_state = std::make_unique<State>(data, data == nullptr ? 0 : size);
    m_state->readHeader();
    return !failed();
}

bool RecordingReader::open(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    struct stat info = {};
    std::string why;
    if (file == nullptr)
        why = std::string("cannot open ") + path + ": " + std::strerror(errno);
    else if (::fstat(::fileno(file), &info) != 0)
        why = std::string("cannot read ") + path + ": " + std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        why = std::string(path) + " is not a regular file";
    if (!why.empty())
    {
        if (file != nullptr)
            std::fclose(file);
        // An empty memory state holds the error, so failed(), error() and next() behave as they do
        // after a fault in the data.
        m_state = std::make_unique<State>(static_cast<const u8*>(nullptr), size_t{0});
        m_state->in.fail(0, why);
        return false;
    }
    m_state = std::make_unique<State>(file, static_cast<u64>(info.st_size));
    m_path = path;
    m_state->readHeader();
    return !failed();
}

bool RecordingReader::rewind()
{
    // A failed open() leaves a state without a file, so it cannot be rewound either.
    if (!m_state || !m_state->file)
        return false;
    // Released before the state is replaced; otherwise destroying the old state would close the
    // file that the new one goes on using.
    FILE* file = m_state->file.release();
    std::rewind(file);
    struct stat info = {};
    if (::fstat(::fileno(file), &info) != 0)
    {
        std::fclose(file);
        m_state = std::make_unique<State>(static_cast<const u8*>(nullptr), size_t{0});
        m_state->in.fail(0, "cannot read " + m_path + ": " + std::strerror(errno));
        return false;
    }
    // A new state clears the sticky error, the frame index and the sample times together. The size
    // is taken again, so a file that has grown is read to its new end.
    m_state = std::make_unique<State>(file, static_cast<u64>(info.st_size));
    m_state->readHeader();
    return !failed();
}

// The caller's frame is reset before it is filled and may hold partial data after a fault, so it
// should be used only when this returns true.
bool RecordingReader::next(RecordedFrame& frame)
{
    if (!m_state || m_state->in.failed() || m_state->ended)
        return false;
    State& s = *m_state;
    ByteReader& in = s.in;
    const bool open = s.frameCount == RECORDING_OPEN_FRAME_COUNT;
    // With an open count the end is where the bytes run out between frames; running out inside a
    // frame is a truncation fault. Otherwise the header's count decides.
    if (open ? in.left() == 0 : s.nextIndex == s.frameCount)
    {
        s.ended = true;
        // Possible only with a stated count. The call returns false either way, so failed() tells
        // leftover bytes from a proper end.
        if (in.left() > 0)
            in.fail(in.offset(), std::to_string(in.left()) + " bytes after the last frame");
        return false;
    }
    const u64 frameStart = in.offset();
    const u32 stored = in.u32At("frame index");
    if (!in.failed() && stored != s.nextIndex)
        in.fail(frameStart, "frame index " + std::to_string(stored) + " where " + std::to_string(s.nextIndex) +
                                " was expected");
    // Needed because absent parts are not written: without the reset, sticks or keyboard text from
    // the caller's previous frame would remain.
    frame = RecordedFrame();
    for (u32 r = 0; r < RECORDING_REMOTES && !in.failed(); ++r)
        readRemote(in, frame.remotes[r], r, s.lastTimes[r]);
    if (!in.failed() && s.version >= RECORDING_KEYBOARD_VERSION)
        readKeyboard(in, frame.keyboard);
    if (in.failed())
        return false;
    ++s.nextIndex;
    return true;
}

// A reader that was never opened has not failed; its next() simply returns false.
bool RecordingReader::failed() const { return m_state && m_state->in.failed(); }
const RecordingError& RecordingReader::error() const
{
    // The function returns a reference, so an unopened reader needs an empty error that outlives
    // the call.
    static const RecordingError none;
    return m_state ? m_state->in.error() : none;
}
u32 RecordingReader::sampleRateHz() const { return m_state ? m_state->sampleRateHz : 0; }
u32 RecordingReader::frameRateMilliHz() const { return m_state ? m_state->frameRateMilliHz : 0; }
u32 RecordingReader::frameCount() const { return m_state ? m_state->frameCount : 0; }

namespace
{

// Expects a reader that has just been opened, whether or not that worked: an open fault skips the
// loop and is reported by the same check as a fault in a frame.
bool readWhole(RecordingReader& reader, Recording& out, RecordingError& error)
{
    out = Recording();
    if (!reader.failed())
    {
        out.sampleRateHz = reader.sampleRateHz();
        out.frameRateMilliHz = reader.frameRateMilliHz();
        if (reader.frameCount() != RECORDING_OPEN_FRAME_COUNT)
            out.frames.reserve(reader.frameCount());
        RecordedFrame frame;
        // Moving from frame is fine here because next() assigns a fresh one before filling it.
        while (reader.next(frame))
            out.frames.push_back(std::move(frame));
    }
    if (reader.failed())
    {
        error = reader.error();
        out = Recording();
        return false;
    }
    return true;
}

} // namespace

bool decodeRecording(const u8* data, size_t size, Recording& out, RecordingError& error)
{
    RecordingReader reader;
    reader.openMemory(data, size);
    return readWhole(reader, out, error);
}

bool saveRecordingFile(const char* path, const Recording& recording, std::string& error)
{
    std::vector<u8> bytes;
    // Encoding comes before the file is opened, so a recording that breaks the rules does not
    // truncate an existing file.
    if (!encodeRecording(recording, bytes, error))
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wb"), &std::fclose);
    if (!file)
    {
        error = std::string("cannot create ") + path + ": " + std::strerror(errno);
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0)
    {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    // Closing can still report a write error, so its result is checked. release() keeps the smart
    // pointer from closing the file a second time.
    if (std::fclose(file.release()) != 0)
    {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool loadRecordingFile(const char* path, Recording& out, RecordingError& error)
{
    out = Recording();
    struct stat info = {};
    // A failed stat or a path that is no regular file is passed on, since open() reports those
    // with its own message.
    if (::stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<u64>(info.st_size) > RECORDING_FILE_MAX_BYTES)
    {
        error = {0, std::string(path) + " is larger than " + std::to_string(RECORDING_FILE_MAX_BYTES) +
                        " bytes; read it frame by frame"};
        return false;
    }
    RecordingReader reader;
    // The result can be ignored because readWhole asks the reader itself whether it failed.
    reader.open(path);
    return readWhole(reader, out, error);
}

} // namespace remote
