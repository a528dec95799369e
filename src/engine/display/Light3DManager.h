#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Float4_Software.h"
#include "core/math/vec3d.h"

namespace QAN
{

// A point light of the 3D world, fully bright up to nearDist and dark at
// farDist. Owned by whoever registers it.
struct Light3DParam
{
    u32 id = 0;
    Vec3d position;
    f32 nearDist = 0.0f;
    f32 farDist = 0.0f;
    Color color;
};

// One light as the lighting shader reads it.
struct ShaderLight3DParamPS
{
    SIMDSoftware::simd::Float4 position;
    SIMDSoftware::simd::Float4 radius;
    SIMDSoftware::simd::Float4 color;
};

// The world's 3D lights, and those touching the object being drawn.
class Light3DManager
{
public:
    static constexpr u32 MaxShaderLights = 3;

    // Lists, in world order, the lights whose reach touches the box.
    void computeBVVisibility(const Vec3d& boxMin, const Vec3d& boxMax);
    // True when the sphere reaches into the box.
    bool b_Intersect(const Vec3d& boxMin, const Vec3d& boxMax, const Vec3d& centre, f32 radius) const;
    // Shader constants of at most three touching lights. A light without a
    // positive far distance gives none; near is kept inside [0, far - 0.001]
    // so the falloff never divides by zero.
    void computeShaderLight3DConstant(SafeArray<ShaderLight3DParamPS>& out) const;

    int m_useLight3D = 1;
    u32 m_nextLightParamID = 0;
    vector<Light3DParam*> m_worldLight3D;
    vector<Light3DParam*> m_objectLight3D;
};

} // namespace QAN
