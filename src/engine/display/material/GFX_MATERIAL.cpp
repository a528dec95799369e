/*
 * Implements a material as a shared shader template plus its own overrides. The template pointer
 * always refers to something, the default template standing in for null, so getters read it
 * without a check. Parameters and layers come from the template until a caller asks for a writable
 * layer, which creates a private copy; changing the template drops that copy. The serialisable
 * variant stores paths, which onLoaded() turns into textures and a template and onUnLoaded() gives
 * back.
 */
#include "engine/display/material/GFX_MATERIAL.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/material/GFXMaterialShader_Template.h"

namespace QAN
{

namespace MaterialDefaults
{

// UV animations start at the main loop's current frame (materials may be
// made on the loader thread while the main loop moves it on).
void startAnimations(GFX_UVANIM (&anims)[2])
{
    // A relaxed read is enough, as only the number itself is needed and no other data depends on
    // its order. Without an adapter the animations start at frame 0.
    const GFXAdapter* adapter = GFXAdapter::getptr();
    for (GFX_UVANIM& anim : anims)
        anim.m_lastAnimatedFrame = adapter ? __atomic_load_n(&adapter->m_frameCount, __ATOMIC_RELAXED) : 0;
}

// Exact comparison with no tolerance: the smallest difference makes two materials unequal.
bool sameVec2(const Vec2d& a, const Vec2d& b) { return a.m_x == b.m_x && a.m_y == b.m_y; }

} // namespace MaterialDefaults

// The default template is not counted, so it can be stored directly, without holdTemplate().
GFX_MATERIAL::GFX_MATERIAL()
    : m_matShaderTpl(&GFXMaterialShader_Template::defaultTpl),
      m_blendMode(GFXMaterialShader_Template::defaultTpl.m_blendMode),
      m_materialType(GFXMaterialShader_Template::defaultTpl.m_matType)
{
    MaterialDefaults::startAnimations(m_uvAnim);
}

// The pointer must be set before the assignment, because holdTemplate() releases whatever it finds
// there.
GFX_MATERIAL::GFX_MATERIAL(const GFX_MATERIAL& other) : m_matShaderTpl(&GFXMaterialShader_Template::defaultTpl)
{
    *this = other;
}

GFX_MATERIAL& GFX_MATERIAL::operator=(const GFX_MATERIAL& other)
{
    if (this == &other)
        return *this;
    m_texSet = other.m_texSet;
    // Changes only the pointer and its reference. setShaderTemplate() would also reset the blend
    // mode and type and drop the local parameters.
    holdTemplate(other.m_matShaderTpl);
    for (u32 i = 0; i < 2; ++i)
        m_uvAnim[i] = other.m_uvAnim[i];
    m_blendMode = other.m_blendMode;
    m_materialType = other.m_materialType;
    m_materialModifier = other.m_materialModifier;
    m_templateMatParams = other.m_templateMatParams;
    m_useAlphaTest = other.m_useAlphaTest;
    m_useAlphaRef = other.m_useAlphaRef;
    m_useStencilTest = other.m_useStencilTest;
    m_useSinVertex = other.m_useSinVertex;
    m_sinusAmplitude = other.m_sinusAmplitude;
    m_sinusSpeed = other.m_sinusSpeed;
    m_auxParams = other.m_auxParams;
    m_useColourGradient = other.m_useColourGradient;
    m_gradientTime = other.m_gradientTime;
    m_elapsedTime = other.m_elapsedTime;
    m_AtlLayer = other.m_AtlLayer;
    // The local parameters are copied by value, so the two materials never share a block. If the
    // source has none, this material drops its own and follows the template again.
    if (other.m_localParams)
    {
        initLocalParamsIfNeeded();
        if (m_localParams)
            *m_localParams = *other.m_localParams;
    }
    else
        releaseLocalParams();
    return *this;
}

GFX_MATERIAL::~GFX_MATERIAL()
{
    releaseLocalParams();
    // Falls back to the default template, which gives back the reference to a shared one.
    holdTemplate(nullptr);
}

void GFX_MATERIAL::holdTemplate(const GFXMaterialShader_Template* tpl)
{
    if (!tpl)
        tpl = &GFXMaterialShader_Template::defaultTpl;
    // Setting the same template again leaves its count alone. Going from A to B adds one to B and
    // takes one from A; going from A to the default only takes one from A.
    if (tpl == m_matShaderTpl)
        return;
    GFXMaterialShaderManager& manager = GFXMaterialShaderManager::instance();
    manager.addReference(tpl);
    manager.release(m_matShaderTpl);
    m_matShaderTpl = tpl;
}

void GFX_MATERIAL::setShaderTemplate(const GFXMaterialShader_Template* tpl)
{
    // The reset runs even when the template is unchanged, so this call also discards local edits.
    // The alpha, stencil and sine settings are not reset.
    holdTemplate(tpl);
    resetFromShaderTemplate();
}

void GFX_MATERIAL::resetFromShaderTemplate()
{
    m_blendMode = m_matShaderTpl->m_blendMode;
    m_materialType = m_matShaderTpl->m_matType;
    releaseLocalParams();
}

void GFX_MATERIAL::releaseLocalParams()
{
    deleteCategory(m_localParams);
    // A null pointer is what sends the const getters back to the template.
    m_localParams = nullptr;
}

void GFX_MATERIAL::initLocalParamsIfNeeded()
{
    if (m_localParams)
        return;
    m_localParams = new (MemoryId::mId_Material) LocalParams();
    if (!m_localParams)
        return;
    // Starts as a full copy of the template's values, so changing one layer leaves the rest as
    // they were. From here on, the template's parameters and layers are no longer consulted.
    m_localParams->m_matParams = m_matShaderTpl->m_matParams;
    for (u32 i = 0; i < 4; ++i)
        m_localParams->m_layer[i] = m_matShaderTpl->m_layer[i];
    for (u32 i = 0; i < 3; ++i)
        m_localParams->m_blendLayer[i] = m_matShaderTpl->m_blendLayer[i];
}

// Even a mere read through a non-const material creates the local copy. i runs from 0 to 3, and
// the reference ends with the next setShaderTemplate() or resetFromShaderTemplate().
MaterialLayer& GFX_MATERIAL::getLayer(int i)
{
    initLocalParamsIfNeeded();
    return m_localParams->m_layer[i];
}

const MaterialLayer& GFX_MATERIAL::getLayer(int i) const
{
    return m_localParams ? m_localParams->m_layer[i] : m_matShaderTpl->m_layer[i];
}

GFX_BLENDMODE GFX_MATERIAL::getBlendLayer(int i) const
{
    // i runs from 0 to 2: there is one blend mode fewer than there are layers.
    return m_localParams ? m_localParams->m_blendLayer[i] : m_matShaderTpl->m_blendLayer[i];
}

const GFX_MaterialParams& GFX_MATERIAL::getMatParams() const
{
    return m_localParams ? m_localParams->m_matParams : m_matShaderTpl->m_matParams;
}

u32 GFX_MATERIAL::getAlphaTest() const
{
    // 0xFFFFFFFF means "follow the template". Any other value overrides it and is reduced to 0 or
    // 1, so 5 gives 1.
    if (m_useAlphaTest == 0xFFFFFFFFu)
        return u32(m_matShaderTpl->m_useAlphaTest);
    return m_useAlphaTest != 0 ? 1u : 0u;
}

u32 GFX_MATERIAL::getAlphaRef() const
{
    // With the default template, 0xFFFFFFFF gives 128, while 0 is a real override and gives 0.
    return m_useAlphaRef == 0xFFFFFFFFu ? m_matShaderTpl->m_alphaRef : m_useAlphaRef;
}

s32 GFX_MATERIAL::getRegularRender() const { return m_matShaderTpl->m_renderRegular; }
s32 GFX_MATERIAL::getFrontLightRender() const { return m_matShaderTpl->m_renderFrontLight; }
s32 GFX_MATERIAL::getBackLightRender() const { return m_matShaderTpl->m_renderBackLight; }
u32 GFX_MATERIAL::getMatLighting() const { return m_matShaderTpl->m_lightingShader; }
s32 GFX_MATERIAL::useTextureBlend() const { return m_matShaderTpl->m_useTextureBlend; }
s32 GFX_MATERIAL::useSeparateAlpha() const { return m_matShaderTpl->m_useSeparateAlpha; }

// Textures compare by id and templates by pointer. The animations' m_lastAnimatedFrame is not
// compared, so materials made on different frames can still be equal.
bool GFX_MATERIAL::operator==(const GFX_MATERIAL& other) const
{
    using MaterialDefaults::sameVec2;
    for (u32 slot = 0; slot < TEXSET_ID_COUNT; ++slot)
        if (m_texSet.m_textureResID[slot] != other.m_texSet.m_textureResID[slot])
            return false;
    if (m_texSet.m_animResID != other.m_texSet.m_animResID || m_matShaderTpl != other.m_matShaderTpl ||
        m_blendMode != other.m_blendMode)
        return false;
    for (u32 i = 0; i < 2; ++i)
    {
        const GFX_UVANIM& a = m_uvAnim[i];
        const GFX_UVANIM& b = other.m_uvAnim[i];
        if (!sameVec2(a.m_pivot, b.m_pivot) || a.m_uvFlagAnim != b.m_uvFlagAnim ||
            !sameVec2(a.m_speedTrans, b.m_speedTrans) || a.m_speedRotate != b.m_speedRotate ||
            a.m_currentangle != b.m_currentangle || !sameVec2(a.m_scale, b.m_scale))
            return false;
    }
    // Going through the getters compares the values in effect: with a template reference of 128, a
    // material that follows it equals one that sets 128 itself.
    return getMatParams() == other.getMatParams() && m_materialType == other.m_materialType &&
           m_useStencilTest == other.m_useStencilTest && getAlphaTest() == other.getAlphaTest() &&
           getAlphaRef() == other.getAlphaRef() && m_useSinVertex == other.m_useSinVertex &&
           m_sinusAmplitude.m_x == other.m_sinusAmplitude.m_x && m_sinusAmplitude.m_y == other.m_sinusAmplitude.m_y &&
           m_sinusAmplitude.m_z == other.m_sinusAmplitude.m_z && m_AtlLayer == other.m_AtlLayer &&
           m_useColourGradient == other.m_useColourGradient && m_auxParams == other.m_auxParams &&
           m_gradientTime == other.m_gradientTime && m_elapsedTime == other.m_elapsedTime &&
           m_sinusSpeed == other.m_sinusSpeed;
}

// ------------------------------------------------------------ serialisable

QAN_IMPLEMENT_SERIALIZE(GFXMaterialSerializable)

void GFXMaterialSerializable::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // Paths are stored, never ids or pointers, so the material is usable only after onLoaded(). Of
    // m_templateMatParams only the first number is stored.
    serializer->SerializeObject(nullptr, m_texPathSet, flags);
    serializer->Serialize(nullptr, m_AtlLayer);
    serializer->Serialize(nullptr, m_matShaderTplPath);
    serializer->Serialize(nullptr, m_templateMatParams.m_fparams[0]);
    serializer->Serialize(nullptr, m_useStencilTest);
    serializer->Serialize(nullptr, m_useAlphaTest);
    serializer->Serialize(nullptr, m_useAlphaRef);
}

void GFXMaterialSerializable::onLoaded(ResourceContainer* container)
{
    m_texSet.buildFromPathSet(m_texPathSet);
    GFXMaterialShaderManager& manager = GFXMaterialShaderManager::instance();
    // The material takes its own reference; the one acquired here goes back.
    const GFXMaterialShader_Template* tpl = manager.acquire(m_matShaderTplPath);
    // For a template nobody else holds, the count goes 1 on acquire, 2 here and 1 after the
    // release; releasing first would drop it to zero. A failed acquire gives null, which selects
    // the default template and makes the release do nothing.
    setShaderTemplate(tpl);
    manager.release(tpl);
    if (container)
        m_texSet.fillResContainer(*container);
}

void GFXMaterialSerializable::onUnLoaded(ResourceContainer* container)
{
    // The container goes first, because it needs the ids that clean() wipes. The stored paths
    // remain, so onLoaded() can build everything again.
    if (container)
        m_texSet.cleanResContainer(*container);
    m_texSet.clean();
    setShaderTemplate(nullptr);
}

} // namespace QAN
