/*
 * Checks the recording format from both ends: a recording is encoded, compared with bytes worked
 * out by hand, and read back from memory, from a whole file and frame by frame. Two builders
 * supply the data, a small one whose byte offsets can be computed and a long one for streaming.
 * The damage test changes one thing in good bytes and expects the exact offset and reason of the
 * fault. The writer test checks that a refused frame leaves the earlier ones readable. Files go to
 * the temporary directory and are removed at the end of each test.
 */
#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteRecordingWriter.h"
#include "platform/remote/remote.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace remote;

namespace
{

// Frame 0: remote 0 plain with two samples, remote 1 with a classic
// controller; frame 1: remote 0 with a valid pointer and one sample.
Recording smallRecording()
{
    Recording rec;
    rec.sampleRateHz = 200;
    rec.frameRateMilliHz = 59940;
    // The frames are created before references into them are taken, since a later resize could
    // move them and leave the references dangling.
    rec.frames.resize(2);
    RemoteFrame& a = rec.frames[0].remotes[0];
    a.connected = true;
    a.battery = 3;
    a.buttons = RemoteButton_A | RemoteButton_Home;
    // The times are 5000 us apart, which matches 200 Hz. The -0.0f is there for the sign check
    // after the round trip.
    a.samples = {{100, 0.5f, -1.0f, 0.25f}, {5100, -0.0f, 2.0f, -3.5f}};
    RemoteFrame& c = rec.frames[0].remotes[1];
    c.connected = true;
    c.extension = Extension_Classic;
    c.battery = 1;
    c.classicButtons = ClassicButton_X | ClassicButton_ZR;
    c.classicSticks = {0.5f, -1.0f, 0.0f, 1.0f};
    c.samples = {{200, 0.0f, 0.0f, 1.0f}};
    RemoteFrame& b = rec.frames[1].remotes[0];
    // Copies the whole remote first, then replaces pointer and samples. The new time 16000 has to
    // lie after frame 0's last, 5100, because times may not go back across frames.
    b = a;
    b.pointer = {0.25f, -0.75f, 1.5f, 2};
    b.samples = {{16000, 1.0f, 1.0f, 1.0f}};
    return rec;
}

std::vector<u8> encoded(const Recording& rec)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(encodeRecording(rec, bytes, error)) << error;
    return bytes;
}

// Byte offset of a remote record, from the layout the format documents.
size_t remoteOffset(const Recording& rec, size_t frame, size_t remote)
{
    // A frame is a 4-byte index followed by the remote records, whose size depends on a classic
    // controller and the number of samples. For the small recording, remote 0 starts at 20 + 4 =
    // 24 and, with two samples of 20 bytes, remote 1 at 24 + 22 + 40 = 86.
    size_t at = RECORDING_HEADER_BYTES;
    for (size_t f = 0; f <= frame; ++f)
    {
        at += 4;
        for (size_t r = 0; r < RECORDING_REMOTES; ++r)
        {
            if (f == frame && r == remote)
                return at;
            const RemoteFrame& rf = rec.frames[f].remotes[r];
            at += RECORDING_REMOTE_MIN_BYTES + (rf.extension == Extension_Classic ? RECORDING_CLASSIC_BYTES : 0) +
                  rf.samples.size() * RECORDING_SAMPLE_BYTES;
        }
    }
    return at;
}

// Overwrites size bytes in place, most significant first, and does not grow the buffer, so at +
// size must lie inside it. For example, 100000 in 4 bytes becomes 00 01 86 A0.
void putBE(std::vector<u8>& bytes, size_t at, u64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<u8>(value >> (8 * (size - 1 - i)));
}

std::filesystem::path tempFile(const char* name)
{
    return std::filesystem::temp_directory_path() /
           (std::string("qk_remote_") + std::to_string(::getpid()) + "_" + name);
}

