#pragma once

// Between the voice library and its output back ends: the audio thread asks
// for one frame at a time.

#include "core/Types.h"
#include "platform/ax/ax.h"

namespace ax::detail
{

// Runs the frame callback and mixes one frame of interleaved stereo into
// `out` (FRAME_SAMPLES * 2 values), then the DMA callback. Called only by
// the thread that stands for the audio interrupt.
void mixFrame(s16* out);
// The digest stream the mix is folded into; -1: none.
void setDigestStream(s32 stream);

} // namespace ax::detail
