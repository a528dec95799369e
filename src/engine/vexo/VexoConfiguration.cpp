/*
 * Fills the video library's configuration from one set of constants, which the size getters return
 * too, so callers and decoder work with equal sizes.
 */
#include "engine/vexo/VexoConfiguration.h"

#include "vexo/Types.h"

namespace QAN
{

namespace
{
constexpr u32 VEXO_LOAD_BUFFER_COUNT = 6;
constexpr u32 VEXO_LOAD_BUFFER_SIZE = 0x20000;
constexpr u32 VEXO_LOAD_BUFFER_SIZE_HTTP = 0x10000;
} // namespace

void getVexoCodecConfiguration(vexo::CodecConfig& config)
{
    // Starting from a fresh value leaves the fields not set below at their defaults, whatever the
    // caller passed in.
    config = vexo::CodecConfig();
    config.m_threading.m_decThreadPriority = vexo::ThreadPool::Prio_Normal;
    config.m_threading.m_decThreadAffinity = 0;
    config.m_threading.m_additionalDecThreads = 0;
    config.m_threading.m_decIOThreadAffinity = 0;
    // Six buffers come to 768 KiB, or 384 KiB at the HTTP size.
    config.m_loadBuffering.m_bufferCount = VEXO_LOAD_BUFFER_COUNT;
    config.m_loadBuffering.m_bufferSize = VEXO_LOAD_BUFFER_SIZE;
    config.m_loadBuffering.m_bufferSizeForHttp = VEXO_LOAD_BUFFER_SIZE_HTTP;
}

void getVexoConfiguration(vexo::Config& config)
{
    config = vexo::Config();
    getVexoCodecConfiguration(config.m_codecConfig);
}

u32 getVexoDefaultLoadBufferSize() { return VEXO_LOAD_BUFFER_SIZE; }

u32 getVexoDefaultLoadBufferSizeForHttp() { return VEXO_LOAD_BUFFER_SIZE_HTTP; }

} // namespace QAN
