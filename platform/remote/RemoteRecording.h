#pragma once

// Remote recordings: what the four remotes gave, frame by frame, so that a
// session can be replayed exactly (tests, demos, whole-game checks) or
// captured from a live run by the recorder.
//
// File format, version 1. Every number is big-endian, like the project's
// other files; f32 is an IEEE-754 single stored as its 32-bit pattern.
//
//   header (20 bytes)
//     0   4  magic "QKRR"
//     4   u16 version (1)
//     6   u16 remote count (always 4)
//     8   u32 nominal accelerometer sample rate, Hz (1..10000)
//     12  u32 frame rate, millihertz (60000 for 60 Hz; 1..1000000)
//     16  u32 frame count, or 0xFFFFFFFF when the writer never closed the
//         file: the frames then run to the end of the file
//   frames, each
//     u32 frame index (0, 1, 2, ... in order)
//     four remote records, remote 0 first:
//       +0  u8  flags: bit 0 connected; the other bits are 0
//       +1  u8  extension (Extension: 0 none, 1 classic controller, 2 motion-plus)
//       +2  u8  battery level 0..4
//       +3  u8  pointer validity 0..2 (0 not seen, 1 one mark, 2 both marks)
//       +4  u16 held remote buttons (RemoteButton bits)
//       +6  u16 held classic-controller buttons (ClassicButton bits; 0 without one)
//       +8  f32 pointer x, f32 pointer y (screen-relative, about -1..1), f32 distance (>= 0)
//       +20 classic controller only: f32 left x, left y, right x, right y, each in -1..1
//       then u16 sample count, and per sample (20 bytes):
//           u64 time in microseconds since the start of the recording,
//           f32 acceleration x, y, z in g (each within +-ACCEL_LIMIT_G)
//     version 2 only, after the four remotes: the virtual keyboard's line
//       u8 kind (KeyboardKind: 0 nothing, 1 type, 2 close, 3 cancel)
//       type only: u8 length (1..KEYBOARD_TEXT_MAX_BYTES), then the text's
//       bytes (UTF-8; no control character)
//
// Version 2 is written only for recordings that carry a keyboard line, so
// every other recording keeps its version 1 bytes.
//
// Rules checked on reading and on writing: a disconnected remote has every
// field 0 and no sample; classic buttons and sticks are 0 without a classic
// controller; every float is finite and in range; sample times of one remote
// never go backwards, within a frame or across frames.
//
// Buttons, pointer and battery hold for the whole frame: every sample of the
// frame carries them. A button pressed and released between two frames is
// written as held in that frame.
//
// Reading checks every read against the bytes left and every count against
// what remains before allocating; a truncated or damaged file fails with a
// message naming the byte offset and what was wrong.

