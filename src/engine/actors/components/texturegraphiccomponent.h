#pragma once

#include "core/Color.h"
#include "core/boundingvolume/AABB.h"
#include "core/file/Path.h"
#include "core/math/MathTools.h"
#include "core/math/vec2d.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/Primitives/Quad2DPrim.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class TextureGraphicComponent_Template;

// The instance material of a textured quad: for now its diffuse texture.
struct TextureGraphicMaterial
{
    QAN_DECLARE_SERIALIZE()

    Path m_diffuseTexture;
};

// Draws one textured quad. What spawners, their archives and the HUD use of
// it so far: the texture file (a resource of the actor), the anchor and the
// atlas sprite, the quad drawn in 2D centred on the actor at the template's
// size times the actor's scale, faded by the alpha, and its visual box.
class TextureGraphicComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextureGraphicComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    // The anchor of the quad on the actor's position.
    enum TextureAnchor : s32
    {
        TEXTURE_ANCHOR_MIDDLE_CENTER = 4,
    };
    static constexpr u32 NoSprite = 0xFFFFFFFFu;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // The actor is 2D or the template asks for a 2D quad.
    bool needsDraw2D() const override;
    // The instance texture becomes a resource of the actor.
    void onActorLoaded(HotReloadType hotReload) override;
    void onActorClearComponents() override;
    void Update(f32 dt) override;
    void batchPrimitives2D(const vector<View*>& views) override;

    void setTextureFile(const Path& path) { m_materialSerializable.m_diffuseTexture = path; }
    const Path& getTextureFile() const { return m_materialSerializable.m_diffuseTexture; }
    void setIsDrawEnabled(int enabled) { m_isDrawEnabled = enabled; }
    // The quad's size: the template's size times the actor's scale; (0, 0)
    // without a texture.
    Vec2d getQuadSize() const;
    // The quad's box around the actor (the visual box), grown into the
    // actor's box.
    void updateAABB();
    const AABB& getVisualAABB() const { return m_visualAABB; }
    // Null until the texture is loaded.
    Texture* getLoadedTexture() const;
    const TextureGraphicComponent_Template* getTextureTemplate() const;

    TextureGraphicMaterial m_materialSerializable;
    u32 m_spriteIndex = NoSprite;
    TextureAnchor m_anchor = TEXTURE_ANCHOR_MIDDLE_CENTER;
    int m_isDrawEnabled = 1;

private:
    ResourceID m_texture;
    AABB m_visualAABB;
    Quad2DPrim m_quad2DPrim;
};

// The least of the template: the quad's size, its colour and the switch to
// draw in 2D; the rest of its fields are read and kept.
class TextureGraphicComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextureGraphicComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return TextureGraphicComponent::GetClassCRCStatic(); }

    GFXMaterialSerializable m_material;
    Color m_defaultColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Angle m_angleX;
    Angle m_angleY;
    Angle m_angleZ;
    f32 m_speedRotX = 0.0f;
    f32 m_speedRotY = 0.0f;
    f32 m_speedRotZ = 0.0f;
    Vec2d m_size = Vec2d(1.0f, 1.0f);
    f32 m_zOffset = 0.0f;
    int m_draw2D = 0;
};

} // namespace QAN
