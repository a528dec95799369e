#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"

namespace QAN
{

// Where a menu or HUD widget shows a player's avatar: the position the
// avatar goes to and whether it stays there between animations. Widgets
// register their anchors with the avatar manager for a player.
// This form carries only what the avatar manager and its containers read;
// the cooked graphic component around it comes with the menu widgets.
class QK_AvatarAnchor
{
public:
    int isPermanent() const { return m_isPermanent; }
    void setIsPermanent(int permanent) { m_isPermanent = permanent; }
    const Vec3d& getCurrentPos() const { return m_currentPos; }
    void setCurrentPos(const Vec3d& pos) { m_currentPos = pos; }

    int m_isPermanent = 1;
    u32 m_maskId = 0xFFFFFFFFu;
    Vec3d m_currentPos = Vec3d(0.0f, 0.0f, 0.0f);
};

} // namespace QAN
