#pragma once

#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class TextureGraphicComponent2D_Template;

// A texture sized as a share of the screen (reference 1280 x 720): once its
// texture is loaded it turns its reference size into screen percentages,
// then every frame into pixels of the current window, and gives its actor a
// box of that size. It hands nothing to the views.
class TextureGraphicComponent2D : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextureGraphicComponent2D, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr f32 ReferenceWidth = 1280.0f;
    static constexpr f32 ReferenceHeight = 720.0f;

    TextureGraphicComponent2D() = default;
    ~TextureGraphicComponent2D() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return true; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onActorClearComponents() override;

    // The window the percentages apply to; the graphics adapter's window
    // when given nothing.
    void updateScreenSize(f32 windowWidth, f32 windowHeight);

    ResourceID m_textureID;
    u32 m_depthRank = 0;
    f32 m_screenPourcentX = 0.0f;
    f32 m_screenPourcentY = 0.0f;
    f32 m_width = 0.0f;
    f32 m_height = 0.0f;
    Vec2d m_quadSize = Vec2d(0.0f, 0.0f);
    int m_isWaitingForTex = 0;
    u32 m_align = 0;
    Path m_instanceFile;

private:
    void updateAABB();
    bool m_ownsTexture = false;
};

class TextureGraphicComponent2D_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextureGraphicComponent2D_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return TextureGraphicComponent2D::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    ResourceID m_textureID;
    Path m_textureFile;
    u32 m_depthRank = 0;
};

} // namespace QAN
