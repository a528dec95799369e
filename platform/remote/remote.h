#pragma once

// Host stand-in for the console's remote libraries: four remote channels with
// connection notifications, accelerometer samples carrying the buttons and
// pointer of their frame, extension detection (classic controller,
// motion-plus), the pointer switch, the rumble motor, link status (battery)
// and the remote loudspeaker link.
//
// One source feeds the remotes, chosen at start-up: `null` (no remote ever
// connects), `file` (the replay of a remote recording, RemoteRecording.h),
// optionally wrapped by a recorder that writes every frame the source gave to
// a new recording, so that a session can be captured and replayed.
//
// Time moves only through advanceFrame(): the input adapter calls it once at
// the start of each per-frame read, and each call delivers exactly one frame
// of the source. Replays are therefore exact whatever the host's speed.
//
// Samples: each channel buffers up to SAMPLE_CAPACITY samples between two
// takeSamples() calls; when more arrive the oldest are dropped and counted.
//
// Threads: every call is safe from any thread (one internal lock). Callbacks
// run on the thread whose call triggered them, after that lock is released,
// so they may call back into this layer.

#include "core/Types.h"
#include "platform/remote/RemoteRecording.h"

#include <array>
#include <string>
#include <vector>

namespace remote
{

inline constexpr s32 CHANNEL_COUNT = 4;
inline constexpr u32 SAMPLE_CAPACITY = 64;
inline constexpr u32 SPEAKER_PACKET_MAX_BYTES = 20;
// Stream packets each channel keeps for takeSpeakerPackets(); older ones go.
inline constexpr u32 SPEAKER_PACKETS_KEPT = 4096;
inline constexpr u8 BATTERY_LEVEL_MAX = 4;
// At or below this level the battery counts as low.
inline constexpr u8 BATTERY_LEVEL_LOW = 1;

// Results of the calls and of the callbacks.
enum Result : s32
{
    Result_Ok = 0,
    Result_NoController = -1, // nothing connected on the channel (also: the link went down)
    Result_Busy = -2,         // try again later (a pending request, a busy link)
    Result_Refused = -3,      // the device's state does not allow it
    Result_BadArgument = -4,
};

// Bits of the remote's held-button word.
enum RemoteButton : u16
{
    RemoteButton_Left = 0x0001,
    RemoteButton_Right = 0x0002,
    RemoteButton_Down = 0x0004,
    RemoteButton_Up = 0x0008,
    RemoteButton_Plus = 0x0010,
    RemoteButton_Two = 0x0100,
    RemoteButton_One = 0x0200,
    RemoteButton_B = 0x0400,
    RemoteButton_A = 0x0800,
    RemoteButton_Minus = 0x1000,
    RemoteButton_Home = 0x8000,
};

// Bits of the classic controller's held-button word.
enum ClassicButton : u16
{
    ClassicButton_Up = 0x0001,
    ClassicButton_Left = 0x0002,
    ClassicButton_ZR = 0x0004,
    ClassicButton_X = 0x0008,
    ClassicButton_A = 0x0010,
    ClassicButton_Y = 0x0020,
    ClassicButton_B = 0x0040,
    ClassicButton_ZL = 0x0080,
    ClassicButton_R = 0x0200,
    ClassicButton_Plus = 0x0400,
    ClassicButton_Home = 0x0800,
    ClassicButton_Minus = 0x1000,
    ClassicButton_L = 0x2000,
    ClassicButton_Down = 0x4000,
    ClassicButton_Right = 0x8000,
};

// What a device query finds on a channel.
enum DeviceType : u32
{
    DeviceType_Remote = 0, // a remote without extension
    DeviceType_Classic = 2,
    DeviceType_MotionPlus = 5,
    DeviceType_NoDevice = 253,
};

enum SpeakerCommand : u32
{
    SpeakerCommand_Off = 0,
    SpeakerCommand_On = 1,
    SpeakerCommand_Mute = 2,
    SpeakerCommand_Unmute = 3,
    SpeakerCommand_Play = 4,
};

// Fault switches per channel, so tests can drive the engine's failure paths.
enum Fault : u32
{
    Fault_DropConnection = 0, // from the next frame the remote is gone, until the switch is cleared
    Fault_QueryBusy,          // queryDevice answers Result_Busy
    Fault_StatusFails,        // status requests complete with Result_NoController
    Fault_StreamBusy,         // the loudspeaker link takes no data
    Fault_SpeakerFails,       // speaker commands complete with Result_Refused
    Fault_SpeakerCallbackLost, // speaker commands take effect but their callback never runs
    Fault_Count,
};

enum SourceKind : u32
{
    Source_Null = 0,
    Source_File = 1,
};

// One accelerometer sample with the state of its frame.
struct Sample
{
    u64 timeMicroseconds = 0; // since the start of the session (or recording)
    f32 accX = 0.0f;          // g
    f32 accY = 0.0f;
    f32 accZ = 0.0f;
    u16 buttons = 0;        // RemoteButton bits held
    u16 classicButtons = 0; // ClassicButton bits held (0 without classic controller)
    std::array<f32, ClassicStick_Count> classicSticks = {};
    PointerState pointer; // validity 0 while the pointer is switched off
    DeviceType device = DeviceType_Remote;
};

struct LinkStatus
{
    u8 batteryLevel = 0; // 0..BATTERY_LEVEL_MAX
    bool batteryLow = false;
    bool pointerActive = false;
    bool speakerOn = false;
    bool motorRunning = false;
    bool extensionAttached = false;
};

struct SpeakerStats
{
    bool on = false;
    bool playing = false;
    bool muted = false;
    u32 packets = 0; // stream packets taken since the channel connected
    u64 bytes = 0;
};

struct Config
{
    SourceKind source = Source_Null;
    // Source_File: the recording to replay, from `replay` when set, else read from `replayPath`.
    std::string replayPath;
    const Recording* replay = nullptr;
    // When not empty, every frame the source gives is also written there.
    std::string recordPath;
};

// reason: Result_Ok when the remote connected, Result_NoController when it went away.
using ConnectCallback = void (*)(s32 chan, s32 reason, void* context);
using ExtensionCallback = void (*)(s32 chan, DeviceType device, void* context);
using StatusCallback = void (*)(s32 chan, s32 result, const LinkStatus& status, void* context);
using CommandCallback = void (*)(s32 chan, s32 result, void* context);

// ---------------------------------------------------------------- session
// Starts a session with the given source. A session still running is ended
// first (call shutdown() before to learn whether its recording was complete).
// False with `error` when the recording to replay cannot be loaded or the
// recording cannot be created; the layer then runs as `null`.
bool init(const Config& config, std::string* error = nullptr);
// Ends the session: finishes the recording, forgets callbacks and state. False
// with `error` when the recording could not be written completely.
bool shutdown(std::string* error = nullptr);
// The configuration asked by the environment: QK_REMOTE_REPLAY=<recording>
// selects `file`, QK_REMOTE_RECORD=<path> adds the recorder.
Config configFromEnvironment();
// Takes the source's next frame: connection changes (callbacks), the frame's
// samples into the channels' buffers, completion of status requests. Answers
// false once a replay is past its last frame: the remotes then keep their
// last state and give no more samples.
bool advanceFrame();
// Frames delivered since init.
u64 frameCount();
// What the last frame gave the console's virtual keyboard (a typed text, a
// confirmation or a cancel); Keyboard_None once taken, and on frames without.
KeyboardLine takeKeyboardLine();

// ---------------------------------------------------------------- connection
// Called on every connection change of the channel; null removes it.
void watchConnection(s32 chan, ConnectCallback callback, void* context);
// Called when a connected remote's extension changes; null removes it.
void watchExtension(s32 chan, ExtensionCallback callback, void* context);
bool isConnected(s32 chan);
// Cuts the link from the console side: reads fail at once, the connection
// callback reports it with the next frame, and the remote stays away until
// its source disconnects and connects it again.
Result dropLink(s32 chan);
// What is attached: Result_Ok with the type, Result_Busy (type
// DeviceType_NoDevice) while detection is not finished, Result_NoController.
Result queryDevice(s32 chan, DeviceType* device);

// ---------------------------------------------------------------- samples
// Moves the channel's buffered samples into `out`, newest first (out[0] is the
// newest), at most `capacity`; older ones that do not fit are dropped and
// counted. Answers the count; `result` (optional) gets Result_Ok, or
// Result_NoController (count 0) when nothing is connected.
u32 takeSamples(s32 chan, Sample* out, u32 capacity, Result* result);
// Empties every channel's buffer (not counted as dropped).
void clearSamples();
// Samples dropped on the channel since init.
u64 droppedSamples(s32 chan);

// ---------------------------------------------------------------- pointer
// Where a switched-on pointer reports a remote that has not seen the screen
// since it connected: far below the screen (validity 0), as a remote held
// down at the floor, so its cursor starts out of sight instead of at the
// screen's centre. Once it has pointed, a lost sight reports what the source
// gives.
inline constexpr PointerState NOT_POINTING = {0.0f, 10.0f, 0.0f, 0};

// Switches the pointer camera; samples of later frames report the pointer only
// while it is on. Off after every connection.
Result setPointerActive(s32 chan, bool active);
bool pointerActive(s32 chan);

// ---------------------------------------------------------------- rumble
// The owner's rumble setting (system configuration).
bool motorAllowed();
// Runs or stops the motor; running is refused while motorAllowed() is false.
Result setMotor(s32 chan, bool on);
bool motorRunning(s32 chan);
// Times the motor went from stopped to running since init.
u32 motorStarts(s32 chan);

// ---------------------------------------------------------------- status
// Asks for the link status; the callback runs with the next frame. One
// request per channel at a time (Result_Busy otherwise).
Result requestStatus(s32 chan, StatusCallback callback, void* context);
// The status now, without waiting.
Result linkStatus(s32 chan, LinkStatus* out);

// ---------------------------------------------------------------- speaker
// Sends a loudspeaker command. Result_NoController when nothing is connected
// (the callback is then not called); otherwise the callback, when given, runs
// before the call returns with the command's outcome.
Result speakerCommand(s32 chan, SpeakerCommand command, CommandCallback callback, void* context);
// True when the link takes a stream packet now (speaker on and playing).
bool streamReady(s32 chan);
// One encoded packet of 1..SPEAKER_PACKET_MAX_BYTES bytes. Result_Busy when
// the link is not ready; the bytes are counted and go nowhere.
Result pushSpeakerData(s32 chan, const u8* data, u32 size);
SpeakerStats speakerStats(s32 chan);
// One stream packet as the remote received it.
struct SpeakerPacket
{
    u64 frame = 0; // frameCount() when it arrived
    std::vector<u8> bytes;
};
// Hands over (and forgets) the packets the channel's speaker took since the
// last call, oldest first: what the remote would have played.
std::vector<SpeakerPacket> takeSpeakerPackets(s32 chan);

// ---------------------------------------------------------------- faults
void setFault(s32 chan, Fault fault, bool on);

} // namespace remote
