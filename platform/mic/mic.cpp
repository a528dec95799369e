/*
 * Simulates microphone ports that play stored samples at the pace of the console clock. The state
 * sits in one MicLibrary behind one mutex: the host functions choose the devices, their samples
 * and the faults, while the library calls work on the same devices through handles. init must come
 * before probe and open, open yields the handle that start needs, and start sets the time from
 * which packets are counted. No thread runs here; getAvailableBytes and hostPump call micDeliver,
 * which works out how many packets are due, fills each under the lock and hands it to the data
 * callback with the lock released.
 */
#include "platform/mic/mic.h"

#include "platform/os/os.h"

#include <fstream>
#include <iterator>
#include <mutex>

namespace nmic
{

namespace
{

struct MicDevice
{
    bool plugged = false;
    Type type = Type_ButtonsWired;
    std::vector<s16> samples;
    // Open state; a handle carries the generation it was opened with, so a
    // handle kept past a close or an unplug is refused.
    bool open = false;
    // Raised by each open and each reset and never set back, so a handle from an earlier open does
    // not match the current one.
    u32 generation = 0;
    bool started = false;
    DataCallback callback = nullptr;
    s32 user = 0;
    os::Tick startTick = 0;
    u64 packetsDue = 0;
    u64 packetsSent = 0;
    // Index of the next sample to play. Neither open nor start rewinds it, so a reopened device
    // goes on where it stopped; hostSetSamples and a reset return it to 0.
    size_t readAt = 0;
    bool muted = false;
    s16 volume = 0;
    u8 button = Button_None;
    ErrorCallback errorCallback = nullptr;
};

struct MicLibrary
{
    // Guards the members below. It is not recursive: a function holding it must not call another
    // that takes it, nor run a user callback.
    std::mutex lock;
    bool initialised = false;
    bool firmwareUnsupported = false;
    MicDevice devices[MAX_DEVICES];
    Err failWith[Call_Count] = {};
    u32 failCount[Call_Count] = {};
    std::vector<MuteCall> muteCalls;
    std::vector<VolumeCall> volumeCalls;
};

MicLibrary& micLib()
{
    static MicLibrary library;
    return library;
}

bool micValidPort(s32 port) { return port >= 0 && port < s32(MAX_DEVICES); }

// Answer of a call the fault switch makes fail; Err_Ok when none. Called
// with the lock held.
Err micInjected(MicLibrary& lib, Call call)
{
    if (lib.failCount[call] == 0)
        return Err_Ok;
    // One count is used up per call that gets this far. With a count of 2, two calls get the
    // stored error and the third runs normally.
    --lib.failCount[call];
    return lib.failWith[call];
}

// The device a handle names, or null. Called with the lock held.
MicDevice* micDeviceOf(MicLibrary& lib, Handle handle, s32* portOut = nullptr)
{
    if (handle == 0)
        return nullptr;
    // Undoes the packing done in open, where the 1 added keeps 0 free for "no handle". Handle 15
    // gives 14 % 4 = port 2 and 14 / 4 = generation 3. The remainder keeps the port in range for
    // any handle value.
    const s32 port = s32((handle - 1) % MAX_DEVICES);
    const u32 generation = (handle - 1) / MAX_DEVICES;
    MicDevice& device = lib.devices[port];
    if (!device.open || device.generation != generation)
        return nullptr;
    if (portOut)
        *portOut = port;
    return &device;
}

void micResetDevices(MicLibrary& lib)
{
    for (MicDevice& device : lib.devices)
    {
        // The error callback belongs to the port's user, not to the device, so it outlives a
        // change of back end. The generation has to carry over too: if it fell back to 0, the next
        // open on port 0 would give out handle 5 again, the same as the first one ever opened.
        const ErrorCallback keep = device.errorCallback;
        const u32 generation = device.generation + 1;
        device = MicDevice{};
        device.errorCallback = keep;
        device.generation = generation;
    }
}

// Delivers the due packets of one port outside the lock: the callback may
// take locks of its own.
void micDeliver(s32 port)
{
    MicLibrary& lib = micLib();
    const os::Tick packetTicks = os::millisecondsToTicks(PACKET_MS);
    for (;;)
    {
        u8 packet[PACKET_BYTES];
        DataCallback callback = nullptr;
        s32 user = 0;
        {
            // The lock is taken afresh for each packet, so a callback that closes or unplugs the
            // device ends the loop before the next packet.
            std::lock_guard<std::mutex> guard(lib.lock);
            MicDevice& device = lib.devices[port];
            if (!device.started || !device.plugged)
                return;
            const os::Tick now = os::getTime();
            // Whole packets since start, rounded down: 25 ms after it 2 are due, and with none
            // sent yet the loop delivers both. A clock at or behind the start tick gives 0.
            device.packetsDue = now > device.startTick ? u64((now - device.startTick) / packetTicks) : 0;
            if (device.packetsSent >= device.packetsDue)
                return;
            for (u32 i = 0; i < PACKET_BYTES / 2; ++i)
            {
                s16 sample = 0;
                // Past the last sample the packet is filled up with zeros, so delivery goes on as
                // silence and does not stop.
                if (device.readAt < device.samples.size())
                    sample = device.samples[device.readAt++];
                // Muting comes after the read, so the samples are used up all the same and
                // unmuting resumes at the current position, not where the mute began.
                if (device.muted)
                    sample = 0;
                packet[2 * i] = u8(u16(sample));
                packet[2 * i + 1] = u8(u16(sample) >> 8);
            }
            // Counted before the callback runs, so a callback that asks for the available bytes
            // again is not handed the same packet twice.
            ++device.packetsSent;
            callback = device.callback;
            user = device.user;
        }
        if (callback)
            callback(packet, PACKET_BYTES, user);
    }
}

} // namespace

u32 getWorkSize(u32 count) { return 4096 * count; }

// The work memory is not touched, and calling this again while initialised does no harm.
Err init(void*, u32)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (lib.firmwareUnsupported)
        return Err_FirmwareVersion;
    lib.initialised = true;
    return Err_Ok;
}

