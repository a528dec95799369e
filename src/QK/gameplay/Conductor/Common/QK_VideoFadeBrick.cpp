/*
 * Fades a video channel's alpha over the brick. prepareBrick turns the offsets from setFade into
 * start and stop beats, so it must run before updateBrick; startBrick sets the first alpha,
 * updateBrick interpolates, and stopBrick sets the last one even if the fade was cut short.
 */
#include "QK/gameplay/Conductor/Common/QK_VideoFadeBrick.h"

#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/musicband/Conductor.h"

#include <algorithm>

namespace QAN
{

void QK_VideoFadeBrick::setFade(const String8& channelId, f32 alphaStart, f32 alphaStop, f32 beatStartOffset,
                                f32 beatStopOffset)
{
    m_channelId = channelId;
    m_AlphaStart = alphaStart;
    m_AlphaStop = alphaStop;
    m_BeatStartOffset = beatStartOffset;
    m_BeatStopOffset = beatStopOffset;
}

void QK_VideoFadeBrick::setAlpha(f32 alpha) const
{
    if (VexoAdapter* adapter = VexoAdapter::getptr())
        adapter->setOuptTargetAlpha(StringID(m_channelId), alpha);
}

void QK_VideoFadeBrick::prepareBrick(const BrickDescriptor& descriptor, MusicScoreType, const void*)
{
    // A negative length becomes 0, as std::clamp needs its upper bound not below the lower.
    const f32 duration = f32(std::max<s32>(descriptor.m_duration, 0));
    m_isFadeEnded = 0;
    m_BeatStart = std::clamp(m_BeatStartOffset, 0.0f, duration);
    // Length 16 with offsets 2 and 4 fades from beat 2 to beat 12.
    m_BeatStop = std::clamp(duration - m_BeatStopOffset, 0.0f, duration);
}

void QK_VideoFadeBrick::startBrick()
{
    setAlpha(m_AlphaStart);
}

void QK_VideoFadeBrick::updateBrick(f32 localBeat)
{
    const Conductor* conductor = Conductor::getptr();
    if (!conductor || !conductor->isPlaying(MusicScoreType_Gameplay))
        return;
    if (localBeat >= m_BeatStart && localBeat < m_BeatStop)
    {
        // At beat 7 of 2 to 12, progress is 1 - 5 / 10 = 0.5. The test above implies stop is past
        // start, so the divisor is not zero.
        const f32 progress = 1.0f - (m_BeatStop - localBeat) / (m_BeatStop - m_BeatStart);
        setAlpha(m_AlphaStart + progress * (m_AlphaStop - m_AlphaStart));
    }
    else if (localBeat >= m_BeatStop && !m_isFadeEnded)
    {
        setAlpha(m_AlphaStop);
        m_isFadeEnded = 1;
    }
}

void QK_VideoFadeBrick::stopBrick()
{
    setAlpha(m_AlphaStop);
}

String8 QK_VideoFadeBrick::getBrickInfos() const
{
    String8 infos(m_AlphaStart > m_AlphaStop ? "FadeOut" : "FadeIn");
    infos += m_channelId;
    return infos;
}

} // namespace QAN
