#pragma once

#include "core/strings/String8.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

// Fades a video output channel's alpha from m_AlphaStart to m_AlphaStop,
// linearly over the brick's local beats between its start offset and its
// end minus its stop offset (both kept inside the brick).
class QK_VideoFadeBrick : public ConductorBrick
{
public:
    void setFade(const String8& channelId, f32 alphaStart, f32 alphaStop, f32 beatStartOffset, f32 beatStopOffset);

    void prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData) override;
    void startBrick() override;
    void stopBrick() override;
    void updateBrick(f32 localBeat) override;
    String8 getBrickName() const override { return String8("VideoFade"); }
    String8 getBrickInfos() const override;

    int m_isFadeEnded = 0;
    String8 m_channelId;
    f32 m_AlphaStart = 0.0f;
    f32 m_AlphaStop = 0.0f;
    f32 m_BeatStart = 0.0f;
    f32 m_BeatStop = 0.0f;
    f32 m_BeatStartOffset = 0.0f;
    f32 m_BeatStopOffset = 0.0f;

private:
    void setAlpha(f32 alpha) const;
};

} // namespace QAN
