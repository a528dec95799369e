#pragma once

#include "core/Color.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/Primitives/Quad2DPrim.h"
#include "engine/display/Primitives/Quad3DPrim.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

class TextureGraphicComponent_Template;

// Draws one textured quad of the template's size, optionally one sprite of
// its texture's UV atlas, placed by an anchor and turning about X, Y and Z at
// the template's speeds; a 3D quad, or a screen quad for 2D actors. Widgets
// switch its sprite, and the move timeline builds pictogram actors with it.
class TextureGraphicComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextureGraphicComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    // The shared anchors (this class knows top-left to bottom-right).
    using TextureAnchor = MaterialGraphicComponent::TEXTURE_ANCHOR;
    static constexpr TextureAnchor TEXTURE_ANCHOR_MIDDLE_CENTER = MaterialGraphicComponent::TEXTURE_ANCHOR_MIDDLE_CENTER;
    static constexpr u32 NoSprite = 0xFFFFFFFFu;

    TextureGraphicComponent() = default;
    ~TextureGraphicComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsDraw() const override { return !needsDraw2D(); }
    bool needsDraw2D() const override;
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void batchPrimitives2D(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onActorClearComponents() override;
    void onResourceLoaded() override { setNewSpriteIndex(m_spriteIndex); }

    // Shows sprite `index` of the drawn material's diffuse atlas; false, the
    // UVs kept, without texture, atlas or such an entry.
    bool setNewSpriteIndex(u32 index);
    void setMaterial(const GFX_MATERIAL& material);
    // The instance texture. Before loading it only records the path (spawned
    // pictograms carry it in their archive); on a loaded actor the material
    // is resolved again. A path that leaves the data root is refused.
    void setTextureFile(const Path& path);
    const Path& getTextureFile() const { return m_materialSerializable.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].get(); }
    void setIsDrawEnabled(int enabled) { m_isDrawEnabled = enabled; }

    const TextureGraphicComponent_Template* getTextureTemplate() const;
    const Quad3DPrim& getQuad() const { return m_quad; }
    const Quad2DPrim& getQuad2D() const { return m_quad2DPrim; }
    const GFX_MATERIAL& getDrawnMaterial() const { return m_material; }

    GFXMaterialSerializable m_materialSerializable;
    u32 m_spriteIndex = NoSprite;
    Vec3d m_curAngle = Vec3d(0.0f, 0.0f, 0.0f);
    TextureAnchor m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR_MIDDLE_CENTER;
    int m_isDrawEnabled = 1;

private:
    Vec2d anchorOffset(const Vec2d& size) const;
    // Quad size (scaled) and position from the template, anchor and actor.
    void placeQuad(bool keepZ);
    void updateAABB();

    GFX_MATERIAL m_material;
    Quad3DPrim m_quad;
    Quad2DPrim m_quad2DPrim;
};

class TextureGraphicComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextureGraphicComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return TextureGraphicComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    GFXMaterialSerializable m_material;
    Color m_defaultColor = Color::white();
    f32 m_angleX = 0.0f;
    f32 m_angleY = 0.0f;
    f32 m_angleZ = 0.0f;
    f32 m_speedRotX = 0.0f;
    f32 m_speedRotY = 0.0f;
    f32 m_speedRotZ = 0.0f;
    Vec2d m_size = Vec2d(1.0f, 1.0f);
    f32 m_zOffset = 0.0f;
    int m_draw2D = 0;
};

} // namespace QAN
