/*
 * Works out which fog boxes reach an object and packs them for the shaders. Boxes are copied in
 * with their derived fields computed, computeBVVisibility then lists those the object's bounds
 * touch, and computeShaderFogConstant turns the first two into constants. The list holds indices
 * into the registered boxes, so it has to be rebuilt for each object and again after the boxes
 * change.
 */
#include "engine/display/FogManager.h"

#include "engine/display/Camera.h"
#include "engine/display/View.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

namespace FogMath
{
f32 clamp01(f32 v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Share of one side that stays fully fogged once the band is taken off both
// ends; a band wider than half the side is mirrored rather than negative.
f32 coreRatio(f32 size, f32 attenuation)
{
    // A side of 10 with a band of 2 gives 0.6, and a band of 7 gives |-0.4| = 0.4. The size must
    // not be zero, which the caller checks.
    return std::min(std::fabs((size - 2.0f * attenuation) / size), 1.0f);
}
} // namespace FogMath

void FogParam::updateInternalValue()
{
    const Vec2d size = position.getSize();
    // Half the size less the band, measured from the centre, so it goes negative when the band is
    // wider than half the side.
    vecAttenuation = Vec2d(size.m_x * 0.5f - attenuation.m_x, size.m_y * 0.5f - attenuation.m_y);
    // Per axis: one axis without a band must not turn the other into inf.
    invSizeAtt = Vec2d(attenuation.m_x != 0.0f ? 1.0f / attenuation.m_x : 0.0f,
                       attenuation.m_y != 0.0f ? 1.0f / attenuation.m_y : 0.0f);
    // Equal planes (the default box has near 1, far 1) would hand the shader
    // an infinite slope; such a box has no depth gradient at all.
    invFarNearDist = farDist - nearDist > 1e-6f ? 1.0f / (farDist - nearDist) : 0.0f;

    // A box with a zero side keeps ratio 1, which avoids the division in coreRatio and leaves the
    // core equal to the box.
    Vec2d ratio(1.0f, 1.0f);
    if (size.m_x != 0.0f && size.m_y != 0.0f)
        ratio = Vec2d(FogMath::coreRatio(size.m_x, attenuation.m_x), FogMath::coreRatio(size.m_y, attenuation.m_y));
    attenuationAABB = position;
    attenuationAABB.ScaleFromCenter(ratio);
}

FogManager::FogManager()
{
    m_defaultFogParam.nearDist = 0.0f;
    m_defaultFogParam.farDist = 1.0f;
    m_defaultFogParam.updateInternalValue();
}

void FogManager::addFogBox(const FogParam& box)
{
    m_worldFogBox.push_back(box);
    m_worldFogBox.back().updateInternalValue();
}

void FogManager::computeBVVisibility(const AABB& bv)
{
    m_objectFogBox.clear();
    m_objectFogBoxOverlap.clear();
    for (u32 i = 0; i < m_worldFogBox.size(); ++i)
    {
        const FogParam& box = m_worldFogBox[i];
        const AABB& p = box.position;
        if (bv.m_Min.m_x > p.m_Max.m_x || bv.m_Min.m_y > p.m_Max.m_y || bv.m_Max.m_x < p.m_Min.m_x ||
            bv.m_Max.m_y < p.m_Min.m_y)
            continue;
        const AABB& core = box.attenuationAABB;
        const bool inside = bv.m_Min.m_x >= core.m_Min.m_x && bv.m_Min.m_y >= core.m_Min.m_y &&
                            bv.m_Max.m_x <= core.m_Max.m_x && bv.m_Max.m_y <= core.m_Max.m_y;
        // Both lists grow together, so one index reads the box and its overlap flag.
        m_objectFogBox.push_back(i);
        m_objectFogBoxOverlap.push_back(inside ? 1 : 0);
    }
}

void FogManager::computeShaderFogConstant(vector<ShaderFogParamVS>& vs, vector<ShaderFogParamPS>& ps, vector<u32>& used,
                                          f32 fogFactor, f32 zWorld, f32 zCamAbs) const
{
    vs.clear();
    ps.clear();
    used.clear();
    const Camera* camera = View::m_currentView ? View::m_currentView->getCamera() : nullptr;
    const f32 camFogZ = camera ? camera->m_z - camera->m_deltaFogZ : 0.0f;
    // The limit applies before the near-offset test, so a skipped box is not replaced by a third
    // one.
    const u32 count = std::min(m_objectFogBox.size(), 2u);
    for (u32 k = 0; k < count; ++k)
    {
        const FogParam& box = m_worldFogBox[m_objectFogBox[k]];
        if (box.useNearOffset && std::fabs(zWorld) < std::fabs(box.nearOffset))
            continue;
        // Runs from 1 at the near plane to 0 at the far one: near 10, far 110 and depth 35 give 75
        // * 0.01 = 0.75, three quarters near colour. A box without a depth gradient gives 0, the
        // far colour.
        const f32 t = FogMath::clamp01((box.farDist - zCamAbs) * box.invFarNearDist);
        const Color& n = box.nearColor;
        const Color& f = box.farColor;
        const Vec2d centre = box.position.getCenter();

        ShaderFogParamVS v;
        v.f4_BoxCenter = {centre.m_x, centre.m_y, 0.0f, 0.0f};
        v.f4_CamFarNearDist = {camFogZ, box.farDist, box.invFarNearDist, 1.0f};
        v.f4_AlphaAtt = {FogMath::clamp01(fogFactor * n.m_a), FogMath::clamp01(fogFactor * f.m_a), 1.0f, 1.0f};
        ShaderFogParamPS p;
        p.f4_BoxSizeAtt = {box.invSizeAtt.m_x, box.invSizeAtt.m_y, box.vecAttenuation.m_x, box.vecAttenuation.m_y};
        p.f4_Color = {f.m_r + t * (n.m_r - f.m_r), f.m_g + t * (n.m_g - f.m_g), f.m_b + t * (n.m_b - f.m_b),
                      f.m_a + t * (n.m_a - f.m_a)};
        vs.push_back(v);
        ps.push_back(p);
        // This is the position in the object's list, 0 or 1, as isFullOverlapFogBox expects, and
        // not the index of the world box.
        used.push_back(k);
    }
}

} // namespace QAN
