/*
 * Serialises impostor frames and shader templates, and hands out counted references to the
 * templates. Enumerated values are checked as they are read, so a loaded template carries usable
 * table indices for blending and type. The manager has no fields: the counts live in the template
 * database, keyed by file path, and each call looks the database up again. Successful acquire()
 * and addReference() calls are each to be balanced by one release().
 */
#include "engine/display/material/GFXMaterialShader_Template.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/resources/TemplateDatabase.h"

namespace QAN
{

// ------------------------------------------------------------ impostors

QAN_IMPLEMENT_SERIALIZE(GFXMatAnimImpostor)

void GFXMatAnimImpostor::SerializeImpl(CSerializerObject* serializer, u32)
{
    // The order of the calls is the order of the data, so a field moved here no longer matches
    // data already cooked.
    serializer->Serialize(nullptr, m_AnimTranslationX);
    serializer->Serialize(nullptr, m_AnimTranslationY);
    serializer->Serialize(nullptr, m_AnimScaleX);
    serializer->Serialize(nullptr, m_AnimScaleY);
    serializer->Serialize(nullptr, m_AnimRot);
    serializer->Serialize(nullptr, m_AnimIndex);
    serializer->Serialize(nullptr, m_AnimTexSizeX);
    serializer->Serialize(nullptr, m_AnimTexSizeY);
    serializer->Serialize(nullptr, m_AnimBackGroundColor);
    serializer->Serialize(nullptr, m_animAABB.m_Min);
    serializer->Serialize(nullptr, m_animAABB.m_Max);
    serializer->Serialize(nullptr, m_animPhase);
}

// ------------------------------------------------------------ template

const GFXMaterialShader_Template GFXMaterialShader_Template::defaultTpl;

QAN_IMPLEMENT_CREATION(GFXMaterialShader_Template, mId_Material)
QAN_IMPLEMENT_SERIALIZE(GFXMaterialShader_Template)

namespace ShaderTemplateRead
{

// A value outside its enumeration would index the adapter's tables: it
// becomes the default, logged.
template <typename E>
void readEnum(CSerializerObject* serializer, E& field, bool (*valid)(u32), E fallback, const char* what)
{
    // The value travels through a u32 copy, so the field never holds an unchecked number. When
    // writing, the function returns before the check and leaves the field alone.
    u32 value = u32(field);
    serializer->Serialize(nullptr, value);
    if (!serializer->isReading())
        return;
    if (!valid(value))
    {
        QAN_LOG_WARNING("material shader template: %s %u is out of range, %u used", what, value, u32(fallback));
        value = u32(fallback);
    }
    field = E(value);
}

// GFX_BLEND_NUMBER is a count, hence the strict bound; the material type below is checked against
// a valid last value, hence <=.
bool isBlendMode(u32 value) { return value < GFX_BLEND_NUMBER; }
bool isMaterialType(u32 value) { return value <= GFX_MAT_CAM_FEED; }
// Accepts every value, so the fallback passed for the lighting shader is never applied.
bool isAnyLighting(u32) { return true; }

} // namespace ShaderTemplateRead

void GFXMaterialShader_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    using namespace ShaderTemplateRead;
    // The base class data comes first, before the template's own fields.
    QAN_SERIALIZE_PARENT(TemplateObj);
    serializer->Serialize(nullptr, m_flags);
    serializer->Serialize(nullptr, m_renderRegular);
    serializer->Serialize(nullptr, m_renderFrontLight);
    serializer->Serialize(nullptr, m_renderBackLight);
    serializer->Serialize(nullptr, m_useAlphaTest);
    serializer->Serialize(nullptr, m_alphaRef);
    serializer->Serialize(nullptr, m_useSeparateAlpha);
    serializer->Serialize(nullptr, m_useTextureBlend);
    serializer->Serialize(nullptr, m_animImpostor, flags);
    readEnum(serializer, m_matType, &isMaterialType, GFX_MAT_DEFAULT, "material type");
    readEnum(serializer, m_lightingShader, &isAnyLighting, GFX_MAT_SHADER_DEFAULT, "lighting shader");
    serializer->SerializeObject(nullptr, m_matParams, flags);
    readEnum(serializer, m_blendMode, &isBlendMode, GFX_BLEND_ALPHA, "blend mode");
    // Four layers have three blend modes between them, stored interleaved: layer 0, blend 0, layer
    // 1, blend 1, layer 2, blend 2, layer 3. The test on i keeps m_blendLayer[3], which does not
    // exist, from being touched.
    for (u32 i = 0; i < 4; ++i)
    {
        serializer->SerializeObject(nullptr, m_layer[i], flags);
        if (i < 3)
            readEnum(serializer, m_blendLayer[i], &isBlendMode, GFX_BLEND_ALPHA, "layer blend mode");
    }
}

// ------------------------------------------------------------ manager

GFXMaterialShaderManager& GFXMaterialShaderManager::instance()
{
    static GFXMaterialShaderManager s_instance;
    return s_instance;
}

const GFXMaterialShader_Template* GFXMaterialShaderManager::acquire(const Path& path)
{
    // An empty path returns before the database is asked. Callers must expect null, also when no
    // database exists.
    if (path.isEmpty())
        return nullptr;
    TemplateDatabase* database = TemplateDatabase::getptr();
    return database ? database->requestTemplate<GFXMaterialShader_Template>(path) : nullptr;
}

bool GFXMaterialShaderManager::isShared(const GFXMaterialShader_Template* tpl)
{
    TemplateDatabase* database = TemplateDatabase::getptr();
    // Comparing pointers, not just paths, keeps a separately built template with the same file
    // name from changing the count of the database's own one. The null test has to stand before
    // getFile().
    return tpl && tpl != &GFXMaterialShader_Template::defaultTpl && database &&
           database->findTemplate(tpl->getFile()) == tpl;
}

void GFXMaterialShaderManager::release(const GFXMaterialShader_Template* tpl)
{
    // isShared() is true only when a database exists, so getptr() needs no second check here or in
    // addReference().
    if (isShared(tpl))
        TemplateDatabase::getptr()->releaseTemplate(tpl->getFile());
}

void GFXMaterialShaderManager::addReference(const GFXMaterialShader_Template* tpl)
{
    // The request is made for its extra reference alone; the caller already has the pointer, so
    // the result is dropped.
    if (isShared(tpl))
        TemplateDatabase::getptr()->requestTemplate<GFXMaterialShader_Template>(tpl->getFile());
}

} // namespace QAN
