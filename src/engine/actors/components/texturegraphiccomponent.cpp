#include "engine/actors/components/texturegraphiccomponent.h"

#include "engine/actors/components/TemplateMaterialResolve.h"

#include "core/file/DynPath.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(TextureGraphicComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicComponent)

TextureGraphicComponent::~TextureGraphicComponent() = default;

void TextureGraphicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
        {
            QAN_SERIALIZE_MEMBER(m_materialSerializable.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
            serializer->closeCondition();
        }
        QAN_SERIALIZE_MEMBER(m_anchor);
        QAN_SERIALIZE_OBJECT(m_materialSerializable);
        QAN_SERIALIZE_MEMBER(m_spriteIndex);
    }
    serializer->closeCondition();
}

const TextureGraphicComponent_Template* TextureGraphicComponent::getTextureTemplate() const
{
    return DynamicCast<TextureGraphicComponent_Template>(m_template);
}

bool TextureGraphicComponent::needsDraw2D() const
{
    const TextureGraphicComponent_Template* t = getTextureTemplate();
    return (m_actor && m_actor->getIs2D()) || (t && t->m_draw2D);
}

Vec2d TextureGraphicComponent::anchorOffset(const Vec2d& size) const
{
    // No custom anchor in this class.
    if (m_anchor == MaterialGraphicComponent::TEXTURE_ANCHOR_CUSTOM)
        return Vec2d(0.0f, 0.0f);
    return MaterialGraphicComponent::computeAnchorOffset(size, m_anchor, Vec2d(0.0f, 0.0f), needsDraw2D());
}

void TextureGraphicComponent::setMaterial(const GFX_MATERIAL& material)
{
    m_material = material;
    m_quad.m_gfxMaterial = &m_material;
    m_quad.cleanPassFilterFlag();
    m_quad.addPassFilterFlag(m_material, m_primitiveParam.m_gfxOccludeInfo);
    m_quad2DPrim.m_quadInfo.m_texture = m_material.getTexture(TEXSET_ID_DIFFUSE);
}

void TextureGraphicComponent::setTextureFile(const Path& path)
{
    DynPath& current = m_materialSerializable.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE];
    if (current.get() == path)
        return;
    if (!path.isEmpty() && !isConfinedDataPath(path))
        return;
    ResourceContainer* container = m_actor && m_actor->isLoadedDone() ? &m_actor->getResourceContainer() : nullptr;
    if (container && !current.isEmpty())
        m_materialSerializable.onUnLoaded(container);
    current.set(path);
    if (container && !path.isEmpty())
        m_materialSerializable.onLoaded(container);
    if (container)
        setMaterial(m_materialSerializable);
}

void TextureGraphicComponent::placeQuad(bool keepZ)
{
    const TextureGraphicComponent_Template* t = getTextureTemplate();
    Vec2d size = t && m_material.getTextureResID(TEXSET_ID_DIFFUSE).isValid() ? t->m_size : Vec2d(0.0f, 0.0f);
    const Vec2d o = anchorOffset(size);
    const Vec2d posOffset = t ? t->m_posOffset : Vec2d(0.0f, 0.0f);
    Vec3d p(o.m_x - posOffset.m_x, o.m_y - posOffset.m_y, 0.0f);
    if (m_actor)
    {
        m_actor->transformLocalPosToWorld(p);
        const Vec2d scale = m_actor->getScale();
        size = Vec2d(size.m_x * scale.m_x, size.m_y * scale.m_y);
    }
    if (!keepZ)
        p.m_z = 0.0f;
    m_quad.m_pos = p;
    m_quad.m_size = size;
}

void TextureGraphicComponent::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    const TextureGraphicComponent_Template* t = getTextureTemplate();
    if (getTextureFile().isEmpty() || !isConfinedDataPath(getTextureFile()))
    {
        setMaterial(t ? static_cast<const GFX_MATERIAL&>(t->m_material) : GFX_MATERIAL());
        m_quad.m_blendMode = GFX_BLENDMODE(t ? t->m_blendMode : u32(GFX_BLEND_ALPHA));
    }
    else
    {
        m_materialSerializable.onLoaded(m_actor ? &m_actor->getResourceContainer() : nullptr);
        setMaterial(m_materialSerializable);
        m_quad.m_blendMode = m_materialSerializable.m_blendMode;
    }
    m_curAngle = t ? Vec3d(t->m_angleX, t->m_angleY, t->m_angleZ) : Vec3d(0.0f, 0.0f, 0.0f);
    placeQuad(false);
    if (m_actor)
        m_actor->registerEvent(EventShow::GetClassCRCStatic(), this);
    updateAABB();
}

void TextureGraphicComponent::onActorClearComponents()
{
    if (!getTextureFile().isEmpty())
        m_materialSerializable.onUnLoaded(m_actor ? &m_actor->getResourceContainer() : nullptr);
    GraphicComponent::onActorClearComponents();
}

