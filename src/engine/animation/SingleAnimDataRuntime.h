#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/math/transform.h"
#include "core/strings/StringID.h"

namespace QAN
{

class AnimMeshVertex;

// The state of one drawn instance of a baked animation mesh: which
// animation and frame, an optional UV redirect table, colour and placement.
// A plain value: copies share the UV table, which nothing here owns, so
// instance lists copy and sort without allocating. An animation index past
// the mesh's count (0xFFFFFFFF by convention) draws nothing.
struct SingleAnimDataRuntime
{
    // A bare Transform3d leaves its columns unset: start from the identity.
    SingleAnimDataRuntime() { m_transform.setIdentity(); }
    // Always rewinds to frame 0, also for the animation already playing.
    void setAnim(u32 anim)
    {
        m_anim = anim;
        m_frame = 0;
    }
    // The named animation of the mesh; 0 for no mesh or an unknown name.
    void setAnimByName(AnimMeshVertex* mesh, const StringID& name);
    void setColor(const Color& color) { m_color = color; }
    // Angle in radians; a non-zero flip mirrors the first column.
    void setTransform3dFrom(const Vec3d& pos, f32 angle, const Vec2d& scale, int flip)
    {
        m_transform.setFrom(pos, angle, scale, flip != 0);
    }

    u32 m_frame = 0;
    u32 m_anim = 0;
    SafeArray<u32>* m_uvRedirect = nullptr;
    Color m_color = Color::white();
    Transform3d m_transform;
};

} // namespace QAN
