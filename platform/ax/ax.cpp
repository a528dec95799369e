/*
 * Keeps sample memory and a pool of voices, and mixes the running voices into one stereo frame at
 * a time, plus a low-rate frame for each remote. A caller puts sample data in the arena, calls
 * init(), acquires a voice, sets its addresses and starts it. mixFrame() then runs the frame
 * callback, pulls samples through fetchSample, nextSample and mixVoice, and saturates the sums.
 * Voices and library state sit behind one recursive lock that stands for disabled interrupts, so
 * callbacks may call back into the library. The arena has a lock of its own.
 */
#include "platform/ax/ax.h"

#include "platform/ax/AxDsp.h"
#include "platform/ax/AxMixer.h"
#include "platform/digest/StateDigest.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace ax
{

// ====================================================================== arena
namespace
{
constexpr u32 ARENA_ALIGN = 32;
constexpr u32 DEFAULT_ARENA_SIZE = 32u * 1024u * 1024u;

// Arena memory comes from std::aligned_alloc, so it goes back through std::free, not delete.
struct FreeDeleter
{
    void operator()(u8* p) const { std::free(p); }
};

// The bookkeeping sits in the maps, not in headers between the blocks. Blocks start and end on
// 32-byte boundaries, and inUse is the sum of the used lengths, rounding included.
struct Arena
{
    std::mutex lock;
    std::unique_ptr<u8, FreeDeleter> base;
    u32 size = 0;
    // Free and used blocks by offset; free neighbours are merged.
    std::map<u32, u32> freeBlocks;
    std::map<u32, u32> usedBlocks;
    u32 inUse = 0;
};

Arena& arena()
{
    static Arena s_arena;
    return s_arena;
}

// 40 gives 64. A size above 0xFFFFFFE0 narrows to 0, which arenaAlloc treats as failure.
u32 roundUp32(u64 size) { return u32((size + ARENA_ALIGN - 1) & ~u64(ARENA_ALIGN - 1)); }

// Needs a.lock held. The old arena is dropped first, so its pointers die even when the new size is
// refused. The reserved 32 bytes count towards the size.
bool arenaInitLocked(Arena& a, u32 size)
{
    const u64 rounded = (u64(size) + ARENA_ALIGN - 1) & ~u64(ARENA_ALIGN - 1);
    a.base.reset();
    a.freeBlocks.clear();
    a.usedBlocks.clear();
    a.inUse = 0;
    a.size = 0;
    // The first 32 bytes are never handed out: offset 0 means "none".
    if (rounded <= ARENA_ALIGN || rounded > 0xFFFFFFE0u)
        return false;
    u8* memory = static_cast<u8*>(std::aligned_alloc(ARENA_ALIGN, size_t(rounded)));
    if (!memory)
        return false;
    std::memset(memory, 0, size_t(rounded));
    a.base.reset(memory);
    a.size = u32(rounded);
    a.freeBlocks[ARENA_ALIGN] = a.size - ARENA_ALIGN;
    return true;
}
} // namespace

bool arenaInit(u32 size)
{
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    return arenaInitLocked(a, size);
}

void arenaShutdown()
{
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    a.base.reset();
    a.freeBlocks.clear();
    a.usedBlocks.clear();
    a.inUse = 0;
    a.size = 0;
}

void* arenaAlloc(u32 size)
{
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    if (!a.base && !arenaInitLocked(a, DEFAULT_ARENA_SIZE))
        return nullptr;
    const u32 need = roundUp32(std::max<u64>(size, 1));
    if (need == 0)
        return nullptr;
    for (auto it = a.freeBlocks.begin(); it != a.freeBlocks.end(); ++it)
    {
        if (it->second < need)
            continue;
        const u32 offset = it->first;
        const u32 rest = it->second - need;
        a.freeBlocks.erase(it);
        if (rest)
            a.freeBlocks[offset + need] = rest;
        a.usedBlocks[offset] = need;
        a.inUse += need;
        return a.base.get() + offset;
    }
    return nullptr;
}

// Null, pointers from elsewhere, pointers into the middle of a block and blocks already free are
// ignored.
void arenaFree(void* block)
{
    if (!block)
        return;
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    if (!a.base)
        return;
    const u8* p = static_cast<const u8*>(block);
    if (p < a.base.get() || p >= a.base.get() + a.size)
        return;
    const u32 offset = u32(p - a.base.get());
    auto used = a.usedBlocks.find(offset);
    if (used == a.usedBlocks.end())
        return;
    u32 start = offset;
    u32 length = used->second;
    a.inUse -= length;
    a.usedBlocks.erase(used);
    // The first free block after the one being freed. Joining both neighbours keeps touching
    // blocks from piling up as fragments: with 32..63 and 128..159 free, freeing 64..127 leaves
    // the single block 32..159.
    auto next = a.freeBlocks.lower_bound(start);
    if (next != a.freeBlocks.end() && next->first == start + length)
    {
        length += next->second;
        next = a.freeBlocks.erase(next);
    }
    if (next != a.freeBlocks.begin())
    {
        auto previous = std::prev(next);
        if (previous->first + previous->second == start)
        {
            start = previous->first;
            length += previous->second;
            a.freeBlocks.erase(previous);
        }
    }
    a.freeBlocks[start] = length;
}

u32 arenaOffset(const void* pointer)
{
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    const u8* p = static_cast<const u8*>(pointer);
    if (!a.base || p < a.base.get() || p >= a.base.get() + a.size)
        return 0;
    return u32(p - a.base.get());
}

// Offset 0 gives the base, not null, so a caller that uses 0 for "none" has to test for it first.
void* arenaPointer(u32 offset)
{
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    if (!a.base || offset >= a.size)
        return nullptr;
    return a.base.get() + offset;
}

u32 arenaSize()
{
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    return a.size;
}

u32 arenaBytesInUse()
{
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    return a.inUse;
}

// ====================================================================== voices
struct Voice
{
    u32 index = 0;
    bool acquired = false;
    u32 priority = 0;
    DropCallback drop = nullptr;
    void* dropContext = nullptr;

    VoiceState state = VoiceState_Stopped;
    VoiceType type = VoiceType_Normal;
    Addresses addresses;
    Adpcm adpcm;
    AdpcmLoop loop;
    ResamplingType resampling = Resampling_Default;
    // Source samples per output sample, 16.16 fixed point.
    u32 ratio = 0x10000;
    Envelope envelope;
    Mix mix;
    Biquad biquad;

    // Resampler: the two source samples around the output position.
    bool primed = false;
    // Position between sample0 and sample1 in 1/65536 of a source sample; below 0x10000 between
    // calls of nextSample.
    u32 fraction = 0;
    s16 sample0 = 0, sample1 = 0;
    // Whether sample0 and sample1 came from the source or are the zeros fetchSample gives past the
    // end.
    bool real0 = false, real1 = false;
    // A one-shot voice read past its end.
    bool pastEnd = false;
};

namespace
{
// The interrupt lock guards these fields except digestStream, which is atomic because mixFrame
// reads it after letting the lock go.
struct Library
{
    // Recursive, since callbacks run with the lock held and may call functions that take it again.
    std::recursive_mutex interrupts;
    bool initialised = false;
    u32 voiceCount = 0;
    std::unique_ptr<Voice[]> voices;
    FrameCallback frameCallback = nullptr;
    DmaCallback dmaCallback = nullptr;
    AuxCallback auxCallbacks[3] = {};
    void* auxContexts[3] = {};
    bool compressor = false;
    Counters counters;
    Faults faults;
    u32 callbackHeldFrames = 0;
    bool capture = false;
    std::vector<s16> mainCapture;
    std::vector<s16> remoteCapture[REMOTE_COUNT];
    s16 remoteRing[REMOTE_COUNT][REMOTE_RING_SAMPLES] = {};
    // Running totals of samples per remote, one pair shared by all remotes. Their difference is
    // what can still be read.
    u64 remoteWrite = 0;
    u64 remoteRead = 0;
    std::atomic<s32> digestStream{-1};
};

Library& lib()
{
    static Library s_library;
    return s_library;
}

thread_local u32 t_interruptDepth = 0;

// Holds the interrupt lock for a scope.
class InterruptGuard
{
public:
    InterruptGuard() : m_level(lockInterrupts()) {}
    ~InterruptGuard() { restoreInterrupts(m_level); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    u32 m_level;
};

void resetVoice(Voice& v)
{
    const u32 index = v.index;
    v = Voice();
    v.index = index;
}

// Makes nextSample fetch both its samples anew. A change of the current address needs this, or two
// samples from the old place would still play and a voice that had ended would stay silent.
void unprime(Voice& v)
{
    v.primed = false;
    v.pastEnd = false;
}

// The ratio in 16.16 form, held to 1..0x80000: 1.5 gives 0x18000, and 20 is cut to 8. The negated
// test sends NaN the same way as zero and negative ratios.
u32 ratioFixed(f32 ratio)
{
    if (!(ratio > 0.0f))
        return 1;
    const f32 limited = std::min(ratio, 8.0f);
    return std::max<u32>(1, u32(limited * 65536.0f + 0.5f));
}

// Takes a voice back from its owner; the owner learns it from its callback.
void takeBack(Library& l, Voice& v)
{
    // Called before the reset, so the voice still has its last settings, such as its current
    // address, when the owner hears of the loss.
    if (v.drop)
        v.drop(&v, v.dropContext);
    resetVoice(v);
    ++l.counters.voicesTakenBack;
}

Voice* lowestPriorityVoice(Library& l)
{
    Voice* lowest = nullptr;
    for (u32 i = 0; i < l.voiceCount; ++i)
    {
        Voice& v = l.voices[i];
        if (v.acquired && (!lowest || v.priority < lowest->priority))
            lowest = &v;
    }
    return lowest;
}

// The next source sample; false once a one-shot voice has read past its end
// or the address left the arena (the voice then stops instead of reading
// memory it does not own).
struct ArenaView
{
    const u8* base = nullptr;
    u32 size = 0;
};

// Copies base and size once per frame, so that fetchSample need not lock for each sample.
ArenaView viewArena()
{
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    return {a.base.get(), a.size};
}

// Addresses count from the arena base in units of the format: 16-bit samples for PCM, nibbles for
// ADPCM. A block at byte offset 64 starts at PCM address 32 or at ADPCM address 128, where the
// first code is nibble 130.
template <SampleFormat FORMAT>
[[gnu::always_inline]] inline bool fetchSample(Voice& v, const ArenaView& view, s16& out)
{
    out = 0;
    if (v.pastEnd)
        return false;
    Addresses& a = v.addresses;
    const u32 size = view.size;
    const u8* base = view.base;
    if constexpr (FORMAT == SampleFormat_Pcm16)
    {
        const u64 byte = u64(a.current) * 2;
        if (!base || byte + 2 > size)
        {
            v.pastEnd = true;
            return false;
        }
        std::memcpy(&out, base + byte, 2);
    }
    else
    {
        // The first two nibbles of each 16 are the predictor/scale byte, not sound: address 16
        // loads byte 8 and moves on to nibble 18. A start in mid-frame skips this and relies on
        // the predictorScale given to setVoiceAdpcm.
        if ((a.current & 15u) < 2)
        {
            const u64 header = u64(a.current & ~15u) / 2;
            if (!base || header >= size)
            {
                v.pastEnd = true;
                return false;
            }
            v.adpcm.predictorScale = base[header];
            a.current = (a.current & ~15u) + 2;
        }
        const u64 byte = a.current / 2;
        if (!base || byte >= size)
        {
            v.pastEnd = true;
            return false;
        }
        const s32 code = (a.current & 1) ? (base[byte] & 0xF) : (base[byte] >> 4);
        out = dsp::decodeAdpcmSample(code >= 8 ? code - 16 : code, u8(v.adpcm.predictorScale), v.adpcm.coefficients,
                                     v.adpcm.history1, v.adpcm.history2);
    }

    // The end address is inclusive: its sample is already in `out` when the voice loops or ends.
    if (a.current == a.end)
    {
        if (!a.looping)
        {
            v.pastEnd = true;
            return true;
        }
        a.current = a.loop;
        if constexpr (FORMAT == SampleFormat_Adpcm)
        {
            if (v.type == VoiceType_Stream)
            {
                // A stream carries on through its buffers: its history runs
                // on and only the frame header at the loop is new.
                const u64 header = u64(a.loop & ~15u) / 2;
                if (base && header < size)
                    v.adpcm.predictorScale = base[header];
            }
            else
            {
                // A normal voice replays the same data, so the decoder needs the state that
                // belongs to the loop point; history left from the end would distort the samples
                // after the jump.
                v.adpcm.predictorScale = v.loop.predictorScale;
                v.adpcm.history1 = v.loop.history1;
                v.adpcm.history2 = v.loop.history2;
            }
        }
    }
    else
        ++a.current;
    return true;
}

// One output sample through the linear resampler; stops a one-shot voice
// once its last real sample has been played.
template <SampleFormat FORMAT>
[[gnu::always_inline]] inline bool nextSample(Voice& v, const ArenaView& view, s16& out)
{
    if (!v.primed)
    {
        v.real0 = fetchSample<FORMAT>(v, view, v.sample0);
        v.real1 = fetchSample<FORMAT>(v, view, v.sample1);
        v.fraction = 0;
        v.primed = true;
    }
    // real0 turns false only after the last real sample has moved out of sample0, so that sample
    // is heard before the voice stops.
    if (!v.real0)
    {
        v.state = VoiceState_Stopped;
        out = 0;
        return false;
    }
    // 64-bit, because a difference of 65535 times a fraction of 65535 passes 32 bits. Samples 100
    // and 200 at fraction 0x8000 give 150.
    out = s16(v.sample0 + ((s64(v.sample1) - v.sample0) * v.fraction >> 16));
    v.fraction += v.ratio;
    // A ratio above 1 can cross several source samples: 2.5 from fraction 0 shifts in two and
    // leaves 0x8000.
    while (v.fraction >= 0x10000)
    {
        v.fraction -= 0x10000;
        v.sample0 = v.sample1;
        v.real0 = v.real1;
        v.real1 = fetchSample<FORMAT>(v, view, v.sample1);
    }
    return true;
}

// Adds up to one frame of a voice to the buses: resampling, then biquad, envelope and mix levels.
void mixVoice(Voice& v, const ArenaView& view, s32* left, s32* right, s32 (*remotes)[FRAME_SAMPLES])
{
    // Source first, then the per-sample chain on locals: stores into the mix
    // buses cannot then force the voice's fields to be read again.
    s16 source[FRAME_SAMPLES];
    // Falls short of FRAME_SAMPLES when the voice stops within the frame; the loops below then add
    // nothing for the rest.
    u32 produced = 0;
    if (v.addresses.format == SampleFormat_Pcm16)
        while (produced < FRAME_SAMPLES && nextSample<SampleFormat_Pcm16>(v, view, source[produced]))
            ++produced;
    else
        while (produced < FRAME_SAMPLES && nextSample<SampleFormat_Adpcm>(v, view, source[produced]))
            ++produced;

    if (v.biquad.on)
    {
        dsp::BiquadState bq{v.biquad.b0, v.biquad.b1, v.biquad.b2, v.biquad.a1, v.biquad.a2,
                            v.biquad.x1, v.biquad.x2, v.biquad.y1, v.biquad.y2};
        for (u32 i = 0; i < produced; ++i)
            source[i] = dsp::biquadStep(bq, source[i]);
        // The filter history goes back to the voice, so the next frame carries on without a break.
        v.biquad.x1 = bq.x1;
        v.biquad.x2 = bq.x2;
        v.biquad.y1 = bq.y1;
        v.biquad.y2 = bq.y2;
    }

    s32 volume = v.envelope.volume;
    const s32 delta = v.envelope.delta;
    const s32 mixLeft = v.mix.left;
    const s32 mixRight = v.mix.right;
    if (delta == 0 && volume <= UNITY)
    {
        // A steady volume up to unity cannot overflow: a loop the compiler
        // can run several samples at a time.
        for (u32 i = 0; i < produced; ++i)
        {
            const s32 s = (s32(source[i]) * volume) >> 15;
            source[i] = s16(s);
            left[i] += (s * mixLeft) >> 15;
            right[i] += (s * mixRight) >> 15;
        }
    }
    else
    {
        for (u32 i = 0; i < produced; ++i)
        {
            // A volume above unity can pass 16 bits: 32767 at 0xFFFF comes to 65533 and is held at
            // 32767. The volume steps after use, so the first sample plays at the stored level.
            const s32 s = dsp::saturate16((s64(source[i]) * volume) >> 15);
            // Without the limits a long ramp would wrap when it is stored in the u16 volume.
            volume = std::clamp(volume + delta, 0, 0xFFFF);
            source[i] = s16(s);
            left[i] += (s * mixLeft) >> 15;
            right[i] += (s * mixRight) >> 15;
        }
    }
    v.envelope.volume = u16(volume);
    if (v.mix.remoteOn)
        for (u32 r = 0; r < REMOTE_COUNT; ++r)
        {
            // `source` holds the samples after the envelope by now, so remote levels multiply the
            // volume but are independent of left and right.
            const s32 level = v.mix.remote[r];
            if (level == 0)
                continue;
            for (u32 i = 0; i < produced; ++i)
                remotes[r][i] += (s32(source[i]) * level) >> 15;
        }
}

// 96 samples at 32 kHz to 18 at 6 kHz: output j sits 16/3 j source samples
// in, between two neighbours (the frame holds a whole number of both).
void writeRemotes(Library& l, const s32 (*remotes)[FRAME_SAMPLES], s16 (*frame)[REMOTE_FRAME_SAMPLES])
{
    for (u32 r = 0; r < REMOTE_COUNT; ++r)
    {
        for (u32 j = 0; j < REMOTE_FRAME_SAMPLES; ++j)
        {
            // Counted in thirds of a source sample: j = 1 gives 16, so index 5 and part 1, and the
            // result is (2a + b) / 3. The last, j = 17, needs samples 90 and 91, still inside the
            // frame.
            const u32 position = j * 16;
            const u32 index = position / 3;
            const s32 part = s32(position % 3);
            const s32 a = dsp::saturate16(remotes[r][index]);
            const s32 b = dsp::saturate16(remotes[r][index + 1]);
            frame[r][j] = s16((a * (3 - part) + b * part) / 3);
            l.remoteRing[r][(l.remoteWrite + j) % REMOTE_RING_SAMPLES] = frame[r][j];
        }
    }
    l.remoteWrite += REMOTE_FRAME_SAMPLES;
    // A reader that falls behind loses the oldest samples, so that at most one full ring is
    // waiting.
    if (l.remoteWrite - l.remoteRead > REMOTE_RING_SAMPLES)
        l.remoteRead = l.remoteWrite - REMOTE_RING_SAMPLES;
}
} // namespace

// ---------------------------------------------------------------- start-up
void init(u32 voiceCount, void*)
{
    Library& l = lib();
    InterruptGuard guard;
    l.voiceCount = std::min(voiceCount, MAX_VOICES);
    // Voices of an earlier init() are destroyed here without their drop callbacks; pointers to
    // them must not be used again.
    l.voices = std::make_unique<Voice[]>(l.voiceCount);
    for (u32 i = 0; i < l.voiceCount; ++i)
        l.voices[i].index = i;
    l.initialised = true;
    l.remoteWrite = 0;
    l.remoteRead = 0;
    std::memset(l.remoteRing, 0, sizeof(l.remoteRing));
}

// Drop callbacks are not called. Counters, faults and captures stay, and the arena is untouched.
void quit()
{
    Library& l = lib();
    InterruptGuard guard;
    l.voices.reset();
    l.voiceCount = 0;
    l.initialised = false;
    l.frameCallback = nullptr;
    l.dmaCallback = nullptr;
    for (u32 i = 0; i < 3; ++i)
    {
        l.auxCallbacks[i] = nullptr;
        l.auxContexts[i] = nullptr;
    }
}

bool isInitialised()
{
    InterruptGuard guard;
    return lib().initialised;
}

u32 voiceCount()
{
    InterruptGuard guard;
    return lib().voiceCount;
}

// Returns the callback set before, so that a caller can chain to it or put it back.
FrameCallback setFrameCallback(FrameCallback callback)
{
    InterruptGuard guard;
    return std::exchange(lib().frameCallback, callback);
}

DmaCallback setDmaCallback(DmaCallback callback)
{
    InterruptGuard guard;
    return std::exchange(lib().dmaCallback, callback);
}

void setAuxCallback(u32 bus, AuxCallback callback, void* context)
{
    if (bus >= 3)
        return;
    InterruptGuard guard;
    lib().auxCallbacks[bus] = callback;
    lib().auxContexts[bus] = context;
}

void setCompressor(bool on)
{
    InterruptGuard guard;
    lib().compressor = on;
}

bool isCompressorOn()
{
    InterruptGuard guard;
    return lib().compressor;
}

// ---------------------------------------------------------------- interrupt lock
u32 lockInterrupts()
{
    lib().interrupts.lock();
    return t_interruptDepth++;
}

// Undoes one lockInterrupts call of the same thread; the level passed in is not used.
void restoreInterrupts(u32)
{
    // Unlocking a mutex this thread does not hold is undefined, so an extra call does nothing.
    if (t_interruptDepth == 0)
        return;
    --t_interruptDepth;
    lib().interrupts.unlock();
}

// ---------------------------------------------------------------- voices
Voice* acquireVoice(u32 priority, DropCallback drop, void* context)
{
    Library& l = lib();
    InterruptGuard guard;
    if (l.faults.noVoice || priority > PRIORITY_HIGHEST)
        return nullptr;
    Voice* chosen = nullptr;
    for (u32 i = 0; i < l.voiceCount && !chosen; ++i)
        if (!l.voices[i].acquired)
            chosen = &l.voices[i];
    if (!chosen)
    {
        Voice* lowest = lowestPriorityVoice(l);
        // Only a strictly lower priority gives way: a request at 5 can take a voice at 4, but not
        // one at 5.
        if (!lowest || lowest->priority >= priority)
            return nullptr;
        takeBack(l, *lowest);
        chosen = lowest;
    }
    // The new owner gets a stopped voice with default settings and has to set it up before
    // starting it.
    resetVoice(*chosen);
    chosen->acquired = true;
    chosen->priority = priority;
    chosen->drop = drop;
    chosen->dropContext = context;
    return chosen;
}

void freeVoice(Voice* voice)
{
    if (!voice)
        return;
    InterruptGuard guard;
    resetVoice(*voice);
}

u32 voiceIndex(const Voice* voice) { return voice ? voice->index : 0; }

u32 voicePriority(const Voice* voice)
{
    InterruptGuard guard;
    return voice ? voice->priority : 0;
}

void setVoicePriority(Voice* voice, u32 priority)
{
    InterruptGuard guard;
    if (voice)
        voice->priority = std::min(priority, PRIORITY_HIGHEST);
}

// Stopping keeps the address, fraction and fetched samples, so a restart goes on where the voice
// left off. A one-shot voice that has ended needs a new address first, or it stops again in the
// next frame.
void setVoiceState(Voice* voice, VoiceState state)
{
    InterruptGuard guard;
    if (voice)
        voice->state = state == VoiceState_Running ? VoiceState_Running : VoiceState_Stopped;
}

VoiceState getVoiceState(const Voice* voice)
{
    InterruptGuard guard;
    return voice ? voice->state : VoiceState_Stopped;
}

void setVoiceType(Voice* voice, VoiceType type)
{
    InterruptGuard guard;
    if (voice)
        voice->type = type;
}

// Restarts the resampler at the new address; the ADPCM history is left as it was and is set
// through setVoiceAdpcm.
void setVoiceAddresses(Voice* voice, const Addresses& addresses)
{
    InterruptGuard guard;
    if (!voice)
        return;
    voice->addresses = addresses;
    unprime(*voice);
}

void setVoiceLooping(Voice* voice, bool looping)
{
    InterruptGuard guard;
    if (voice)
        voice->addresses.looping = looping;
}

void setVoiceLoopAddress(Voice* voice, u32 address)
{
    InterruptGuard guard;
    if (voice)
        voice->addresses.loop = address;
}

// Nothing fetched is thrown away, so the end can move while the voice plays. fetchSample tests for
// equality, so the new end must not lie behind the current address if it is to be met.
void setVoiceEndAddress(Voice* voice, u32 address)
{
    InterruptGuard guard;
    if (voice)
        voice->addresses.end = address;
}

void setVoiceCurrentAddress(Voice* voice, u32 address)
{
    InterruptGuard guard;
    if (!voice)
        return;
    voice->addresses.current = address;
    unprime(*voice);
}

// Runs ahead of the sound, because a playing voice already holds two fetched samples.
u32 getVoiceCurrentAddress(const Voice* voice)
{
    InterruptGuard guard;
    return voice ? voice->addresses.current : 0;
}

void setVoiceAdpcm(Voice* voice, const Adpcm& adpcm)
{
    InterruptGuard guard;
    if (voice)
        voice->adpcm = adpcm;
}

void setVoiceAdpcmLoop(Voice* voice, const AdpcmLoop& loop)
{
    InterruptGuard guard;
    if (voice)
        voice->loop = loop;
}

Adpcm getVoiceAdpcm(const Voice* voice)
{
    InterruptGuard guard;
    return voice ? voice->adpcm : Adpcm();
}

void setVoiceResampling(Voice* voice, ResamplingType type, f32 ratio)
{
    InterruptGuard guard;
    if (!voice)
        return;
    voice->resampling = type;
    voice->ratio = ratioFixed(ratio);
}

void setVoiceRatio(Voice* voice, f32 ratio)
{
    InterruptGuard guard;
    if (voice)
        voice->ratio = ratioFixed(ratio);
}

void setVoiceEnvelope(Voice* voice, const Envelope& envelope)
{
    InterruptGuard guard;
    if (voice)
        voice->envelope = envelope;
}

void setVoiceMix(Voice* voice, const Mix& mix)
{
    InterruptGuard guard;
    if (voice)
        voice->mix = mix;
}

// Replaces the filter history along with the coefficients; to change coefficients in mid-play,
// start from getVoiceBiquad.
void setVoiceBiquad(Voice* voice, const Biquad& biquad)
{
    InterruptGuard guard;
    if (voice)
        voice->biquad = biquad;
}

Biquad getVoiceBiquad(const Voice* voice)
{
    InterruptGuard guard;
    return voice ? voice->biquad : Biquad();
}

// ---------------------------------------------------------------- remote outputs
u32 remoteGetSamples(u32 remote, s16* out, u32 count)
{
    if (remote >= REMOTE_COUNT || !out)
        return 0;
    Library& l = lib();
    InterruptGuard guard;
    const u32 available = u32(l.remoteWrite - l.remoteRead);
    const u32 n = std::min(count, available);
    // Copying does not consume. The read position is shared, so read each remote first and then
    // call remoteAdvance once.
    for (u32 i = 0; i < n; ++i)
        out[i] = l.remoteRing[remote][(l.remoteRead + i) % REMOTE_RING_SAMPLES];
    return n;
}

void remoteAdvance(u32 count)
{
    Library& l = lib();
    InterruptGuard guard;
    // Limited to what is waiting; a read position past the write position would make their
    // unsigned difference huge.
    l.remoteRead += std::min<u64>(count, l.remoteWrite - l.remoteRead);
}

// ---------------------------------------------------------------- observation and faults
Counters getCounters()
{
    InterruptGuard guard;
    return lib().counters;
}

void resetCounters()
{
    InterruptGuard guard;
    // takeBackAtFrame is compared with counters.frames, so this restarts its count too.
    lib().counters = Counters();
}

void setFaults(const Faults& faults)
{
    InterruptGuard guard;
    lib().faults = faults;
    lib().callbackHeldFrames = faults.holdCallbackFrames;
}

Faults getFaults()
{
    InterruptGuard guard;
    return lib().faults;
}

void setCapture(bool on)
{
    Library& l = lib();
    InterruptGuard guard;
    l.capture = on;
    l.mainCapture.clear();
    for (auto& c : l.remoteCapture)
        c.clear();
}

std::vector<s16> takeMainCapture()
{
    InterruptGuard guard;
    // Moves the samples out; capture goes on into an empty vector.
    return std::exchange(lib().mainCapture, {});
}

std::vector<s16> takeRemoteCapture(u32 remote)
{
    if (remote >= REMOTE_COUNT)
        return {};
    InterruptGuard guard;
    return std::exchange(lib().remoteCapture[remote], {});
}

// ---------------------------------------------------------------- the frame
namespace detail
{

void setDigestStream(s32 stream) { lib().digestStream.store(stream); }

void mixFrame(s16* out)
{
    Library& l = lib();
    s32 left[FRAME_SAMPLES] = {};
    s32 right[FRAME_SAMPLES] = {};
    s32 remotes[REMOTE_COUNT][FRAME_SAMPLES] = {};
    s16 remoteFrame[REMOTE_COUNT][REMOTE_FRAME_SAMPLES] = {};
    {
        InterruptGuard guard;
        // A negative takeBackAtFrame turns this off, and 0 means the first frame counted. It comes
        // before the frame callback, which therefore already runs without the voice.
        if (l.faults.takeBackAtFrame >= 0 && u64(l.faults.takeBackAtFrame) == l.counters.frames)
            if (Voice* lowest = lowestPriorityVoice(l))
                takeBack(l, *lowest);
        if (l.callbackHeldFrames > 0)
            --l.callbackHeldFrames;
        else if (l.frameCallback)
        {
            l.frameCallback();
            ++l.counters.callbacks;
        }

        // Taken after the frame callback, so the voices read the arena as the callback left it.
        const ArenaView view = viewArena();
        u32 running = 0;
        for (u32 i = 0; i < l.voiceCount; ++i)
        {
            Voice& v = l.voices[i];
            if (!v.acquired || v.state != VoiceState_Running)
                continue;
            ++running;
            mixVoice(v, view, left, right, remotes);
        }
        // The 32-bit buses are saturated only once the voices are summed: 30000 + 10000 - 15000
        // gives 25000, with no clipping on the way. Left and right count separately, so one loud
        // pair can add two clipped samples.
        for (u32 i = 0; i < FRAME_SAMPLES; ++i)
        {
            out[2 * i] = dsp::saturate16(left[i]);
            out[2 * i + 1] = dsp::saturate16(right[i]);
            l.counters.clippedSamples += u64(out[2 * i] != left[i]) + u64(out[2 * i + 1] != right[i]);
        }
        writeRemotes(l, remotes, remoteFrame);
        ++l.counters.frames;
        l.counters.voicesLastFrame = running;
        l.counters.voiceFrames += running;
        if (l.capture)
        {
            l.mainCapture.insert(l.mainCapture.end(), out, out + FRAME_SAMPLES * 2);
            for (u32 r = 0; r < REMOTE_COUNT; ++r)
                l.remoteCapture[r].insert(l.remoteCapture[r].end(), remoteFrame[r],
                                          remoteFrame[r] + REMOTE_FRAME_SAMPLES);
        }
        // Still under the lock, with `out`, the counters and any capture complete for this frame.
        if (l.dmaCallback)
            l.dmaCallback();
    }
    // Both buffers belong to this call, so feeding them needs no lock. The order, main mix before
    // remotes, is part of what the digest covers.
    const s32 stream = l.digestStream.load();
    if (stream >= 0)
    {
        digest::feed(stream, out, FRAME_SAMPLES * 2 * sizeof(s16));
        digest::feed(stream, remoteFrame, sizeof(remoteFrame));
    }
}

} // namespace detail

} // namespace ax
