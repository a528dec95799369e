#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/math/MathTools.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/StringID.h"

namespace QAN
{

class AnimMeshVertex;

// The cooked description of one drawn instance of a baked animation mesh:
// flip, angle, animation name, frame offset, position, scale, colour and
// animation index, in that cooked order.
class SingleAnimData : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SingleAnimData, IRTTIObject)

public:
    static_assert(s_classCRC == 0x38A1A554u, "the class CRC of the cooked data");

    SingleAnimData() = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);
    IRTTIObject* CreateNewObject() const override;
    static IRTTIObject* CreateNewObjectStatic();

    bbool m_flip = 0;
    Angle m_angle;
    u32 m_frameOffset = 0;
    StringID m_animName;
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    Vec2d m_scale = Vec2d(1.f, 1.f);
    Color m_color = Color::white();
    u32 m_anim = 0xFFFFFFFFu;
    // Not cooked: the mesh the owner resolved.
    AnimMeshVertex* m_amv = nullptr;
};

} // namespace QAN