TEST(RemoteRecording, EncodesBigEndianAndRoundTripsEveryField)
{
    const Recording rec = smallRecording();
    const std::vector<u8> bytes = encoded(rec);
    ASSERT_GE(bytes.size(), RECORDING_HEADER_BYTES);
    const std::vector<u8> header(bytes.begin(), bytes.begin() + RECORDING_HEADER_BYTES);
    // Magic, version 1 and 4 remotes in two bytes each, then sample rate, frame rate and frame
    // count in four each. 0xEA24 is 59940, a frame rate of 59.94 Hz in millihertz.
    EXPECT_EQ(header, (std::vector<u8>{'Q', 'K', 'R', 'R', 0, 1, 0, 4, 0, 0, 0, 200, 0, 0, 0xEA, 0x24, 0, 0, 0, 2}));
    // Remote 0's first sample: time 100 then 0.5f, both big-endian.
    const size_t sample = remoteOffset(rec, 0, 0) + 22;
    EXPECT_EQ(std::vector<u8>(bytes.begin() + sample, bytes.begin() + sample + 12),
              (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 100, 0x3F, 0, 0, 0}));
    // The last remote of frame 1 is disconnected and has no samples, so its record is of minimum
    // size and must end exactly at the end of the bytes.
    EXPECT_EQ(bytes.size(), remoteOffset(rec, 1, 3) + RECORDING_REMOTE_MIN_BYTES);

    Recording back;
    RecordingError error;
    ASSERT_TRUE(decodeRecording(bytes.data(), bytes.size(), back, error)) << error.describe();
    EXPECT_EQ(back, rec);
    // Needs its own check because float comparison treats -0.0 and 0.0 as equal, so comparing
    // values would not notice a lost sign.
    EXPECT_TRUE(std::signbit(back.frames[0].remotes[0].samples[1].x)); // -0.0 kept bit for bit

    const std::filesystem::path path = tempFile("roundtrip.qkrr");
    std::string saveError;
    ASSERT_TRUE(saveRecordingFile(path.c_str(), rec, saveError)) << saveError;
    Recording loaded;
    ASSERT_TRUE(loadRecordingFile(path.c_str(), loaded, error)) << error.describe();
    EXPECT_EQ(loaded, rec);
    std::filesystem::remove(path);

    EXPECT_FALSE(loadRecordingFile(path.c_str(), loaded, error));
    EXPECT_NE(error.message.find("cannot open"), std::string::npos);
}

struct DamageCase
{
    const char* name;
    // Receives freshly encoded bytes and may overwrite, cut or extend them.
    std::function<void(std::vector<u8>&, const Recording&)> damage;
    // Offset of the fault; a negative value counts from the end of the damaged bytes.
    long long offset;
    // Only part of the message, so the surrounding wording can change without breaking the case.
    const char* says;
};

