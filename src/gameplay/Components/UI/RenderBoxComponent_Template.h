/*
 * Describes the look of a render box as shared, cooked data: border widths, nine atlas cells with
 * their rotations, tiling, shadow, materials and anchored meshes. The template creates the
 * RenderBoxComponent, which reads these values through the getters. The per-part arrays share one
 * part order, so an index means the same part in both of them.
 */
#pragma once

#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/animation/SingleAnimData.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"

namespace QAN
{

// An anchored mesh of a render box: shown only while the box's drawn size
// is at least (m_xMin, m_yMin).
class RenderSingleAnimData : public SingleAnimData
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RenderSingleAnimData, SingleAnimData)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    f32 m_xMin = 0.0f;
    f32 m_yMin = 0.0f;
};

// The cooked data of a render box, after the graphic template's fields,
// in this order.
class RenderBoxComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RenderBoxComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    // Parts in the order top-left, top-middle, top-right, middle-left,
    // middle-middle, middle-right, bottom-left, bottom-middle, bottom-right.
    static constexpr u32 PartCount = 9;

    RenderBoxComponent_Template();
    ~RenderBoxComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    // Gives the CRC of the component class, not of this template, so it must name the same class
    // that createComponent builds.
    u32 getComponentClassCRC() const override { return RenderBoxComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    // Any angle in degrees brought to 0 to 359.
    static s32 getRotate(s32 angle);
    // A part number outside the nine gives 0 instead of reading past the array. A stored -90 comes
    // back as 270.
    s32 getPartRotate(u32 part) const { return part < PartCount ? getRotate(m_atlasRotate[part]) : 0; }
    bool addBordersOnSetSize() const { return m_addBordersOnSetSize != 0; }
    bool getUseAnimMeshVertex() const { return m_useAnimMeshVertex != 0; }
    f32 getLeftWidth() const { return m_leftWidth; }
    f32 getRightWidth() const { return m_rightWidth; }
    f32 getTopHeight() const { return m_topHeight; }
    f32 getBottomHeight() const { return m_bottomHeight; }
    f32 getXUVToDistance() const { return m_xUVToDistance; }
    f32 getYUVToDistance() const { return m_yUVToDistance; }
    f32 getZOffset() const { return m_zOffset; }
    f32 getShadowAlpha() const { return m_shadowAlpha; }
    bool shadowUseFrontTexture() const { return m_shadowUseFrontTexture != 0; }

    // Each entry carries its own minimum box size, so a small box can leave out some meshes and
    // keep others.
    vector<RenderSingleAnimData> m_amvList;
    // Both materials are loaded against the actor template's resource container and must be
    // unloaded against it too.
    GFXMaterialSerializable m_backMaterial;
    GFXMaterialSerializable m_frontMaterial;
    bbool m_is2D = 0;
    bbool m_addBordersOnSetSize = 0;
    bbool m_useAnimMeshVertex = 0;
    // The four borders must be finite and not negative; a read that breaks this is rejected. Zero
    // is accepted and gives a border without extent.
    f32 m_leftWidth = 0.0f;
    f32 m_rightWidth = 0.0f;
    f32 m_topHeight = 0.0f;
    f32 m_bottomHeight = 0.0f;
    // m_backTopLeftCornerAtlasIndex to m_backBottomRightCornerAtlasIndex.
    u32 m_atlasIndex[PartCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // m_backTopLeftCornerAtlasRotate to m_backBottomRightCornerAtlasRotate,
    // degrees.
    s32 m_atlasRotate[PartCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Tiling can be chosen for the four edge parts alone; the corners and the middle have no such
    // flag.
    bbool m_backTopMiddleCornerAtlasTile = 0;
    bbool m_backMiddleLeftCornerAtlasTile = 0;
    bbool m_backMiddleRightCornerAtlasTile = 0;
    bbool m_backBottomMiddleCornerAtlasTile = 0;
    // The two distances and the depth offset must be finite, but unlike the borders they may be
    // negative.
    f32 m_xUVToDistance = 1.0f;
    f32 m_yUVToDistance = 1.0f;
    f32 m_zOffset = 0.0f;
    Vec3d m_shadowOffset = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_shadowAlpha = 0.0f;
    bbool m_shadowUseFrontTexture = 0;
    bbool m_invertShadowOffset = 0;
};

} // namespace QAN
