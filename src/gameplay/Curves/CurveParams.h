#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"

namespace QAN
{

class CSerializerObject;

// A scalar response curve: the input is scaled, offset and clamped (or
// wrapped) into [m_xMin, m_xMax], shaped, then the value is scaled, offset,
// optionally mirrored and clamped into [m_yMin, m_yMax]. The base shape is
// flat (0).
class BaseCurveParams : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BaseCurveParams, IRTTIObject)
    QAN_DECLARE_CREATION()

public:
    BaseCurveParams() = default;
    ~BaseCurveParams() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    virtual f32 computeValue(f32 x) const;

    f32 getValue(f32 x) const;
    void clampXInput(f32& x) const;
    void clampValue(f32& v) const;

    f32 m_xofs = 0.f;
    f32 m_yofs = 0.f;
    f32 m_xScale = 1.f;
    f32 m_yScale = 1.f;
    f32 m_xMin = 0.f;
    f32 m_xMax = 1.f;
    f32 m_yMin = 0.f;
    f32 m_yMax = 1.f;
    bbool m_loop = 0;
    // Not cooked: set by code only.
    bbool m_invert = 0;
    vector<f32> m_set;
};

// A normalised S curve over the input range [0, 1].
class LogisticParams : public BaseCurveParams
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LogisticParams, BaseCurveParams)
    QAN_DECLARE_CREATION()

public:
    ~LogisticParams() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    f32 computeValue(f32 x) const override;
    // The span shown when the curve is drawn.
    f32 getDrawPeriod() const { return 2.f * (m_xMax - m_xMin); }

    // Not cooked.
    f32 m_Sheight = 1.f;
};

} // namespace QAN
