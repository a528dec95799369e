#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/display/material/GFXMaterialTextureSet.h"
#include "engine/display/material/GFX_UVANIM.h"
#include "engine/display/material/MaterialLayer.h"

namespace QAN
{

class GFXMaterialShader_Template;
class ResourceContainer;

// How one drawn primitive is textured, blended and shaded: a texture set, a
// shared shader template and per-material state. Private copies of the
// template's parameters and layers appear only when somebody changes them
// for this material alone.
//
// A material holds one reference on its shader template (unless it is the
// default one), copies included, so a copy stays valid after the material it
// was copied from let its template go.
struct GFX_MATERIAL
{
    struct LocalParams
    {
        GFX_MaterialParams m_matParams;
        MaterialLayer m_layer[4];
        GFX_BLENDMODE m_blendLayer[3] = {GFX_BLEND_ALPHA, GFX_BLEND_ALPHA, GFX_BLEND_ALPHA};
    };

    GFX_MATERIAL();
    GFX_MATERIAL(const GFX_MATERIAL& other);
    GFX_MATERIAL& operator=(const GFX_MATERIAL& other);
    ~GFX_MATERIAL();

    // Null or the default selects the default template; the blend mode and
    // type then come from it and local parameters go.
    void setShaderTemplate(const GFXMaterialShader_Template* tpl);
    void resetFromShaderTemplate();
    const GFXMaterialShader_Template* getShaderTemplate() const { return m_matShaderTpl; }
    void setTextureSet(const GFXMaterialTextureSet& set) { m_texSet = set; }

    void initLocalParamsIfNeeded();
    bool hasLocalParams() const { return m_localParams != nullptr; }
    // For writing: the material's own copy of layer i.
    MaterialLayer& getLayer(int i);
    const MaterialLayer& getLayer(int i) const;
    GFX_BLENDMODE getBlendLayer(int i) const;
    const GFX_MaterialParams& getMatParams() const;

    // 0xFFFFFFFF takes the template's setting; otherwise on when non-zero.
    u32 getAlphaTest() const;
    u32 getAlphaRef() const;
    bool getRefractionRender() const { return m_materialType == GFX_MAT_REFRACTION; }
    bool getReflectionRender() const { return m_materialType == GFX_MAT_REFLECTION; }
    bool getFluidParticuleRender() const { return m_materialType == GFX_MAT_FLUID_PARTICULE; }
    s32 getRegularRender() const;
    s32 getFrontLightRender() const;
    s32 getBackLightRender() const;
    u32 getMatLighting() const;
    s32 useTextureBlend() const;
    s32 useSeparateAlpha() const;

    Texture* getTexture(TextureSetSubID slot) const { return m_texSet.getTexture(slot); }
    const ResourceID& getTextureResID(TextureSetSubID slot) const { return m_texSet.getTextureResID(slot); }
    void fillResContainer(ResourceContainer& container) const { m_texSet.fillResContainer(container); }
    GFX_UVANIM& getUVAnim(u32 i) { return m_uvAnim[i]; }

    // Over the fields that change a draw: textures, template, blending, UV
    // animation motion, effective parameters, alpha test, stencil, sinus,
    // gradient and timing. The modifier, the stored parameters, layers and
    // layer blend modes are not compared.
    bool operator==(const GFX_MATERIAL& other) const;
    bool operator!=(const GFX_MATERIAL& other) const { return !(*this == other); }

    GFXMaterialTextureSet m_texSet;
    const GFXMaterialShader_Template* m_matShaderTpl;
    LocalParams* m_localParams = nullptr;
    GFX_UVANIM m_uvAnim[2];
    GFXMaterialSerializableParam m_templateMatParams;
    GFX_BLENDMODE m_blendMode;
    GFX_MATERIAL_TYPE m_materialType;
    GFX_MATERIAL_MODIFIER m_materialModifier = GFX_MAT_MOD_DEFAULT;
    s32 m_useStencilTest = 0;
    u32 m_useAlphaTest = 0xFFFFFFFFu;
    u32 m_useAlphaRef = 0xFFFFFFFFu;
    s32 m_useSinVertex = 0;
    Vec3d m_sinusAmplitude = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_sinusSpeed = 1.0f;
    // Owned by the caller.
    f32* m_auxParams = nullptr;
    s32 m_useColourGradient = 0;
    f32 m_gradientTime = 0.0f;
    f32 m_elapsedTime = 0.0f;
    u32 m_AtlLayer = 0;

private:
    void releaseLocalParams();
    // Holds `tpl` (one reference) in place of the current template.
    void holdTemplate(const GFXMaterialShader_Template* tpl);
};

// A material as cooked data stores it: the paths of its textures and of its
// shader template, resolved by its owner once loaded (onLoaded) and given
// back before the owner lets go of the data (onUnLoaded).
struct GFXMaterialSerializable : GFX_MATERIAL
{
    GFXMaterialSerializable() = default;
    GFXMaterialSerializable(const GFXMaterialSerializable& other) = default;
    GFXMaterialSerializable& operator=(const GFXMaterialSerializable& other) = default;

    QAN_DECLARE_SERIALIZE()

    void onLoaded(ResourceContainer* container);
    void onUnLoaded(ResourceContainer* container);

    GFXMaterialTexturePathSet m_texPathSet;
    Path m_matShaderTplPath;
};

} // namespace QAN
