#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

enum GFXOccludeInfo : s32
{
    GFX_OCCLUDE_INFO_DEFAULT = 0,
    GFX_OCCLUDE_INFO_BIG_OPAQUE = 1,
    GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT = 2,
};

// Per-primitive draw parameters, a plain value. The bounding box is set by
// the owner each frame for the fog-box test and is never cooked.
class GFXPrimitiveParam
{
public:
    GFXPrimitiveParam();

    bool operator==(const GFXPrimitiveParam& other) const;
    bool operator!=(const GFXPrimitiveParam& other) const { return !(*this == other); }

    QAN_DECLARE_SERIALIZE()

    Color m_colorFactor;
    Color m_colorFog;
    f32 m_frontLightBrigthness = 0.0f;
    f32 m_frontLightContrast = 1.0f;
    f32 m_backLightBrigthness = 0.0f;
    f32 m_backLightContrast = 1.0f;
    f32 m_fogFactor = 1.0f;
    int m_useStaticFog = 0;
    int m_renderInReflection = 1;
    GFXOccludeInfo m_gfxOccludeInfo = GFX_OCCLUDE_INFO_DEFAULT;
    AABB m_BV;

    static const GFXPrimitiveParam ms_default;
    // The defaults with the static (zero) fog colour in use, so no fog shows.
    static const GFXPrimitiveParam ms_defaultNoFog;
};

} // namespace QAN
