/*
 * Turns a texture path and a template size into one 2D quad batched for the views. Loading adds
 * the texture to the actor's resources and keeps its ID; from then on the size, the box and the
 * draw depend on that ID. The box needs no more than a valid ID, while drawing waits until the
 * resource is physically loaded. Update recomputes the box from the actor's current position and
 * scale, and clearing the components gives the resource back.
 */
#include "engine/actors/components/texturegraphiccomponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Texture.h"
#include "engine/resources/Resource.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(TextureGraphicComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(TextureGraphicComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicMaterial)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicComponent)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicComponent_Template)

void TextureGraphicMaterial::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_diffuseTexture);
}

void TextureGraphicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_anchor);
        QAN_SERIALIZE_OBJECT(m_materialSerializable);
        QAN_SERIALIZE_MEMBER(m_spriteIndex);
    }
    // Closed whether or not the flags matched, so the call stays outside the block.
    serializer->closeCondition();
}

void TextureGraphicComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    QAN_SERIALIZE_OBJECT(m_material);
    QAN_SERIALIZE_MEMBER(m_defaultColor);
    QAN_SERIALIZE_MEMBER(m_angleX);
    QAN_SERIALIZE_MEMBER(m_angleY);
    QAN_SERIALIZE_MEMBER(m_angleZ);
    QAN_SERIALIZE_MEMBER(m_speedRotX);
    QAN_SERIALIZE_MEMBER(m_speedRotY);
    QAN_SERIALIZE_MEMBER(m_speedRotZ);
    QAN_SERIALIZE_MEMBER(m_size);
    QAN_SERIALIZE_MEMBER(m_zOffset);
    QAN_SERIALIZE_MEMBER(m_draw2D);
}

ActorComponent* TextureGraphicComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) TextureGraphicComponent();
}

const TextureGraphicComponent_Template* TextureGraphicComponent::getTextureTemplate() const
{
    return DynamicCast<const TextureGraphicComponent_Template>(m_template);
}

bool TextureGraphicComponent::needsDraw2D() const
{
    const TextureGraphicComponent_Template* t = getTextureTemplate();
    return (m_actor && m_actor->getIs2D()) || (t && t->m_draw2D);
}

void TextureGraphicComponent::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    // The test for a valid ID keeps a second load from adding the resource again, which the single
    // removal in onActorClearComponents would not balance.
    if (m_actor && !m_texture.isValid() && !getTextureFile().isEmpty())
        m_texture = m_actor->addResource(ResourceType_Texture, getTextureFile());
    // Comes after the resource is added, because getQuadSize gives zero while the ID is invalid.
    updateAABB();
}

void TextureGraphicComponent::onActorClearComponents()
{
    if (m_actor && m_texture.isValid())
        m_actor->removeResource(m_texture);
    m_texture = ResourceID();
}

Texture* TextureGraphicComponent::getLoadedTexture() const
{
    Resource* resource = m_texture.getResource();
    return resource && resource->isPhysicallyLoaded() ? dynamic_cast<Texture*>(resource) : nullptr;
}

Vec2d TextureGraphicComponent::getQuadSize() const
{
    const TextureGraphicComponent_Template* t = getTextureTemplate();
    if (!m_actor || !m_texture.isValid())
        return Vec2d(0.0f, 0.0f);
    const Vec2d size = t ? t->m_size : Vec2d(1.0f, 1.0f);
    return size * m_actor->getScale();
}

void TextureGraphicComponent::updateAABB()
{
    if (!m_actor)
        return;
    const Vec3d pos = m_actor->getPos();
    const Vec2d half = getQuadSize() * 0.5f;
    // A negative scale makes the size negative, so the absolute half keeps the minimum below the
    // maximum: at (10, 5) a size of (4, -2) gives (8, 4) to (12, 6).
    m_visualAABB = AABB(Vec2d(pos.m_x - std::abs(half.m_x), pos.m_y - std::abs(half.m_y)),
                        Vec2d(pos.m_x + std::abs(half.m_x), pos.m_y + std::abs(half.m_y)));
    m_actor->growAABB(m_visualAABB);
}

void TextureGraphicComponent::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    updateAABB();
}

void TextureGraphicComponent::batchPrimitives2D(const vector<View*>& views)
{
    Texture* texture = getLoadedTexture();
    if (!m_isDrawEnabled || !m_actor || !texture)
        return;
    const TextureGraphicComponent_Template* t = getTextureTemplate();
    const Vec2d size = getQuadSize();
    const Vec3d pos = m_actor->getPos();
    Color color = t ? t->m_defaultColor : Color(1.0f, 1.0f, 1.0f, 1.0f);
    const Color& factor = m_primitiveParam.m_colorFactor;
    // The alpha comes first in this constructor and is the one channel also multiplied by m_alpha:
    // 0.8 with a factor of 0.5 and an m_alpha of 0.5 gives 0.2.
    color = Color(color.m_a * factor.m_a * m_alpha, color.m_r * factor.m_r, color.m_g * factor.m_g, color.m_b * factor.m_b);
    Quad2DInfo& quad = m_quad2DPrim.m_quadInfo;
    quad.m_texture = texture;
    quad.m_width = size.m_x;
    quad.m_height = size.m_y;
    quad.m_color = color.getAsU32();
    // The quad is placed by its corner, half a size away from the actor, but turned about the
    // actor itself: at (10, 5) a size of (4, 2) puts the corner at (8, 4) and the pivot at (10,
    // 5).
    quad.m_pos2D = Vec3d(pos.m_x - size.m_x * 0.5f, pos.m_y - size.m_y * 0.5f, 0.0f);
    quad.m_angle = m_actor->getAngle();
    quad.m_pivot = Vec2d(pos.m_x, pos.m_y);
    AddPrimitiveInZList<4>(views, &m_quad2DPrim, pos.m_z, m_actor->getRef());
}

} // namespace QAN
