/*
 * Keeps a rectangle as a centre and a size and tests points against it. update derives the centre
 * from an actor, while setSize gives it directly. The contains overloads all end in the one that
 * takes a factor, so the bounds are compared in a single place. The centre is not serialized, so a
 * loaded box needs one of those two calls first.
 */
#include "QK/gameplay/components/UI/UIWidgetCollisionBox.h"

#include "core/math/vec3d.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIWidgetCollisionBox)

void UIWidgetCollisionBox::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_width);
    QAN_SERIALIZE_MEMBER(m_height);
    QAN_SERIALIZE_MEMBER(m_centerOffsetX);
    QAN_SERIALIZE_MEMBER(m_centerOffsetY);
}

void UIWidgetCollisionBox::setSize(const Vec2d& center, f32 width, f32 height)
{
    m_center = center;
    m_width = width;
    m_height = height;
}

void UIWidgetCollisionBox::update(const Actor* actor)
{
    if (!actor)
        return;
    const f32 factor = Pickable::currentResolutionToReferenceFactor();
    const Vec3d position = actor->getPos();
    // The offsets are added after scaling, so they are in reference units: with factor 1.5,
    // position 100 and offset 10 the centre is 160.
    m_center = Vec2d(position.m_x * factor + m_centerOffsetX, position.m_y * factor + m_centerOffsetY);
}

bool UIWidgetCollisionBox::contains(const Vec2d& point, f32 resolutionFactor) const
{
    const f32 x = point.m_x * resolutionFactor;
    const f32 y = point.m_y * resolutionFactor;
    // A width of 100 around centre 160 accepts x from 110 to 210.
    const f32 halfWidth = 0.5f * m_width;
    const f32 halfHeight = 0.5f * m_height;
    return x >= m_center.m_x - halfWidth && x <= m_center.m_x + halfWidth && y >= m_center.m_y - halfHeight &&
           y <= m_center.m_y + halfHeight;
}

bool UIWidgetCollisionBox::contains(const Vec2d& point) const
{
    return contains(point, Pickable::currentResolutionToReferenceFactor());
}

bool UIWidgetCollisionBox::contains(const Vec3d& point) const
{
    return contains(Vec2d(point.m_x, point.m_y));
}

} // namespace QAN
