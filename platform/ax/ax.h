#pragma once

// Host stand-in for the console's audio voice library: 96 software voices
// that read DSP-ADPCM or 16-bit PCM from one sample arena, resample, filter
// and mix them into 32 kHz stereo frames of 96 samples, plus four remote
// outputs at 6 kHz. Frames are made on the audio thread (see AudioOutput.h);
// once per frame, before the frame is mixed, the registered frame callback
// runs there under the interrupt lock.
//
// Every call is safe from any thread: voice calls take the interrupt lock
// themselves, as the console's calls mask interrupts.

#include "core/Types.h"

#include <vector>

namespace ax
{

inline constexpr u32 SAMPLE_RATE = 32000;
inline constexpr u32 FRAME_SAMPLES = 96;
inline constexpr u32 MAX_VOICES = 96;
// Volumes, mix levels and envelope: 0x8000 is unity.
inline constexpr u16 UNITY = 0x8000;
inline constexpr u32 PRIORITY_HIGHEST = 31;
inline constexpr u32 REMOTE_COUNT = 4;
inline constexpr u32 REMOTE_RATE = 6000;
// 96 samples at 32 kHz are exactly 18 at 6 kHz.
inline constexpr u32 REMOTE_FRAME_SAMPLES = FRAME_SAMPLES * REMOTE_RATE / SAMPLE_RATE;
// Remote samples kept for the reader; older ones are overwritten.
inline constexpr u32 REMOTE_RING_SAMPLES = 480;

// ---------------------------------------------------------------- sample arena
// One block of host memory stands for the console's second memory bank.
// Voices address it by 32-bit offsets ("physical addresses"): an ADPCM nibble
// address is 2 x offset, a PCM16 sample address offset / 2. Offset 0 is never
// handed out, so 0 stays "no buffer".

// Replaces the arena by one of `size` bytes (rounded up to 32); false when
// the host refuses or the size leaves no room. Every earlier block is gone.
bool arenaInit(u32 size);
void arenaShutdown();
// A 32-byte-aligned block; null when no room is left. Makes a default arena
// (32 MiB) on first use.
void* arenaAlloc(u32 size);
// Null is ignored; a pointer not from the arena is ignored.
void arenaFree(void* block);
// The offset of a pointer into the arena; 0 when it lies outside.
u32 arenaOffset(const void* pointer);
// The host pointer of an offset; null when it lies outside the arena.
void* arenaPointer(u32 offset);
u32 arenaSize();
u32 arenaBytesInUse();

// ---------------------------------------------------------------- start-up
using FrameCallback = void (*)();
using DmaCallback = void (*)();
using AuxCallback = void (*)(void* data, void* context);
struct Voice;
// Runs under the interrupt lock, when a voice is taken back from its owner.
using DropCallback = void (*)(Voice* voice, void* context);

// Sets up `voiceCount` voices (at most MAX_VOICES); the console's work memory
// is accepted and not used (the voices live on the host heap). Stops and
// frees every voice of an earlier start-up.
void init(u32 voiceCount, void* workMemory);
// Frees every voice and clears every callback.
void quit();
bool isInitialised();
u32 voiceCount();

// Registers the function called before each frame is mixed; answers the one
// it replaces. Null removes it.
FrameCallback setFrameCallback(FrameCallback callback);
// Registers the function called after each frame was handed to the output;
// answers the one it replaces.
DmaCallback setDmaCallback(DmaCallback callback);
// Accepted and kept: the reverbs are inert, so nothing is sent to the aux
// buses and the callbacks are never called.
void setAuxCallback(u32 bus, AuxCallback callback, void* context);
void setCompressor(bool on);
bool isCompressorOn();

// ---------------------------------------------------------------- interrupt lock
// The one lock between callers and the audio thread; the frame callback and
// the mix run under it. Nests on one thread; each lock needs its restore.
// The answer is the depth held before the call (0: the caller had no lock).
u32 lockInterrupts();
void restoreInterrupts(u32 level);

// ---------------------------------------------------------------- voices
enum VoiceState : u32
{
    VoiceState_Stopped = 0,
    VoiceState_Running = 1,
};
enum VoiceType : u32
{
    // At a loop, reloads the ADPCM loop context.
    VoiceType_Normal = 0,
    // At a loop, keeps the history and reads the predictor/scale byte there.
    VoiceType_Stream = 1,
};
enum SampleFormat : u16
{
    SampleFormat_Adpcm = 0,
    SampleFormat_Pcm16 = 10,
};
struct Addresses
{
    bool looping = false;
    SampleFormat format = SampleFormat_Adpcm;
    u32 loop = 0;
    u32 end = 0;
    u32 current = 0;
};
// Decoder state: 8 coefficient pairs (5.11 fixed point), gain,
// predictor/scale byte and the last two output samples.
struct Adpcm
{
    s16 coefficients[16] = {};
    u16 gain = 0;
    u16 predictorScale = 0;
    s16 history1 = 0;
    s16 history2 = 0;
};
struct AdpcmLoop
{
    u16 predictorScale = 0;
    s16 history1 = 0;
    s16 history2 = 0;
};
struct Envelope
{
    u16 volume = 0;
    // Added to the volume after every sample.
    s16 delta = 0;
};
struct Mix
{
    u16 left = 0;
    u16 right = 0;
    u16 remote[REMOTE_COUNT] = {};
    // The remote sends count only while this is on.
    bool remoteOn = false;
};
// y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2, coefficients in 2.14 fixed point
// (the feedback terms already negated), saturated to 16 bits.
struct Biquad
{
    bool on = false;
    s16 b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    s16 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
// Resampling types are kept; every type is linear interpolation for now.
enum ResamplingType : u32
{
    Resampling_Default = 0,
    Resampling_Linear = 1,
    Resampling_None = 2,
};

// A free voice with the given priority (0..31, 31 the most important), reset
// (stopped, silent). With none free, the lowest-priority voice whose priority
// is below `priority` is taken back through its drop callback; otherwise null.
Voice* acquireVoice(u32 priority, DropCallback drop, void* context);
// Stops the voice and returns it; null is ignored.
void freeVoice(Voice* voice);
u32 voiceIndex(const Voice* voice);
u32 voicePriority(const Voice* voice);
void setVoicePriority(Voice* voice, u32 priority);

void setVoiceState(Voice* voice, VoiceState state);
VoiceState getVoiceState(const Voice* voice);
void setVoiceType(Voice* voice, VoiceType type);
void setVoiceAddresses(Voice* voice, const Addresses& addresses);
void setVoiceLooping(Voice* voice, bool looping);
void setVoiceLoopAddress(Voice* voice, u32 address);
void setVoiceEndAddress(Voice* voice, u32 address);
void setVoiceCurrentAddress(Voice* voice, u32 address);
// Where the voice reads next (nibbles for ADPCM, samples for PCM16).
u32 getVoiceCurrentAddress(const Voice* voice);
void setVoiceAdpcm(Voice* voice, const Adpcm& adpcm);
void setVoiceAdpcmLoop(Voice* voice, const AdpcmLoop& loop);
Adpcm getVoiceAdpcm(const Voice* voice);
// The ratio of source samples per output sample, clamped to (0, 8).
void setVoiceResampling(Voice* voice, ResamplingType type, f32 ratio);
void setVoiceRatio(Voice* voice, f32 ratio);
void setVoiceEnvelope(Voice* voice, const Envelope& envelope);
void setVoiceMix(Voice* voice, const Mix& mix);
void setVoiceBiquad(Voice* voice, const Biquad& biquad);
Biquad getVoiceBiquad(const Voice* voice);

// ---------------------------------------------------------------- remote outputs
// Copies up to `count` unread samples of a remote's output; answers how many.
u32 remoteGetSamples(u32 remote, s16* out, u32 count);
// Moves the read position of every remote forward by up to `count` samples.
void remoteAdvance(u32 count);

// ---------------------------------------------------------------- observation and faults
struct Counters
{
    u64 callbacks = 0;
    u64 frames = 0;
    // Running voices mixed in the last frame, and over the run.
    u32 voicesLastFrame = 0;
    u64 voiceFrames = 0;
    // Main-mix samples (left and right counted apart) clipped to 16 bits.
    u64 clippedSamples = 0;
    u64 voicesTakenBack = 0;
};
Counters getCounters();
void resetCounters();

struct Faults
{
    // Every acquire fails.
    bool noVoice = false;
    // Before mixing this frame number (counted from 0), the running or
    // acquired voice of lowest priority is taken back; -1: never.
    s64 takeBackAtFrame = -1;
    // The frame callback is skipped for this many frames (mixing goes on).
    u32 holdCallbackFrames = 0;
    // The host output refuses to open.
    bool noDevice = false;
};
void setFaults(const Faults& faults);
Faults getFaults();

// Keeps every mixed frame: the main mix as interleaved stereo, each remote at
// 6 kHz. Switching on clears what was kept.
void setCapture(bool on);
std::vector<s16> takeMainCapture();
std::vector<s16> takeRemoteCapture(u32 remote);

} // namespace ax
