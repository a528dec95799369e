/*
 * Turns 16-bit samples into 4-bit codes and back by tracking a predicted sample and an index into
 * a table of step sizes. A code holds a sign and three bits of the difference from the prediction.
 * Both directions first pass the state through prepare(), then move it on once per sample with
 * apply(). A state therefore belongs to one stream in one direction, and its blocks must be
 * handled in order.
 */
#include "platform/remote/RemoteSpeakerCodec.h"

#include <algorithm>

namespace remote
{

namespace
{

constexpr s16 STEPS[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr s8 INDEX_STEP[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Rebuilds the sample a nibble stands for and moves the state on; the
// encoder and the decoder share it so that they never drift apart.
s16 apply(SpeakerCodecState& state, u8 nibble)
{
    const s32 step = STEPS[state.stepIndex];
    s32 diff = step >> 3;
    if (nibble & 4)
        diff += step;
    if (nibble & 2)
        diff += step >> 1;
    if (nibble & 1)
        diff += step >> 2;
    state.predictor = std::clamp(state.predictor + ((nibble & 8) ? -diff : diff), -32768, 32767);
    // Codes below 4 shrink the step by one index, larger ones raise it by 2 to 8; the clamp keeps
    // the index inside STEPS.
    state.stepIndex = std::clamp(state.stepIndex + INDEX_STEP[nibble & 7], 0, 88);
    return static_cast<s16>(state.predictor);
}

u8 encodeOne(SpeakerCodecState& state, s16 sample)
{
    s32 diff = static_cast<s32>(sample) - state.predictor;
    u8 nibble = 0;
    if (diff < 0)
    {
        nibble = 8;
        diff = -diff;
    }
    s32 step = STEPS[state.stepIndex];
    // From a zeroed state (step 7), sample 10 sets bit 4 (rest 3), then bit 2 at step 3 (rest 0):
    // nibble 6, which apply() rebuilds as 7 + 3 = 10.
    for (u8 bit = 4; bit != 0; bit >>= 1)
    {
        if (diff >= step)
        {
            nibble |= bit;
            diff -= step;
        }
        step >>= 1;
    }
    apply(state, nibble);
    return nibble;
}

// A state from outside (or a fresh one) is brought into range before use.
void prepare(SpeakerCodecState& state, bool firstBlock)
{
    if (firstBlock)
        state = SpeakerCodecState();
    state.predictor = std::clamp(state.predictor, -32768, 32767);
    state.stepIndex = std::clamp(state.stepIndex, 0, 88);
}

} // namespace

u32 encodeSpeakerAdpcm(const s16* pcm, u32 count, u8* out, SpeakerCodecState& state, bool firstBlock)
{
    prepare(state, firstBlock);
    if (!pcm || !out)
        return 0;
    for (u32 i = 0; i < count; i += 2)
    {
        const u8 high = encodeOne(state, pcm[i]);
        // With an odd count the spare low nibble is zero and does not move the state, so the
        // decoder must be given the same count.
        const u8 low = i + 1 < count ? encodeOne(state, pcm[i + 1]) : 0;
        out[i / 2] = static_cast<u8>((high << 4) | low);
    }
    return (count + 1) / 2;
}

u32 decodeSpeakerAdpcm(const u8* data, u32 count, s16* pcm, SpeakerCodecState& state, bool firstBlock)
{
    prepare(state, firstBlock);
    if (!data || !pcm)
        return 0;
    for (u32 i = 0; i < count; ++i)
    {
        const u8 byte = data[i / 2];
        pcm[i] = apply(state, (i & 1) ? (byte & 0x0F) : (byte >> 4));
    }
    return count;
}

} // namespace remote
