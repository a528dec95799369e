#pragma once

#include "core/math/vec2d.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/AtlasDynamicObject.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

class AtlasAnimationComponent_Template;

// A flip-book: one quad of the template's size on the actor, stepping
// through the entries of its texture's UV atlas (wrapping at the end) at the
// template's play rate, one entry per frame at rate 1.
class AtlasAnimationComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AtlasAnimationComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    AtlasAnimationComponent() = default;
    ~AtlasAnimationComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;

    const AtlasAnimationComponent_Template* getAtlasTemplate() const;
    // The atlas's entry count once known (tests set it when they give no
    // texture).
    void setNumIndices(u32 count) { m_numIndices = count; }
    void updatePosition();
    void updateAnimation(f32 dt);

    AtlasDynamicObject m_atlasObject;
    Vec2d m_p1 = Vec2d(0.0f, 0.0f);
    Vec2d m_p2 = Vec2d(0.0f, 0.0f);
    Vec2d m_p3 = Vec2d(0.0f, 0.0f);
    Vec2d m_p4 = Vec2d(0.0f, 0.0f);
    u32 m_currentIndex = 0;
    u32 m_numIndices = 0;
    f32 m_timer = 0.0f;

private:
    void updateAABB();
};

class AtlasAnimationComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AtlasAnimationComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return AtlasAnimationComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    GFXMaterialSerializable m_material;
    f32 m_width = 1.0f;
    f32 m_height = 1.0f;
    f32 m_playRate = 1.0f;
};

} // namespace QAN
