#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"

namespace QAN
{

// A fog box: a 2D box of the world whose fog fades in over a band inside its
// edges, coloured by depth between a near and a far colour. The derived
// fields follow the user fields through updateInternalValue.
struct FogParam
{
    AABB position = AABB(Vec2d(0.0f, 0.0f), Vec2d(1.0f, 1.0f));
    Vec2d attenuation = Vec2d(0.0f, 0.0f);
    f32 nearDist = 1.0f;
    Color nearColor = Color::zero();
    f32 farDist = 100.0f;
    Color farColor = Color::zero();
    int useNearOffset = 0;
    f32 nearOffset = 0.0f;

    // Fully fogged core of the box.
    AABB attenuationAABB;
    Vec2d vecAttenuation = Vec2d(0.0f, 0.0f);
    // Per axis 1 / attenuation, 0 on an axis without a band.
    Vec2d invSizeAtt = Vec2d(0.0f, 0.0f);
    // 1 / (far - near), 0 when far is not beyond near.
    f32 invFarNearDist = 0.0f;

    void updateInternalValue();
};

struct ShaderFogParamVS
{
    GFX_Vector4 f4_BoxCenter;
    GFX_Vector4 f4_CamFarNearDist;
    GFX_Vector4 f4_AlphaAtt;
};

struct ShaderFogParamPS
{
    GFX_Vector4 f4_BoxSizeAtt;
    GFX_Vector4 f4_Color;
};

// The fog of the frame: the boxes registered this frame, and for the object
// about to be drawn which boxes it touches and whether it lies in a core.
class FogManager
{
public:
    FogManager();

    // Drops last frame's boxes.
    void startFrame() { removeAllFogBox(); }
    void removeAllFogBox() { m_worldFogBox.clear(); }
    // Keeps a copy, its derived fields recomputed.
    void addFogBox(const FogParam& box);
    // Lists the boxes an object's bounding box touches (edges included).
    void computeBVVisibility(const AABB& bv);
    bool isUseFogBox() const { return !m_objectFogBox.empty(); }
    int isFullOverlapFogBox(u32 i) const { return m_objectFogBoxOverlap[i]; }
    // Shader constants of the first two boxes the object touches, skipping a
    // box whose near offset excludes the object; used gets each kept index.
    void computeShaderFogConstant(vector<ShaderFogParamVS>& vs, vector<ShaderFogParamPS>& ps, vector<u32>& used,
                                  f32 fogFactor, f32 zWorld, f32 zCamAbs) const;

    u32 getFogBoxCount() const { return m_worldFogBox.size(); }
    const FogParam& getFogBox(u32 i) const { return m_worldFogBox[i]; }

    int m_useFog = 1;
    int m_useDefaultFog = 1;
    FogParam m_defaultFogParam;
    SafeArray<FogParam, 8> m_worldFogBox;
    SafeArray<u32> m_objectFogBox;
    vector<int> m_objectFogBoxOverlap;
};

} // namespace QAN
