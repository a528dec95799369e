#pragma once

// 4-bit ADPCM for the remotes' loudspeakers: two samples per byte, the first
// sample in the high nibble, so n samples take (n + 1) / 2 bytes. The codec
// is the classic step-table ADPCM (89 steps); its state runs on from packet to
// packet, and the first packet of a stream starts from a zeroed state.
// On the host the encoded stream goes nowhere; the decoder lets tests and
// tools listen to what would have been sent.

#include "core/Types.h"

namespace remote
{

struct SpeakerCodecState
{
    s32 predictor = 0;
    s32 stepIndex = 0;
};

// Encodes `count` samples into `out` ((count + 1) / 2 bytes). With `firstBlock`
// the state is zeroed first. Answers the bytes written.
u32 encodeSpeakerAdpcm(const s16* pcm, u32 count, u8* out, SpeakerCodecState& state, bool firstBlock);
// Decodes `count` samples from `data` ((count + 1) / 2 bytes) with the same
// state rules. Answers the samples written.
u32 decodeSpeakerAdpcm(const u8* data, u32 count, s16* pcm, SpeakerCodecState& state, bool firstBlock);

} // namespace remote
