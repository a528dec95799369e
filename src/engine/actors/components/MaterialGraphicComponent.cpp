#include "engine/actors/components/MaterialGraphicComponent.h"

#include "core/memory/Memory.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

namespace MaterialGraphicAnchors
{
// The anchor point of each fixed anchor, in quad sizes from the top-left
// corner (y down).
Vec2d anchorPoint(MaterialGraphicComponent::TEXTURE_ANCHOR anchor, const Vec2d& custom)
{
    switch (anchor)
    {
    case MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_LEFT: return Vec2d(0.0f, 0.0f);
    case MaterialGraphicComponent::TEXTURE_ANCHOR_MIDDLE_LEFT: return Vec2d(0.0f, 0.5f);
    case MaterialGraphicComponent::TEXTURE_ANCHOR_MIDDLE_RIGHT: return Vec2d(1.0f, 0.5f);
    case MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_CENTER: return Vec2d(0.5f, 0.0f);
    case MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_RIGHT: return Vec2d(1.0f, 0.0f);
    case MaterialGraphicComponent::TEXTURE_ANCHOR_BOTTOM_CENTER: return Vec2d(0.5f, 1.0f);
    case MaterialGraphicComponent::TEXTURE_ANCHOR_BOTTOM_LEFT: return Vec2d(0.0f, 1.0f);
    case MaterialGraphicComponent::TEXTURE_ANCHOR_BOTTOM_RIGHT: return Vec2d(1.0f, 1.0f);
    case MaterialGraphicComponent::TEXTURE_ANCHOR_CUSTOM: return custom;
    case MaterialGraphicComponent::TEXTURE_ANCHOR_MIDDLE_CENTER:
    case MaterialGraphicComponent::TEXTURE_ANCHOR_NONE:
    default: return Vec2d(0.5f, 0.5f);
    }
}
} // namespace MaterialGraphicAnchors

MaterialGraphicComponent::MaterialGraphicComponent() = default;
MaterialGraphicComponent::~MaterialGraphicComponent() = default;

void MaterialGraphicComponent::MaterialDeleter::operator()(GFX_MATERIAL* material) const
{
    deleteCategory(material);
}

void MaterialGraphicComponent::update3DAnd2DMatrix()
{
    const Vec2d point = MaterialGraphicAnchors::anchorPoint(m_anchor, m_customAnchor);
    m_quadOrigin = Vec2d(-point.m_x, -point.m_y);
}

void MaterialGraphicComponent::setMaterial(const GFX_MATERIAL& material)
{
    m_material.reset(new (MemoryId::mId_Misc) GFX_MATERIAL(material));
}

void MaterialGraphicComponent::setTexture(TextureSetSubID slot, const ResourceID& texture)
{
    if (u32(slot) >= TEXSET_ID_COUNT)
        return;
    if (!m_material)
        m_material.reset(new (MemoryId::mId_Misc) GFX_MATERIAL());
    m_material->m_texSet.setTextureResID(slot, texture);
}

} // namespace QAN
