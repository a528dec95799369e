/*
 * Provides the defaults, comparison and serialization of the per-primitive draw parameters. The
 * bounding box takes part in the comparison but not in the serialization, so reading leaves it as
 * it was.
 */
#include "engine/display/Primitives/GFXPrimitiveParam.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

namespace
{
// Starts from the constructor and not from ms_default, so it does not rely on that object being
// initialized first.
GFXPrimitiveParam makeNoFogParam()
{
    GFXPrimitiveParam param;
    param.m_useStaticFog = 1;
    return param;
}
} // namespace

const GFXPrimitiveParam GFXPrimitiveParam::ms_default;
const GFXPrimitiveParam GFXPrimitiveParam::ms_defaultNoFog = makeNoFogParam();

// Just the two colours are set here; the other defaults sit beside the members in the class.
GFXPrimitiveParam::GFXPrimitiveParam() : m_colorFactor(Color::white()), m_colorFog(Color::zero()) {}

bool GFXPrimitiveParam::operator==(const GFXPrimitiveParam& o) const
{
    // Floats are compared exactly, so a NaN factor makes a value differ even from itself. Two
    // parameter sets that differ only in their bounding box are unequal too. A new field must be
    // added here by hand.
    return m_colorFactor == o.m_colorFactor && m_colorFog == o.m_colorFog && m_frontLightBrigthness == o.m_frontLightBrigthness &&
           m_frontLightContrast == o.m_frontLightContrast && m_backLightBrigthness == o.m_backLightBrigthness &&
           m_backLightContrast == o.m_backLightContrast && m_fogFactor == o.m_fogFactor && m_useStaticFog == o.m_useStaticFog &&
           m_renderInReflection == o.m_renderInReflection && m_gfxOccludeInfo == o.m_gfxOccludeInfo && m_BV.m_Min == o.m_BV.m_Min &&
           m_BV.m_Max == o.m_BV.m_Max;
}

QAN_IMPLEMENT_SERIALIZE(GFXPrimitiveParam)

void GFXPrimitiveParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_colorFactor);
    QAN_SERIALIZE_MEMBER(m_frontLightBrigthness);
    QAN_SERIALIZE_MEMBER(m_frontLightContrast);
    QAN_SERIALIZE_MEMBER(m_backLightBrigthness);
    QAN_SERIALIZE_MEMBER(m_backLightContrast);
    QAN_SERIALIZE_MEMBER(m_colorFog);
    QAN_SERIALIZE_MEMBER(m_fogFactor);
    QAN_SERIALIZE_MEMBER(m_useStaticFog);
    QAN_SERIALIZE_MEMBER(m_renderInReflection);
    // The serializer may change the value through an int, and an enum member cannot be bound to an
    // int reference, hence the copy.
    int occlude = m_gfxOccludeInfo;
    serializer->SerializeEnumBegin(nullptr, occlude);
    // Each value is paired with its name between Begin and End; a new enumerator needs its own
    // line here.
    serializer->SerializeEnumVar(GFX_OCCLUDE_INFO_DEFAULT, "GFX_OCCLUDE_INFO_DEFAULT");
    serializer->SerializeEnumVar(GFX_OCCLUDE_INFO_BIG_OPAQUE, "GFX_OCCLUDE_INFO_BIG_OPAQUE");
    serializer->SerializeEnumVar(GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT, "GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT");
    serializer->SerializeEnumEnd();
    // Copied back when reading only; writing leaves the member untouched.
    if (serializer->isReading())
        m_gfxOccludeInfo = static_cast<GFXOccludeInfo>(occlude);
}

} // namespace QAN
