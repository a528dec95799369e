/*
 * Holds what decoders share whatever their format: publishing stream information, converting
 * between time and frame number, failing for good, and allocating decoder memory. The conversions
 * and GetCurrentFrame read m_infos, so they depend on an earlier SetInfos.
 */
#include "vexo/Decoder.h"

#include "private/system/Memory.h"

#include <cmath>
#include <limits>

namespace vexo
{

Decoder::Decoder(Clock* clock, InStream* inStream, double clipStart, double clipDuration)
    : m_clock(clock)
    , m_inStream(inStream)
    , m_clipStart(clipStart)
    , m_clipDuration(clipDuration)
{
}

Decoder::~Decoder() = default;

void Decoder::SetInfos(const Infos& infos)
{
    m_infos = infos;
    // These atomic copies let another thread read the title and bit rate without touching m_infos,
    // whose assignment is not atomic.
    m_publishedTitle.store(infos.m_title, std::memory_order_release);
    m_publishedBitRate.store(infos.m_bitRate, std::memory_order_release);
}

int32_t Decoder::TimeToFrame(double time) const
{
    // Rounds toward zero: at 25 frames per second, 1.99 seconds gives 49.75 and so frame 49.
    const double scaled = std::trunc(time * m_infos.m_video.m_frameRate);
    int32_t frame = 0;
    // Out-of-range times saturate instead of overflowing the conversion.
    if (!(scaled == scaled))
        frame = 0;
    else if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        frame = std::numeric_limits<int32_t>::max();
    else if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        frame = std::numeric_limits<int32_t>::min();
    else
        frame = static_cast<int32_t>(scaled);
    if (frame < 0)
        frame = 0;
    // The upper bound is applied last, so a video of 0 frames yields -1.
    if (frame > m_infos.m_video.m_frameNb - 1)
        frame = m_infos.m_video.m_frameNb - 1;
    return frame;
}

double Decoder::FrameToTime(int32_t frame) const
{
    if (frame < 0)
        frame = 0;
    if (frame > m_infos.m_video.m_frameNb - 1)
        frame = m_infos.m_video.m_frameNb - 1;
    return static_cast<double>(frame) / m_infos.m_video.m_frameRate;
}

int32_t Decoder::GetCurrentFrame() const { return TimeToFrame(m_clock ? m_clock->GetTime() : 0.0); }

void Decoder::OnFatalError(VideoClipError error)
{
    // Close comes first so that the fatal state replaces whatever state closing leaves. The error
    // is stored last, with release order, so a thread that acquires it also sees the writes before
    // it.
    Close();
    SetState(State_FatalError);
    m_error.store(error, std::memory_order_release);
}

void* AllocateDecoderMemory(size_t size, size_t alignment)
{
    // The larger alignment wins: a default of 16 and a request for 64 give 64.
    size_t used = MemoryInterface::GetDefaultAlignment();
    if (used < alignment)
        used = alignment;
    return MemoryInterface::Allocate(size, used, __FILE__, __LINE__, MemoryAllocID::Decoder);
}

} // namespace vexo