TEST(RemoteRecording, DamagedOrTruncatedBytesFailWithOffsetAndReason)
{
    const Recording rec = smallRecording();
    // Offsets are taken from the good recording, so they name positions before any damage. Within
    // a remote without a classic controller, the sample count sits at 20 and the samples start at
    // 22.
    const size_t r0 = remoteOffset(rec, 0, 0);
    const size_t r1 = remoteOffset(rec, 0, 1);
    const size_t r2 = remoteOffset(rec, 0, 2);
    const size_t f1r0 = remoteOffset(rec, 1, 0);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    auto cut = [](size_t size) { return [size](std::vector<u8>& b, const Recording&) { b.resize(size); }; };
    // The header's frame count catches a short file at once; with an open
    // count the reader runs into the cut itself.
    auto cutOpen = [](size_t size) {
        return [size](std::vector<u8>& b, const Recording&) {
            putBE(b, 16, RECORDING_OPEN_FRAME_COUNT, 4);
            b.resize(size);
        };
    };
    // Captures by value, since the returned function runs later in the loop, when these parameters
    // no longer exist.
    auto set = [](size_t at, u64 value, int size) {
        return [=](std::vector<u8>& b, const Recording&) { putBE(b, at, value, size); };
    };

    // The expected offset is where the faulty field or group begins, not always the byte that was
    // changed. A header cut to 10 bytes fails at 8, where the sample rate starts. An excessive z
    // acceleration is reported at the start of the three acceleration values, 8 bytes into the
    // sample, and a disconnected remote's battery at the start of its record. Each time must not
    // lie before the one preceding it for that remote: 50 after 100 fails within a frame, and 5000
    // after 5100 across frames.
    const DamageCase cases[] = {
        {"empty", cut(0), 0, "truncated: magic"},
        {"cut header", cut(10), 8, "truncated: sample rate"},
        {"magic", set(0, 'X', 1), 0, "not a remote recording"},
        {"version", set(4, 3, 2), 4, "version 3 is not supported"},
        {"remote count", set(6, 3, 2), 6, "remote count 3"},
        {"sample rate 0", set(8, 0, 4), 8, "sample rate 0 Hz"},
        {"frame rate 0", set(12, 0, 4), 12, "frame rate 0 mHz"},
        {"frame count beyond the bytes", set(16, 100000, 4), 16, "100000 frames need"},
        {"frame index", set(20, 5, 4), 20, "frame index 5 where 0"},
        {"unknown flags", set(r0, 0x81, 1), static_cast<long long>(r0), "unknown flag bits 0x80"},
        {"extension", set(r0 + 1, 7, 1), static_cast<long long>(r0 + 1), "unknown extension 7"},
        {"battery", set(r0 + 2, 9, 1), static_cast<long long>(r0 + 2), "battery level 9 is above 4"},
        {"pointer validity", set(r0 + 3, 3, 1), static_cast<long long>(r0 + 3), "pointer validity 3"},
        {"classic buttons without classic", set(r0 + 6, 1, 2), static_cast<long long>(r0 + 6),
         "classic buttons without a classic controller"},
        {"pointer distance negative", set(r0 + 16, std::bit_cast<u32>(-1.0f), 4), static_cast<long long>(r0 + 16),
         "pointer distance"},
        {"stick out of range", set(r1 + 20, std::bit_cast<u32>(1.5f), 4), static_cast<long long>(r1 + 20),
         "classic stick value outside -1..1"},
        {"sample count beyond the bytes", set(r0 + 20, 60000, 2), static_cast<long long>(r0 + 20),
         "60000 samples need 1200000 bytes"},
        {"NaN acceleration", set(r0 + 22 + 8, std::bit_cast<u32>(nan), 4), static_cast<long long>(r0 + 22 + 8),
         "acceleration is not finite"},
        {"acceleration beyond 16 g", set(r0 + 22 + 16, std::bit_cast<u32>(40.0f), 4),
         static_cast<long long>(r0 + 22 + 8), "beyond 16 g"},
        {"time back within a frame", set(r0 + 42, 50, 8), static_cast<long long>(r0 + 42), "goes back before 100 us"},
        {"time back across frames", set(f1r0 + 22, 5000, 8), static_cast<long long>(f1r0 + 22),
         "goes back before 5100 us"},
        {"disconnected remote with a battery", set(r2 + 2, 4, 1), static_cast<long long>(r2),
         "disconnected remote must have every field 0"},
        {"cut after the header", cut(RECORDING_HEADER_BYTES + 100), 16, "2 frames need at least 184 bytes, 100 left"},
        {"cut inside the samples", cutOpen(r0 + 22 + 10), static_cast<long long>(r0 + 20),
         "remote 0: 2 samples need 40 bytes, 10 left"},
        {"cut inside a remote record", cutOpen(r0 + 10), static_cast<long long>(r0 + 8),
         "truncated: pointer x needs 4 bytes, 2 left"},
        {"cut inside a frame index", cutOpen(f1r0 - 2), static_cast<long long>(f1r0 - 4), "truncated: frame index"},
        {"bytes after the last frame",
         [](std::vector<u8>& b, const Recording&) { b.insert(b.end(), {1, 2, 3}); }, -3,
         "3 bytes after the last frame"},
    };

    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<u8> bytes = encoded(rec);
        c.damage(bytes, rec);
        // Starts out filled, so the empty frame list below proves that a failed decode clears old
        // content and hands back no partial session.
        Recording out = rec;
        RecordingError error;
        ASSERT_FALSE(decodeRecording(bytes.data(), bytes.size(), out, error));
        EXPECT_TRUE(out.frames.empty());
        // Resolved after the damage. With three bytes appended, -3 points at the first of them,
        // which is where the good data ended.
        const long long expected = c.offset < 0 ? static_cast<long long>(bytes.size()) + c.offset : c.offset;
        EXPECT_EQ(error.offset, static_cast<u64>(expected)) << error.describe();
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.describe();
        // rfind with start position 0 can match only at the beginning, so this checks that the
        // description opens with the offset.
        EXPECT_EQ(error.describe().rfind("byte " + std::to_string(expected) + ": ", 0), 0u);
    }
}