void quit()
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.initialised = false;
    // Clearing `open` is enough to make the old handles fail. Plugged state and samples stay, so a
    // later init finds the same devices.
    for (MicDevice& device : lib.devices)
    {
        device.open = false;
        device.started = false;
        device.callback = nullptr;
        device.errorCallback = nullptr;
    }
}

bool isInitialised()
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    return lib.initialised;
}

void setErrorCallback(s32 port, ErrorCallback callback)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (micValidPort(port))
        lib.devices[port].errorCallback = callback;
}

Err probe(s32 port, Desc* desc)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!lib.initialised)
        return Err_NotInitialized;
    if (!micValidPort(port) || !desc)
        return Err_Invalid;
    // Runs after the argument checks, so a call refused by them does not use up an injected
    // failure. An injected Err_Ok counts as no failure and the call goes on.
    if (const Err injected = micInjected(lib, Call_Probe))
        return injected;
    const MicDevice& device = lib.devices[port];
    if (!device.plugged)
        return Err_NoDevice;
    desc->type = device.type;
    desc->formats = 1;
    desc->minVolume = HOST_MIN_VOLUME;
    desc->maxVolume = HOST_MAX_VOLUME;
    return Err_Ok;
}

Err open(s32 port, const OpenParam& param, Handle* handle)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!lib.initialised)
        return Err_NotInitialized;
    if (!micValidPort(port) || !handle || param.samplingFreq != SAMPLE_RATE || param.bitResolution != 16 ||
        param.channels != 1)
        return Err_Invalid;
    if (const Err injected = micInjected(lib, Call_Open))
        return injected;
    MicDevice& device = lib.devices[port];
    if (!device.plugged)
        return Err_NoDevice;
    if (device.open)
        return Err_Busy;
    device.open = true;
    // Raised before the handle is built, so the handle carries the new value. The first open of
    // port 0 on a fresh library gives 1 * 4 + 0 + 1 = 5.
    ++device.generation;
    device.started = false;
    device.muted = false;
    device.volume = HOST_MIN_VOLUME;
    *handle = Handle(device.generation * MAX_DEVICES + u32(port) + 1);
    return Err_Ok;
}

