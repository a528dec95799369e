/*
 * Sizes an actor's box from a reference size and the window, once a texture is loaded. The texture
 * comes from the instance's own file, added to the actor, or else from the template, which adds
 * its file to the actor template in onTemplateLoaded. Loading the actor arms a one-time conversion
 * to percentages; Update runs it when the texture is there, then recomputes the pixel size and the
 * box at each call. The instance removes a texture only if it added it.
 */
#include "engine/actors/components/texturegraphiccomponent2D.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/Resource.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(TextureGraphicComponent2D, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicComponent2D)

void TextureGraphicComponent2D::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_align);
        QAN_SERIALIZE_MEMBER(m_screenPourcentX);
        QAN_SERIALIZE_MEMBER(m_screenPourcentY);
        QAN_SERIALIZE_MEMBER(m_instanceFile);
        QAN_SERIALIZE_MEMBER(m_quadSize);
    }
    serializer->closeCondition();
}

void TextureGraphicComponent2D::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    const auto* t = DynamicCast<TextureGraphicComponent2D_Template>(m_template);
    // An instance file, when set, rules out the template's texture, even if its path fails the
    // check below.
    if (m_instanceFile.isEmpty())
    {
        if (t)
            m_textureID = t->m_textureID;
    }
    else if (m_actor && isConfinedDataPath(m_instanceFile))
    {
        m_textureID = m_actor->addResource(ResourceType_Texture, m_instanceFile);
        // An ID taken from the template is borrowed and does not set this flag.
        m_ownsTexture = m_textureID.isValid();
    }
    m_depthRank = t ? t->m_depthRank : 0;
    // Makes updateScreenSize work out the percentages anew, replacing those read from data.
    m_isWaitingForTex = 1;
}

void TextureGraphicComponent2D::onActorClearComponents()
{
    GraphicComponent::onActorClearComponents();
    if (m_ownsTexture && m_actor)
        m_actor->removeResource(m_textureID);
    if (m_ownsTexture)
        m_textureID = ResourceID();
    m_ownsTexture = false;
}

void TextureGraphicComponent2D::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    const Resource* texture = m_textureID.getResource();
    if (!texture || !texture->isPhysicallyLoaded())
        return;
    // With no adapter the reference window stands in, so the pixel size matches the scaled
    // reference size.
    const GFXAdapter* adapter = GFXAdapter::getptr();
    updateScreenSize(adapter ? f32(adapter->getWindowWidth()) : ReferenceWidth,
                     adapter ? f32(adapter->getWindowHeight()) : ReferenceHeight);
}

void TextureGraphicComponent2D::updateScreenSize(f32 windowWidth, f32 windowHeight)
{
    // Done once per load: a later change of the actor's scale leaves the percentages alone. A quad
    // of 320 x 180 at scale 1 becomes 25 percent both ways.
    if (m_isWaitingForTex)
    {
        const Vec2d scale = m_actor ? m_actor->getScale() : Vec2d(1.0f, 1.0f);
        m_screenPourcentX = 100.0f * m_quadSize.m_x * scale.m_x / ReferenceWidth;
        m_screenPourcentY = 100.0f * m_quadSize.m_y * scale.m_y / ReferenceHeight;
        m_isWaitingForTex = 0;
    }
    // In a 1920 x 1080 window, 25 percent each way gives 480 x 270 pixels.
    m_width = 0.01f * windowWidth * m_screenPourcentX;
    m_height = 0.01f * windowHeight * m_screenPourcentY;
    updateAABB();
}

void TextureGraphicComponent2D::updateAABB()
{
    if (!m_actor)
        return;
    const Vec2d c = m_actor->get2DPos();
    const Vec2d h(std::fabs(m_width) * 0.5f, std::fabs(m_height) * 0.5f);
    m_actor->growAABB(AABB(Vec2d(c.m_x - h.m_x, c.m_y - h.m_y), Vec2d(c.m_x + h.m_x, c.m_y + h.m_y)));
}

QAN_IMPLEMENT_CREATION(TextureGraphicComponent2D_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicComponent2D_Template)

void TextureGraphicComponent2D_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    QAN_SERIALIZE_MEMBER(m_textureFile);
    QAN_SERIALIZE_MEMBER(m_depthRank);
}

ActorComponent* TextureGraphicComponent2D_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) TextureGraphicComponent2D();
}

bool TextureGraphicComponent2D_Template::onTemplateLoaded(int hotReload)
{
    const bool ok = GraphicComponent_Template::onTemplateLoaded(hotReload);
    // Held by the owning actor template, whose container outlives its users.
    Actor_Template* owner = const_cast<Actor_Template*>(getActorTemplate());
    if (owner && !m_textureFile.isEmpty() && GraphicComponent::isConfinedDataPath(m_textureFile))
        m_textureID = owner->addResource(ResourceType_Texture, m_textureFile);
    // Reports the base class result alone; a texture that was not added does not make the load
    // fail.
    return ok;
}

void TextureGraphicComponent2D_Template::onTemplateDelete(int hotReload)
{
    Actor_Template* owner = const_cast<Actor_Template*>(getActorTemplate());
    // The resource is removed before the base class does its own deletion, and the ID is then
    // reset so that it no longer names a removed resource.
    if (owner && m_textureID.isValid())
        owner->removeResource(m_textureID);
    m_textureID = ResourceID();
    GraphicComponent_Template::onTemplateDelete(hotReload);
}

} // namespace QAN
