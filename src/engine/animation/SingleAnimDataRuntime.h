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
struct SingleAnimDataRuntime
{
    // Always rewinds to frame 0, also for the animation already playing.
    void setAnim(u32 anim)
    {
        m_anim = anim;
        m_frame = 0;
    }
    // The named animation of the mesh; 0 for no mesh or an unknown name.
    void setAnimByName(AnimMeshVertex* mesh, const StringID& name);

    u32 m_frame = 0;
    u32 m_anim = 0;
    SafeArray<u32>* m_uvRedirect = nullptr;
    Color m_color = Color::white();
    Transform3d m_transform;
};

} // namespace QAN