Err start(Handle handle, DataCallback callback, s32 user)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    MicDevice* device = micDeviceOf(lib, handle);
    if (!device)
        return Err_NotOpen;
    if (const Err injected = micInjected(lib, Call_Start))
        return injected;
    if (!device->plugged)
        return Err_NoDevice;
    device->started = true;
    device->callback = callback;
    device->user = user;
    // The start tick and the sent count must be reset together: a count left from an earlier run
    // would hold back packets until the new due count had passed it.
    device->startTick = os::getTime();
    device->packetsSent = 0;
    return Err_Ok;
}

Err close(Handle handle)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    MicDevice* device = micDeviceOf(lib, handle);
    if (!device)
        return Err_NotOpen;
    if (const Err injected = micInjected(lib, Call_Close))
        return injected;
    // An injected failure above leaves the device open. From here on the close takes effect even
    // when the device is unplugged, and Err_NoDevice merely reports that.
    device->open = false;
    device->started = false;
    device->callback = nullptr;
    return device->plugged ? Err_Ok : Err_NoDevice;
}

Err getButton(Handle handle, u8* button)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    MicDevice* device = micDeviceOf(lib, handle);
    if (!device || !button)
        return Err_NotOpen;
    if (!device->plugged)
        return Err_NoDevice;
    *button = device->button;
    return Err_Ok;
}

s32 getAvailableBytes(Handle handle)
{
    s32 port = -1;
    {
        MicLibrary& lib = micLib();
        std::lock_guard<std::mutex> guard(lib.lock);
        MicDevice* device = micDeviceOf(lib, handle, &port);
        if (!device)
            return Err_NotOpen;
        if (!device->plugged)
            return Err_NoDevice;
    }
    // Called after the guard's scope has ended, because micDeliver takes the same lock. The
    // packets due go straight to the callback, so no bytes are left waiting and the answer is 0.
    micDeliver(port);
    return 0;
}

Err setMute(Handle handle, bool mute)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    s32 port = -1;
    MicDevice* device = micDeviceOf(lib, handle, &port);
    if (!device)
        return Err_NotOpen;
    // Recorded before the injected failure and the plug check, so calls that fail there are listed
    // too. A call with a refused handle is not.
    lib.muteCalls.push_back({port, mute});
    if (const Err injected = micInjected(lib, Call_SetMute))
        return injected;
    if (!device->plugged)
        return Err_NoDevice;
    device->muted = mute;
    return Err_Ok;
}

Err setVolume(Handle handle, s16 volume)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    s32 port = -1;
    MicDevice* device = micDeviceOf(lib, handle, &port);
    if (!device)
        return Err_NotOpen;
    lib.volumeCalls.push_back({port, volume});
    if (const Err injected = micInjected(lib, Call_SetVolume))
        return injected;
    if (!device->plugged)
        return Err_NoDevice;
    // A value out of range is refused, not clamped, and the old volume stays; the attempt is
    // already recorded by then.
    if (volume < HOST_MIN_VOLUME || volume > HOST_MAX_VOLUME)
        return Err_Invalid;
    device->volume = volume;
    return Err_Ok;
}