TEST(RemoteRecording, OpenEndedFileReadsToItsLastWholeFrame)
{
    const Recording rec = smallRecording();
    std::vector<u8> bytes;
    appendRecordingHeader(bytes, rec.sampleRateHz, rec.frameRateMilliHz, RECORDING_OPEN_FRAME_COUNT);
    // Holds each remote's latest time from one append to the next, which is how the order of times
    // is checked across frames. It starts at zero and must be the same array for the whole
    // recording.
    std::array<u64, RECORDING_REMOTES> lastTimes = {};
    std::string error;
    for (u32 i = 0; i < rec.frames.size(); ++i)
        ASSERT_TRUE(appendRecordingFrame(bytes, rec.frames[i], i, lastTimes, error)) << error;

    Recording back;
    RecordingError readError;
    ASSERT_TRUE(decodeRecording(bytes.data(), bytes.size(), back, readError)) << readError.describe();
    EXPECT_EQ(back, rec);

    // A run killed inside its last frame is a clear error, not a shorter session.
    bytes.resize(bytes.size() - 5);
    // Five bytes fewer end inside the last remote's 22-byte record, so the cut falls in the middle
    // of a frame. An open count accepts an end between frames, not within one.
    EXPECT_FALSE(decodeRecording(bytes.data(), bytes.size(), back, readError));
    EXPECT_NE(readError.message.find("truncated"), std::string::npos) << readError.describe();
}

TEST(RemoteRecordingWriter, RefusesABadFrameAndKeepsWhatCameBefore)
{
    const Recording rec = smallRecording();
    const std::filesystem::path path = tempFile("writer.qkrr");
    {
        RemoteRecordingWriter writer;
        ASSERT_TRUE(writer.open(path.c_str(), rec.sampleRateHz, rec.frameRateMilliHz)) << writer.error();
        ASSERT_TRUE(writer.append(rec.frames[0])) << writer.error();
        RecordedFrame bad = rec.frames[1];
        // 4 is the highest level allowed. The other fields stay valid, so the error can only come
        // from the battery.
        bad.remotes[0].battery = 9;
        EXPECT_FALSE(writer.append(bad));
        // The message names the frame by its position in the file: one was written before, so the
        // refused one is frame 1.
        EXPECT_NE(writer.error().find("frame 1, remote 0: battery level 9"), std::string::npos) << writer.error();
        EXPECT_FALSE(writer.append(rec.frames[1])); // sticky
        // After a refusal finish reports failure too, so a caller that checks only the end still
        // learns that the recording is incomplete.
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(writer.frameCount(), 1u);
    }
    Recording back;
    RecordingError error;
    // Read after the writer has gone out of scope. Although finish failed, the file is a valid
    // recording of the one good frame.
    ASSERT_TRUE(loadRecordingFile(path.c_str(), back, error)) << error.describe();
    ASSERT_EQ(back.frames.size(), 1u);
    EXPECT_EQ(back.frames[0], rec.frames[0]);

    {
        RemoteRecordingWriter writer;
        EXPECT_FALSE(writer.open(path.c_str(), 0, 60000));
        EXPECT_NE(writer.error().find("sample rate 0"), std::string::npos);
        // The same writer is used again after a failed open, and its error must now describe this
        // attempt instead of the bad sample rate.
        EXPECT_FALSE(writer.open((path.string() + "/no/such/dir").c_str(), 200, 60000));
        EXPECT_NE(writer.error().find("cannot create"), std::string::npos);
    }
    std::filesystem::remove(path);
}

} // namespace

