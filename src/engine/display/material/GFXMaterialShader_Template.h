#pragma once

#include "core/ColorInteger.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/display/material/MaterialLayer.h"

namespace QAN
{

class Path;

enum GFXMaterialLightingShader : u32
{
    GFX_MAT_SHADER_DEFAULT = 0,
    GFX_MAT_SHADER_LIGHT_LAYERED = 1,
    GFX_MAT_SHADER_LIGHT_LAYERED_DEFAULT_BACK_FLAG = 2,
    GFX_MAT_SHADER_LIGHT_LAYERED_DEFAULT_BACK = 3,
    GFX_MAT_SHADER_LIGHT_LAYERED_DEFAULT_FRONT_FLAG = 4,
    GFX_MAT_SHADER_LIGHT_LAYERED_DEFAULT_FRONT = 5,
    GFX_MAT_SHADER_LIGHT_LAYERED_DEFAULT = 7,
    GFX_MAT_SHADER_LIGHT_USE_TANGENT_LIGHT = 8,
    GFX_MAT_SHADER_LIGHT_LAYERED_TANGENTLIGHT = 9,
    GFX_MAT_SHADER_LIGHT_LAYERED_LAST = 9,
    GFX_MAT_SHADER_INVALID = 0xFFFFFFFFu,
};

// One frame of an impostor animation.
struct GFXMatAnimImpostor
{
    QAN_DECLARE_SERIALIZE()

    f32 m_AnimTranslationX = 0.0f;
    f32 m_AnimTranslationY = 0.0f;
    f32 m_AnimScaleX = 0.0f;
    f32 m_AnimScaleY = 0.0f;
    f32 m_AnimRot = 0.0f;
    s32 m_AnimIndex = 0;
    s32 m_AnimTexSizeX = 0;
    s32 m_AnimTexSizeY = 0;
    ColorInteger m_AnimBackGroundColor;
    AABB m_animAABB;
    f32 m_animPhase = 0.0f;
};

// The shared, cooked description of a kind of material: blending, type,
// lighting, passes, alpha test, parameters and four texture layers. Loaded
// once per file through the template database.
class GFXMaterialShader_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GFXMaterialShader_Template, TemplateObj)
    QAN_DECLARE_CREATION()

public:
    // Built with the new values; never loaded, never in the database.
    static const GFXMaterialShader_Template defaultTpl;

    GFXMaterialShader_Template() = default;
    ~GFXMaterialShader_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    s32 getRegularRender() const { return m_renderRegular; }
    s32 getFrontLightRender() const { return m_renderFrontLight; }
    s32 getBackLightRender() const { return m_renderBackLight; }
    GFXMaterialLightingShader getMatLighting() const { return m_lightingShader; }
    u32 getAlphaRef() const { return m_alphaRef; }
    s32 useTextureBlend() const { return m_useTextureBlend; }
    s32 useSeparateAlpha() const { return m_useSeparateAlpha; }
    const MaterialLayer& getLayer(int i) const { return m_layer[i]; }
    GFX_BLENDMODE getBlendLayer(int i) const { return m_blendLayer[i]; }

    u32 m_flags = 0;
    vector<GFXMatAnimImpostor> m_animImpostor;
    GFX_BLENDMODE m_blendMode = GFX_BLEND_ALPHA;
    GFX_MaterialParams m_matParams;
    GFX_MATERIAL_TYPE m_matType = GFX_MAT_DEFAULT;
    GFXMaterialLightingShader m_lightingShader = GFX_MAT_SHADER_DEFAULT;
    s32 m_renderRegular = 1;
    s32 m_renderFrontLight = 0;
    s32 m_renderBackLight = 0;
    s32 m_useAlphaTest = 0;
    u32 m_alphaRef = 128;
    s32 m_useSeparateAlpha = 0;
    s32 m_useTextureBlend = 0;
    GFX_BLENDMODE m_blendLayer[3] = {GFX_BLEND_ALPHA, GFX_BLEND_ALPHA, GFX_BLEND_ALPHA};
    MaterialLayer m_layer[4];
};

// Where materials and other owners obtain and give back shader templates.
class GFXMaterialShaderManager
{
public:
    static GFXMaterialShaderManager& instance();

    // Null for an empty path; otherwise the database's shared template of
    // the path (one more reference), or null when it cannot be had.
    const GFXMaterialShader_Template* acquire(const Path& path);
    // Nothing for null or the default template.
    void release(const GFXMaterialShader_Template* tpl);
    // One more reference on a template the caller already holds; nothing for
    // the default template or one the database does not hold.
    void addReference(const GFXMaterialShader_Template* tpl);

private:
    GFXMaterialShaderManager() = default;
    // Whether the database holds this very template.
    static bool isShared(const GFXMaterialShader_Template* tpl);
};

} // namespace QAN
