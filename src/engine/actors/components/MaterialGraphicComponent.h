#pragma once

#include "core/math/vec2d.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/material/GFXMaterialTextureSet.h"

#include <memory>

namespace QAN
{

struct GFX_MATERIAL;

// A graphic drawn as one textured quad with a material. What tapes and its
// owners reach for now: the anchor of the texture within the quad (which
// point of the quad sits on the actor), the quad's tilt about x and y, and
// the material.
class MaterialGraphicComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MaterialGraphicComponent, GraphicComponent)

public:
    enum TEXTURE_ANCHOR : s32
    {
        TEXTURE_ANCHOR_NONE = -1,
        TEXTURE_ANCHOR_TOP_LEFT = 0,
        TEXTURE_ANCHOR_MIDDLE_CENTER = 1,
        TEXTURE_ANCHOR_MIDDLE_LEFT = 2,
        TEXTURE_ANCHOR_MIDDLE_RIGHT = 3,
        TEXTURE_ANCHOR_TOP_CENTER = 4,
        TEXTURE_ANCHOR_TOP_RIGHT = 5,
        TEXTURE_ANCHOR_BOTTOM_CENTER = 6,
        TEXTURE_ANCHOR_BOTTOM_LEFT = 7,
        TEXTURE_ANCHOR_BOTTOM_RIGHT = 8,
        TEXTURE_ANCHOR_CUSTOM = 9,
    };

    MaterialGraphicComponent();
    ~MaterialGraphicComponent() override;

    void setRotationXY(f32 x, f32 y) { m_angleXY = Vec2d(x, y); }
    // Recomputes where the quad sits around the actor after an anchor
    // change: m_quadOrigin is the quad's top-left corner relative to the
    // actor, in quad sizes (the anchor point lands on the actor).
    void update3DAnd2DMatrix();
    // Null without a material.
    GFX_MATERIAL* getMaterial() const { return m_material.get(); }
    // Gives the component a material of its own (a copy of that one).
    void setMaterial(const GFX_MATERIAL& material);
    // Puts a texture resource into one slot of the material (a default
    // material is made first when there is none); the slot holds its own
    // reference to the resource.
    void setTexture(TextureSetSubID slot, const ResourceID& texture);

    TEXTURE_ANCHOR m_anchor = TEXTURE_ANCHOR_MIDDLE_CENTER;
    // The anchor point for TEXTURE_ANCHOR_CUSTOM, in quad sizes from the
    // top-left corner.
    Vec2d m_customAnchor = Vec2d(0.0f, 0.0f);
    Vec2d m_angleXY = Vec2d(0.0f, 0.0f);
    Vec2d m_quadOrigin = Vec2d(-0.5f, -0.5f);

private:
    struct MaterialDeleter
    {
        void operator()(GFX_MATERIAL* material) const;
    };
    std::unique_ptr<GFX_MATERIAL, MaterialDeleter> m_material;
};

} // namespace QAN