namespace
{

// Long enough that the file reader refills its window many times, with
// records straddling the refills.
Recording longRecording(u32 frames)
{
    Recording rec;
    rec.frames.resize(frames);
    // Three remotes are connected and the fourth stays empty. Sample counts run from 1 to 7, so
    // record sizes keep changing. Times are f * 10 + s with s at most 6, so they rise within a
    // frame and into the next: frame 0 can reach 6 and frame 1 starts at 10.
    for (u32 f = 0; f < frames; ++f)
        for (u32 r = 0; r < 3; ++r)
        {
            RemoteFrame& rf = rec.frames[f].remotes[r];
            rf.connected = true;
            rf.battery = static_cast<u8>(f % 5);
            rf.extension = r == 1 ? Extension_Classic : Extension_None;
            rf.buttons = static_cast<u16>(f);
            for (u32 s = 0; s < 1 + (f + r) % 7; ++s)
                rf.samples.push_back({u64{f} * 10 + s, static_cast<f32>(s) / 8, -1.0f, static_cast<f32>(f % 3)});
        }
    return rec;
}

} // namespace

TEST(RemoteRecordingReader, StreamsAFileFrameByFrameAsDecodingItWhole)
{
    const Recording rec = longRecording(2000);
    const std::vector<u8> bytes = encoded(rec);
    // Guards the test itself: if the builder shrank the file below 262144 bytes, the reader might
    // hardly need to refill.
    ASSERT_GT(bytes.size(), 4u * 64 * 1024);
    const std::filesystem::path path = tempFile("stream.qkrr");

    // The header still promises 2000 frames in the shortened cases. At 92 bytes minimum per frame
    // that is 184000 bytes, so the late cut passes the size check and fails only in its last
    // frame, while the bare header fails at once.
    struct Case
    {
        const char* name;
        size_t keep; // bytes of the file kept
    } cases[] = {{"whole", bytes.size()}, {"cut inside a late frame", bytes.size() - 333}, {"header only", 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, c.keep, f), c.keep);
            std::fclose(f);
        }
        Recording whole;
        RecordingError wholeError;
        // Decodes the same bytes from memory to give the result the streaming reader has to match.
        const bool wholeOk = decodeRecording(bytes.data(), c.keep, whole, wholeError);

        RecordingReader reader;
        // Only the bare header is refused on opening. The late cut opens normally and shows up
        // while reading.
        ASSERT_EQ(reader.open(path.c_str()), !(c.keep == 20)) << reader.error().describe();
        RecordedFrame frame;
        size_t index = 0;
        bool same = true;
        // next returns false both at the end and on a fault, so failed has to be asked afterwards
        // to tell them apart.
        while (reader.next(frame))
        {
            // The index is tested first so that a surplus frame counts as a mismatch instead of
            // reading past the vector. For the cut file this also checks the frames delivered
            // before the fault.
            same &= index < rec.frames.size() && frame == rec.frames[index];
            ++index;
        }
        EXPECT_TRUE(same);
        EXPECT_EQ(reader.failed(), !wholeOk);
        if (wholeOk)
        {
            EXPECT_EQ(index, rec.frames.size());
            EXPECT_EQ(whole, rec);
        }
        else
        {
            // The same fault at the same byte as the whole-buffer decoder.
            EXPECT_EQ(reader.error().offset, wholeError.offset);
            EXPECT_EQ(reader.error().message, wholeError.message);
        }
        // Read again from the start after a rewind.
        if (!reader.failed())
        {
            ASSERT_TRUE(reader.rewind());
            ASSERT_TRUE(reader.next(frame));
            EXPECT_EQ(frame, rec.frames[0]);
        }
    }

    // The in-memory loader keeps its size bound; the stream has none.
    std::filesystem::resize_file(path, RECORDING_FILE_MAX_BYTES + 1);
    Recording out;
    RecordingError error;
    // The file was stretched to one byte over the limit. The expected text shows that it is
    // refused for its size, with a pointer to streaming, and not for the damaged content.
    EXPECT_FALSE(loadRecordingFile(path.c_str(), out, error));
    EXPECT_NE(error.message.find("frame by frame"), std::string::npos) << error.describe();
    RecordingReader reader;
    EXPECT_FALSE(reader.open("/nonexistent/qk.qkrr"));
    EXPECT_NE(reader.error().message.find("cannot open"), std::string::npos);
    std::filesystem::remove(path);
}
