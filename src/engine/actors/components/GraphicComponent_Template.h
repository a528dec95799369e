#pragma once

#include "core/Color.h"
#include "core/boundingvolume/AABB.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/actors/ActorComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

// The cooked data every drawable template starts with: subdivision, visual
// box, offsets, blend mode and material type, self-illumination, light and
// shadow settings. Drawable templates serialise these fields first.
class GraphicComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GraphicComponent_Template, ActorComponent_Template)

public:
    GraphicComponent_Template();
    ~GraphicComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;
    // Resolves the shadow material into the actor template's resources.
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    u32 m_patchLevel = 0;
    u32 m_hDiv = 2;
    u32 m_vDiv = 2;
    AABB m_visualAABB;
    int m_renderInTarget = 0;
    Vec2d m_posOffset = Vec2d(0.0f, 0.0f);
    f32 m_angleOffset = 0.0f;
    u32 m_blendMode = GFX_BLEND_ALPHA;
    u32 m_matType = GFX_MAT_DEFAULT;
    Color m_selfIllumColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    int m_disableLight = 0;
    int m_forceDisableLight = 0;
    int m_useShadow = 0;
    int m_useRootBone = 0;
    Vec2d m_shadowSize = Vec2d(1.8f, 0.3f);
    GFXMaterialSerializable m_shadowMaterial;
    f32 m_shadowAttenuation = 1.0f;
    f32 m_shadowDist = 4.0f;
    Vec3d m_shadowOffsetPos = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_angleLimit = 0.0f;
};

} // namespace QAN
