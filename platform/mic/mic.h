#pragma once

// Host stand-in for the console's USB microphone library. Up to four
// microphone ports; each port holds a plugged or unplugged device. A started
// device hands its samples (48 kHz, mono, 16-bit, least significant byte
// first) to the data callback in packets of 10 ms, paced by the console
// clock: packets fall due as console time passes and are delivered whenever
// the library is asked for its available bytes (or by hostPump), so a
// headless run hears the same samples every time.
//
// Back ends: null (no microphone: every probe finds no device), silence (a
// microphone on port 0 delivering zeros) and file (a microphone on port 0
// delivering a WAV file's samples, then silence).
//
// Fault switches let tests plug, unplug, press buttons and make any call
// answer an error; every mute and volume call is recorded.

#include "core/Types.h"

#include <string>
#include <vector>

namespace nmic
{

inline constexpr u32 MAX_DEVICES = 4;
inline constexpr u32 SAMPLE_RATE = 48000;
inline constexpr u32 PACKET_MS = 10;
inline constexpr u32 PACKET_BYTES = SAMPLE_RATE / 1000 * PACKET_MS * 2;

enum Err : s32
{
    Err_Ok = 0,
    Err_NoDevice = -1,
    Err_Invalid = -2,
    Err_NotInitialized = -3,
    Err_Busy = -4,
    Err_NotOpen = -5,
    Err_FirmwareVersion = -6,
    Err_Timeout = -7,
    Err_UsbAborted = -8,
    Err_UsbDataDrop = -9,
    Err_InvalidDevice = -10,
    Err_Fatal = -100,
};

enum Type : s32
{
    Type_Unknown = 0,
    // Wired and wireless models with two volume buttons.
    Type_ButtonsWired = 1,
    Type_ButtonsWireless = 2,
    // A plain microphone without buttons.
    Type_Plain = 3,
};

struct Desc
{
    Type type = Type_Unknown;
    u32 formats = 0;
    s16 minVolume = 0;
    s16 maxVolume = 0;
};

struct OpenParam
{
    u32 bufferMilliseconds = 0;
    u32 samplingFreq = 0;
    u32 bitResolution = 0;
    u32 channels = 0;
};

// 0 is "no handle".
using Handle = u32;
// Called with each packet and the user value given to start.
using DataCallback = void (*)(const void* data, u32 size, s32 user);
// Called with a transfer error of the port.
using ErrorCallback = void (*)(Err error, s32 port);

enum Button : u8
{
    Button_None = 0,
    Button_1 = 1,
    Button_2 = 2,
};

// Work memory the library needs for `count` microphones.
u32 getWorkSize(u32 count);
// Err_FirmwareVersion when the fault switch says the firmware is unsupported.
Err init(void* work, u32 count);
void quit();
bool isInitialised();
void setErrorCallback(s32 port, ErrorCallback callback);
// Fills `desc` from the device plugged in at the port.
Err probe(s32 port, Desc* desc);
Err open(s32 port, const OpenParam& param, Handle* handle);
// Packets start falling due from now on.
Err start(Handle handle, DataCallback callback, s32 user);
Err close(Handle handle);
Err getButton(Handle handle, u8* button);
// Delivers the packets that fell due; bytes waiting, negative once the device
// has gone.
s32 getAvailableBytes(Handle handle);
Err setMute(Handle handle, bool mute);
Err setVolume(Handle handle, s16 volume);
// Drops what the device buffered.
Err flush(Handle handle);

// ---------------------------------------------------------------- host side
enum Call : u32
{
    Call_Probe,
    Call_Open,
    Call_Start,
    Call_Close,
    Call_SetMute,
    Call_SetVolume,
    Call_Count,
};

// Back ends; each replaces the devices. The file back end reads a 48 kHz mono
// 16-bit PCM WAV; any other content is refused with `error` filled in.
void hostUseNull();
void hostUseSilence();
bool hostUseFile(const std::string& path, std::string* error);
// Samples a plugged port delivers (then silence).
void hostSetSamples(s32 port, std::vector<s16> samples);
// Plugging leaves the device closed; unplugging makes its handle fail.
void hostPlug(s32 port, bool plugged, Type type = Type_ButtonsWired);
void hostSetButton(s32 port, u8 button);
// The next `count` calls of `call` answer `error`.
void hostFailNext(Call call, Err error, u32 count = 1);
// Reports a transfer error through the port's error callback.
void hostRaiseTransferError(s32 port, Err error);
void hostSetFirmwareUnsupported(bool unsupported);
// Delivers every packet due on every started port.
void hostPump();

struct MuteCall
{
    s32 port;
    bool mute;
};
struct VolumeCall
{
    s32 port;
    s16 volume;
};
std::vector<MuteCall> hostMuteCalls();
std::vector<VolumeCall> hostVolumeCalls();
u32 hostPacketsDelivered(s32 port);
bool hostIsStarted(s32 port);
// Volume range every device reports.
inline constexpr s16 HOST_MIN_VOLUME = 0;
inline constexpr s16 HOST_MAX_VOLUME = 100;

// ---------------------------------------------------------------- WAV
// Reads a RIFF WAVE image: checks every chunk against the bytes left. Only
// 48 kHz mono 16-bit PCM is accepted; false with a message otherwise.
bool parseWav(const u8* data, size_t size, std::vector<s16>* samples, std::string* error);
// A 48 kHz mono 16-bit PCM WAV image of the samples.
std::vector<u8> makeWav(const std::vector<s16>& samples);

} // namespace nmic