#include "core/Types.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace remote
{

inline constexpr u32 RECORDING_VERSION = 1;
// The version whose frames carry the virtual keyboard's line.
inline constexpr u32 RECORDING_KEYBOARD_VERSION = 2;
inline constexpr u32 KEYBOARD_TEXT_MAX_BYTES = 255;
inline constexpr u32 RECORDING_REMOTES = 4;
inline constexpr u32 RECORDING_HEADER_BYTES = 20;
inline constexpr u32 RECORDING_OPEN_FRAME_COUNT = 0xFFFFFFFFu;
// Smallest encodings, used to bound counts before anything is allocated.
inline constexpr u32 RECORDING_REMOTE_MIN_BYTES = 22;
inline constexpr u32 RECORDING_FRAME_MIN_BYTES = 4 + RECORDING_REMOTES * RECORDING_REMOTE_MIN_BYTES;
inline constexpr u32 RECORDING_SAMPLE_BYTES = 20;
inline constexpr u32 RECORDING_CLASSIC_BYTES = 16;
// Files above this size are refused rather than read into memory.
inline constexpr u64 RECORDING_FILE_MAX_BYTES = 256ull * 1024 * 1024;
inline constexpr f32 ACCEL_LIMIT_G = 16.0f;
inline constexpr u32 DEFAULT_SAMPLE_RATE_HZ = 200;
inline constexpr u32 DEFAULT_FRAME_RATE_MILLIHZ = 60000;

enum Extension : u8
{
    Extension_None = 0,
    Extension_Classic = 1,
    Extension_MotionPlus = 2,
    Extension_Count = 3,
};

enum ClassicStick : u32
{
    ClassicStick_LeftX = 0,
    ClassicStick_LeftY = 1,
    ClassicStick_RightX = 2,
    ClassicStick_RightY = 3,
    ClassicStick_Count = 4,
};

struct AccelSample
{
    u64 timeMicroseconds = 0;
    f32 x = 0.0f;
    f32 y = 0.0f;
    f32 z = 0.0f;

    bool operator==(const AccelSample&) const = default;
};

struct PointerState
{
    f32 x = 0.0f;
    f32 y = 0.0f;
    f32 distance = 0.0f;
    u8 valid = 0;

    bool operator==(const PointerState&) const = default;
};

// One remote during one frame.
struct RemoteFrame
{
    bool connected = false;
    Extension extension = Extension_None;
    u8 battery = 0;
    u16 buttons = 0;
    u16 classicButtons = 0;
    std::array<f32, ClassicStick_Count> classicSticks = {};
    PointerState pointer;
    std::vector<AccelSample> samples; // oldest first

    bool operator==(const RemoteFrame&) const = default;
};

// What the console's virtual keyboard is given in a frame: the player types
// a text (it replaces the keyboard's text), confirms it, or cancels.
enum KeyboardKind : u8
{
    Keyboard_None = 0,
    Keyboard_Type = 1,
    Keyboard_Close = 2,
    Keyboard_Cancel = 3,
    Keyboard_Count = 4,
};

struct KeyboardLine
{
    KeyboardKind kind = Keyboard_None;
    std::string text; // Keyboard_Type only

    bool operator==(const KeyboardLine&) const = default;
};

// The line's rules: a known kind, a text only for Keyboard_Type, of 1 to
// KEYBOARD_TEXT_MAX_BYTES bytes without control characters.
bool checkKeyboardLine(const KeyboardLine& line, std::string& message);

struct RecordedFrame
{
    std::array<RemoteFrame, RECORDING_REMOTES> remotes;
    KeyboardLine keyboard;

    bool operator==(const RecordedFrame&) const = default;
};

struct Recording
{
    u32 sampleRateHz = DEFAULT_SAMPLE_RATE_HZ;
    u32 frameRateMilliHz = DEFAULT_FRAME_RATE_MILLIHZ;
    std::vector<RecordedFrame> frames;

    bool operator==(const Recording&) const = default;
};

struct RecordingError
{
    u64 offset = 0;
    std::string message;

    // "byte <offset>: <message>"
    std::string describe() const;
};

// Checks one remote record against the rules above. `previousTime` is the
// time of the remote's last sample before this frame (0 at the start). On a
// fault, `fieldOffset` is the offset of the faulty field within the record's
// encoding and `message` says what is wrong.
bool checkRemoteFrame(const RemoteFrame& remote, u64 previousTime, u32& fieldOffset, std::string& message);
// Header values in range.
bool checkRates(u32 sampleRateHz, u32 frameRateMilliHz, std::string& message);

// Appends the 20-byte header.
void appendRecordingHeader(std::vector<u8>& out, u32 sampleRateHz, u32 frameRateMilliHz, u32 frameCount,
                           u32 version = RECORDING_VERSION);
// Appends one frame after checking it; `lastTimes` carries each remote's last
// sample time from frame to frame. False (nothing appended) on a bad frame,
// and on a keyboard line in a version 1 recording.
bool appendRecordingFrame(std::vector<u8>& out, const RecordedFrame& frame, u32 frameIndex,
                          std::array<u64, RECORDING_REMOTES>& lastTimes, std::string& error,
                          u32 version = RECORDING_VERSION);

// The whole recording as bytes; false with a message for a recording that
// breaks the rules.
bool encodeRecording(const Recording& recording, std::vector<u8>& out, std::string& error);
// Reads a recording from bytes; false with the offset and reason on any fault,
// `out` then being empty.
bool decodeRecording(const u8* data, size_t size, Recording& out, RecordingError& error);

bool saveRecordingFile(const char* path, const Recording& recording, std::string& error);
// The whole recording in memory: for files up to RECORDING_FILE_MAX_BYTES.
// Longer ones are read frame by frame with a RecordingReader.
bool loadRecordingFile(const char* path, Recording& out, RecordingError& error);

// Reads a recording one frame at a time, from memory or from a file through
// a small window, so a long session costs constant memory. The header is read
// by open; every fault is sticky and named by offset like decodeRecording's.
class RecordingReader
{
public:
    RecordingReader();
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    bool open(const char* path);
    bool openMemory(const u8* data, size_t size);
    // Back to the first frame of the opened file (false for memory).
    bool rewind();
    // The next frame; false at the end (failed() false) or on a fault.
    bool next(RecordedFrame& frame);

    bool failed() const;
    const RecordingError& error() const;
    u32 sampleRateHz() const;
    u32 frameRateMilliHz() const;
    // RECORDING_OPEN_FRAME_COUNT when the writer never closed the file.
    u32 frameCount() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::string m_path;
};

} // namespace remote
