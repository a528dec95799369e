/*
 * Re-applies a fixed offset, scale and render-quad ratio to one video output on each update
 * between startBrick and stopBrick. The beat is ignored, so the values hold steady instead of
 * animating.
 */
#include "QK/gameplay/Conductor/Common/QK_VideoModifierBrick.h"

#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"

namespace QAN
{

void QK_VideoModifierBrick::setVideoModifier(const String8& channelId, const Vec2d& offset, f32 scale,
                                             f32 renderQuadRatio)
{
    m_channelId = channelId;
    m_offset = offset;
    m_scale = scale;
    m_renderQuadRatio = renderQuadRatio;
}

void QK_VideoModifierBrick::updateBrick(f32)
{
    // Updates that come before the start or after the stop must not touch the output.
    if (!m_started)
        return;
    // Without a video adapter the update does nothing.
    if (VexoAdapter* adapter = VexoAdapter::getptr())
        adapter->setOuputTargetOffsetAndScale(StringID(m_channelId), m_offset, m_scale, m_renderQuadRatio);
}

String8 QK_VideoModifierBrick::getBrickInfos() const
{
    String8 infos;
    infos.setTextFormat("OffsetX(%f, %f) ; Scale %f : RenderQuadRatio %f", double(m_offset.m_x), double(m_offset.m_y),
                        double(m_scale), double(m_renderQuadRatio));
    return infos;
}

} // namespace QAN
