#pragma once

#include "core/Types.h"

namespace vexo
{
struct CodecConfig;
struct Config;
} // namespace vexo

namespace QAN
{

// Decoder thread at normal priority on hardware thread 0, no extra decoding
// threads, six read lines of 128 KiB (64 KiB for streams read over HTTP).
void getVexoCodecConfiguration(vexo::CodecConfig& config);
void getVexoConfiguration(vexo::Config& config);
u32 getVexoDefaultLoadBufferSize();
u32 getVexoDefaultLoadBufferSizeForHttp();

} // namespace QAN
