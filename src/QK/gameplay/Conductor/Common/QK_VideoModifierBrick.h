#pragma once

#include "core/math/vec2d.h"
#include "core/strings/String8.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

// Holds a video output channel at an offset, scale and render-quad ratio,
// set again every frame while the brick plays.
class QK_VideoModifierBrick : public ConductorBrick
{
public:
    void setVideoModifier(const String8& channelId, const Vec2d& offset, f32 scale, f32 renderQuadRatio);

    void startBrick() override { m_started = 1; }
    void stopBrick() override { m_started = 0; }
    void updateBrick(f32 localBeat) override;
    String8 getBrickName() const override { return String8("VideoModifier"); }
    String8 getBrickInfos() const override;

    String8 m_channelId;
    Vec2d m_offset;
    f32 m_scale = 0.0f;
    f32 m_renderQuadRatio = 0.0f;
    int m_started = 0;
};

} // namespace QAN