bool TextureGraphicComponent::setNewSpriteIndex(u32 index)
{
    const Texture* texture = m_material.getTexture(TEXSET_ID_DIFFUSE);
    const UVAtlas* atlas = texture ? texture->getUVAtlas() : nullptr;
    if (!atlas || index > 0x7FFFFFFFu || !atlas->isIndexValid(int(index)))
        return false;
    m_quad.m_uvData = atlas->getUVDatabyIndex(int(index));
    if (m_quad.m_uvData.m_UV.size() > 1)
    {
        m_quad2DPrim.m_quadInfo.m_uvStart = m_quad.m_uvData.m_UV[0];
        m_quad2DPrim.m_quadInfo.m_uvEnd = m_quad.m_uvData.m_UV[1];
    }
    return true;
}

void TextureGraphicComponent::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    const TextureGraphicComponent_Template* t = getTextureTemplate();
    GFXPrimitiveParam param = m_primitiveParam;
    if (m_actor)
        param.m_BV = m_actor->getAABB();
    m_quad.setCommonParam(param);
    m_quad.adjustZPassFilterFlag(m_primitiveParam.m_gfxOccludeInfo);
    const Color def = t ? t->m_defaultColor : Color::white();
    const Color& f = m_primitiveParam.m_colorFactor;
    m_quad.m_color = Color(def.m_a * f.m_a * m_alpha, def.m_r * f.m_r, def.m_g * f.m_g, def.m_b * f.m_b).getAsU32();
    placeQuad(true);
    const bool flipped = m_actor && m_actor->getIsFlipped();
    const f32 pi = f32(M_PI);
    m_quad.m_rotation = Vec3d(m_curAngle.m_x + (flipped ? pi : 0.0f), m_curAngle.m_y,
                              (m_actor ? m_actor->getAngle() : 0.0f) + m_curAngle.m_z + (flipped ? pi : 0.0f));
    if (t)
        m_curAngle = Vec3d(m_curAngle.m_x + dt * t->m_speedRotX, m_curAngle.m_y + dt * t->m_speedRotY,
                           m_curAngle.m_z + dt * t->m_speedRotZ);
    m_material.m_elapsedTime += dt;
    updateAABB();
    if (m_actor)
        m_quad.m_BV = m_actor->getAABB();
}

void TextureGraphicComponent::updateAABB()
{
    if (!m_actor)
        return;
    const Vec2d half(std::fabs(m_quad.m_size.m_x) * 0.5f, std::fabs(m_quad.m_size.m_y) * 0.5f);
    AABB box(Vec2d(-half.m_x, -half.m_y), half);
    box.RotateAround(m_actor->getAngle(), Vec2d(0.0f, 0.0f));
    box.Translate(Vec2d(m_quad.m_pos.m_x, m_quad.m_pos.m_y));
    m_actor->growAABB(box);
}

void TextureGraphicComponent::batchPrimitives(const vector<View*>& views)
{
    if (!m_actor || !m_isDrawEnabled)
        return;
    const TextureGraphicComponent_Template* t = getTextureTemplate();
    AddPrimitiveInZList<0>(views, &m_quad, m_actor->getDepth() + (t ? t->m_zOffset : 0.0f), m_actor->getRef());
}

void TextureGraphicComponent::batchPrimitives2D(const vector<View*>& views)
{
    if (!m_actor || !m_isDrawEnabled)
        return;
    Quad2DInfo& info = m_quad2DPrim.m_quadInfo;
    info.m_width = m_quad.m_size.m_x;
    info.m_height = m_quad.m_size.m_y;
    info.m_color = m_quad.m_color;
    Vec2d p(m_quad.m_pos.m_x, m_quad.m_pos.m_y);
    const Vec2d centre = m_actor->get2DPos();
    const f32 a = m_actor->getAngle();
    if (a != 0.0f)
    {
        // Turned back about the actor: the device turns the quad itself.
        const f32 c = std::cos(-a), s = std::sin(-a);
        const Vec2d d(p.m_x - centre.m_x, p.m_y - centre.m_y);
        p = Vec2d(centre.m_x + c * d.m_x - s * d.m_y, centre.m_y + s * d.m_x + c * d.m_y);
    }
    info.m_pos2D = Vec3d(p.m_x - info.m_width * 0.5f, p.m_y - info.m_height * 0.5f, 0.0f);
    info.m_angle = m_quad.m_rotation.m_z;
    info.m_pivot = centre;
    m_quad2DPrim.setCommonParam(m_quad.getCommonParam());
    m_quad2DPrim.m_filterFlag = m_quad.m_filterFlag;
    m_quad2DPrim.adjustZPassFilterFlag(m_primitiveParam.m_gfxOccludeInfo);
    AddPrimitiveInZList<4>(views, &m_quad2DPrim, compute2DDepth(m_actor), m_actor->getRef());
}

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_CREATION(TextureGraphicComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicComponent_Template)

void TextureGraphicComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
    {
        QAN_SERIALIZE_MEMBER(m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
        serializer->closeCondition();
    }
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
    return new (MemoryId::mId_Serialization) TextureGraphicComponent();
}

bool TextureGraphicComponent_Template::onTemplateLoaded(int hotReload)
{
    const bool ok = GraphicComponent_Template::onTemplateLoaded(hotReload);
    resolveTemplateMaterial(*this, m_material, true);
    return ok;
}

void TextureGraphicComponent_Template::onTemplateDelete(int hotReload)
{
    resolveTemplateMaterial(*this, m_material, false);
    GraphicComponent_Template::onTemplateDelete(hotReload);
}

} // namespace QAN