Err flush(Handle handle)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    MicDevice* device = micDeviceOf(lib, handle);
    if (!device)
        return Err_NotOpen;
    // Whatever fell due until now is dropped rather than delivered late.
    if (device->started)
    {
        const os::Tick packetTicks = os::millisecondsToTicks(PACKET_MS);
        const os::Tick now = os::getTime();
        const u64 due = now > device->startTick ? u64((now - device->startTick) / packetTicks) : 0;
        if (due > device->packetsSent)
        {
            // Skips the samples of the dropped packets so that playback stays in step with the
            // clock. With 1 packet sent and 3 due, 2 * 480 = 960 samples are passed over. The
            // index may end beyond the last sample, which micDeliver plays as silence.
            device->readAt += size_t(due - device->packetsSent) * (PACKET_BYTES / 2);
            device->packetsSent = due;
        }
    }
    return Err_Ok;
}

// ---------------------------------------------------------------- host side

void hostUseNull()
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    // Open handles are refused from here on. Whether the library is initialised does not change,
    // so a back end can be chosen before or after init.
    micResetDevices(lib);
    for (u32 c = 0; c < Call_Count; ++c)
        lib.failCount[c] = 0;
    lib.muteCalls.clear();
    lib.volumeCalls.clear();
    lib.firmwareUnsupported = false;
}

void hostUseSilence()
{
    hostUseNull();
    hostPlug(0, true);
}

bool hostUseFile(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (error)
            *error = "cannot read the microphone file " + path;
        return false;
    }
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<s16> samples;
    std::string why;
    // Parsed before anything is reset, so an unreadable or refused file leaves the current devices
    // as they were.
    if (!parseWav(bytes.data(), bytes.size(), &samples, &why))
    {
        if (error)
            *error = path + ": " + why;
        return false;
    }
    // The reset has to come first, since it would wipe the samples and the plugged state set by
    // the next two calls.
    hostUseNull();
    hostSetSamples(0, std::move(samples));
    hostPlug(0, true);
    return true;
}

void hostSetSamples(s32 port, std::vector<s16> samples)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!micValidPort(port))
        return;
    lib.devices[port].samples = std::move(samples);
    lib.devices[port].readAt = 0;
}

void hostPlug(s32 port, bool plugged, Type type)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!micValidPort(port))
        return;
    MicDevice& device = lib.devices[port];
    device.plugged = plugged;
    device.type = type;
    // `open` is left alone, so the holder of the handle gets Err_NoDevice and can still close it.
    // Packets need a new start after plugging in again.
    if (!plugged)
        device.started = false;
}

void hostSetButton(s32 port, u8 button)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (micValidPort(port))
        lib.devices[port].button = button;
}

void hostFailNext(Call call, Err error, u32 count)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (call >= Call_Count)
        return;
    lib.failWith[call] = error;
    // Replaces a count still pending instead of adding to it; a count of 0 cancels the failure.
    lib.failCount[call] = count;
}

void hostRaiseTransferError(s32 port, Err error)
{
    ErrorCallback callback = nullptr;
    {
        MicLibrary& lib = micLib();
        std::lock_guard<std::mutex> guard(lib.lock);
        if (!micValidPort(port))
            return;
        // Copied under the lock and called after its release, so the callback may use the library
        // itself.
        callback = lib.devices[port].errorCallback;
    }
    if (callback)
        callback(error, port);
}

void hostSetFirmwareUnsupported(bool unsupported)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.firmwareUnsupported = unsupported;
}

void hostPump()
{
    for (s32 port = 0; port < s32(MAX_DEVICES); ++port)
        micDeliver(port);
}

std::vector<MuteCall> hostMuteCalls()
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    // Returns a copy made under the lock, so the caller can read it while further calls are
    // recorded.
    return lib.muteCalls;
}

std::vector<VolumeCall> hostVolumeCalls()
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    return lib.volumeCalls;
}

u32 hostPacketsDelivered(s32 port)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    // The count begins again at 0 with each start; a port out of range gives 0.
    return micValidPort(port) ? u32(lib.devices[port].packetsSent) : 0;
}

bool hostIsStarted(s32 port)
{
    MicLibrary& lib = micLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    return micValidPort(port) && lib.devices[port].started;
}

} // namespace nmic
