#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

enum AFTERFX_Type : s32
{
    AFX_None = 0,
    AFX_Blur = 1,
    AFX_Glow = 2,
    AFX_Remanence = 3,
    AFX_DOF = 4,
    AFX_RayCenter = 5,
    AFX_ColorSetting = 6,
    AFX_ColorRemap = 7,
    AFX_ColorLevels = 8,
    AFX_Fade = 9,
    AFX_Bright = 10,
    AFX_ToneMap = 11,
    AFX_AddSceneAndMul = 12,
    AFX_objectsGlow = 13,
    AFX_simpleBlend = 14,
    AFX_zoomCenter = 15,
    AFX_BorderBright = 16,
    AFX_Refraction = 17,
};

// One effect description of the after-effect component; the meaning of the
// parameter vectors depends on the type.
class AFTERFX
{
public:
    static constexpr u32 CustomTextureCount = 4;

    // Stores a custom texture. The slots are fixed, so an index past them is
    // a caller's mistake: it is logged and nothing is written.
    void setTexture(u32 index, ResourceID texture);
    ResourceID getTexture(u32 index) const { return index < CustomTextureCount ? m_customTextureID[index] : ResourceID::Invalid; }

    ResourceID m_customTextureID[CustomTextureCount];
    AFTERFX_Type m_type = AFX_None;
    vector<f32> m_Paramf;
    vector<int> m_Parami;
    vector<Vec3d> m_Paramv;
    vector<Color> m_Paramc;
    f32 m_lifeTime = 0.0f;
    u32 m_apply = 0;
    int m_customval = 0;
    Color m_colorTarget;
    u32 m_renderintarget = 0;
    f32 m_zStart = 0.0f;
    f32 m_zRender = 0.0f;
    int m_isPost2D = 0;
};

} // namespace QAN
