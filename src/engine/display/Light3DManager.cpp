/*
 * Finds the lights that touch one box and packs them for the shader. computeBVVisibility must run
 * first for each object, because computeShaderLight3DConstant reads the list it leaves in
 * m_objectLight3D. Both lists only borrow their lights, so a light must outlive its entries.
 */
#include "engine/display/Light3DManager.h"

#include <algorithm>

namespace QAN
{

bool Light3DManager::b_Intersect(const Vec3d& boxMin, const Vec3d& boxMax, const Vec3d& centre, f32 radius) const
{
    const f32 mins[3] = {boxMin.m_x, boxMin.m_y, boxMin.m_z};
    const f32 maxs[3] = {boxMax.m_x, boxMax.m_y, boxMax.m_z};
    const f32 c[3] = {centre.m_x, centre.m_y, centre.m_z};
    // Squared distance from the centre to the box; an axis on which the centre lies within the box
    // adds nothing. For a box from 0 to 1 and a centre at (3, 0.5, 0.5) it is 4, so a radius of 2
    // just touches and is refused.
    f32 d = 0.0f;
    for (u32 axis = 0; axis < 3; ++axis)
    {
        if (c[axis] < mins[axis])
            d += (mins[axis] - c[axis]) * (mins[axis] - c[axis]);
        else if (c[axis] > maxs[axis])
            d += (c[axis] - maxs[axis]) * (c[axis] - maxs[axis]);
    }
    return d < radius * radius;
}

void Light3DManager::computeBVVisibility(const Vec3d& boxMin, const Vec3d& boxMax)
{
    m_objectLight3D.clear();
    for (Light3DParam* light : m_worldLight3D)
        if (light && b_Intersect(boxMin, boxMax, light->position, light->farDist))
            m_objectLight3D.push_back(light);
}

void Light3DManager::computeShaderLight3DConstant(SafeArray<ShaderLight3DParamPS>& out) const
{
    using SIMDSoftware::simd::loadXYZW;
    out.clear();
    // The first lights in world order win, not the nearest ones.
    const u32 count = std::min(m_objectLight3D.size(), MaxShaderLights);
    for (u32 i = 0; i < count; ++i)
    {
        const Light3DParam& light = *m_objectLight3D[i];
        const f32 far = light.farDist;
        if (!(far > 0.0f))
            continue;
        // The inner max keeps the upper bound from going below 0, which std::clamp requires: a far
        // of 0.0005 gives a near of 0.
        const f32 near = std::clamp(light.nearDist, 0.0f, std::max(far - 0.001f, 0.0f));
        // With squared distance s, s * k - far * far * k is 1 at near and 0 at far. Near 1 and far
        // 3 give k = -1/8 and an offset of 9/8.
        const f32 k = -1.0f / (far * far - near * near);
        // From a capacity of 0 the first growth gives 3, the most this loop can push.
        if (out.size() == out.capacity())
            out.setCapacity(std::max(2 * out.capacity(), 3u));
        ShaderLight3DParamPS param;
        param.position = loadXYZW(light.position.m_x, light.position.m_y, light.position.m_z, 0.0f);
        param.radius = loadXYZW(k, -far * far * k, 1.0f, 0.0f);
        param.color = loadXYZW(light.color.m_r, light.color.m_g, light.color.m_b, light.color.m_a);
        out.push_back(param);
    }
}

} // namespace QAN
