#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"

namespace QAN
{

class View;

// What a baked-mesh request shares with the batch it joins: material id,
// depth, views, fog and reflection settings, and its bounds.
struct AMVRenderData
{
    AMVRenderData() { m_aabb.invalidate(); }

    // The OR of the views' mask ids.
    static u32 computeMaskFromViews(const vector<View*>& views);

    GFXPrimitiveParam m_primitiveParam;
    u32 m_id = 0xFFFFFFFFu;
    f32 m_z = 0.f;
    u32 m_viewMask = 0;
    AABB m_aabb;
    bool m_sortElements = true;
};

} // namespace QAN
