/*
 * Turns a material's texture paths into resource ids and keeps one reference for each valid id.
 * Every way of filling a slot takes a reference, and clean() or a replacement gives it back, so
 * copies can be destroyed independently. When no resource manager exists, ids are still copied or
 * emptied, but nothing is counted.
 */
#include "engine/display/material/GFXMaterialTextureSet.h"

#include "core/file/Path.h"
#include "core/file/URI.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/display/Texture.h"
#include "engine/display/TextureHttp.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

const GFXMaterialTextureSet GFXMaterialTextureSet::defaultTextureSet;

QAN_IMPLEMENT_SERIALIZE(GFXMaterialTexturePathSet)

void GFXMaterialTexturePathSet::SerializeImpl(CSerializerObject* serializer, u32)
{
    // The animated path sits between slots 5 and 6 in the data. Running the loop over all eight
    // slots would shift the last paths by one.
    for (u32 slot = 0; slot <= TEXSET_ID_BACK_LIGHT_2; ++slot)
        serializer->Serialize(nullptr, m_texturePath[slot]);
    serializer->Serialize(nullptr, m_animPath);
    serializer->Serialize(nullptr, m_texturePath[TEXSET_ID_DIFFUSE_3]);
    serializer->Serialize(nullptr, m_texturePath[TEXSET_ID_DIFFUSE_4]);
}

GFXMaterialTextureSet::GFXMaterialTextureSet(const GFXMaterialTextureSet& other) { *this = other; }

GFXMaterialTextureSet& GFXMaterialTextureSet::operator=(const GFXMaterialTextureSet& other)
{
    // Without this test, clean() would empty the very ids about to be copied.
    if (this == &other)
        return *this;
    // Releasing first is harmless for a texture both sets use, because the other set still holds
    // its own reference.
    clean();
    ResourceManager* resources = ResourceManager::getptr();
    for (u32 slot = 0; slot < TEXSET_ID_COUNT; ++slot)
    {
        m_textureResID[slot] = other.m_textureResID[slot];
        if (m_textureResID[slot].isValid() && resources)
            resources->newResourceRequest(m_textureResID[slot]);
    }
    m_animResID = other.m_animResID;
    return *this;
}

GFXMaterialTextureSet::~GFXMaterialTextureSet() { clean(); }

void GFXMaterialTextureSet::clean()
{
    ResourceManager* resources = ResourceManager::getptr();
    for (ResourceID& id : m_textureResID)
    {
        if (id.isValid() && resources)
            resources->releaseResource(id);
        // Emptying the id makes a second clean(), such as the destructor's, release nothing.
        // m_animResID is left as it is.
        id = ResourceID::Invalid;
    }
}

void GFXMaterialTextureSet::buildFromPathSet(const GFXMaterialTexturePathSet& paths)
{
    clean();
    ResourceManager* resources = ResourceManager::getptr();
    if (!resources)
        return;
    for (u32 slot = 0; slot < TEXSET_ID_COUNT; ++slot)
    {
        const Path& path = paths.m_texturePath[slot].get();
        // A slot with an empty path stays invalid after the clean() above. The reference that
        // comes with a new resource is the one clean() later gives back.
        if (!path.isEmpty())
            m_textureResID[slot] = resources->newResourceFromURI(ResourceType_Texture, URI(path));
    }
}

void GFXMaterialTextureSet::setTextureResID(TextureSetSubID slot, const ResourceID& id)
{
    if (slot >= TEXSET_ID_COUNT)
        return;
    ResourceManager* resources = ResourceManager::getptr();
    // Taken before the old one goes, so refilling a slot with its own id
    // never lets the count touch zero.
    if (id.isValid() && resources)
        resources->newResourceRequest(id);
    // An invalid id passed in simply empties the slot, since only the old reference is then
    // handled.
    if (m_textureResID[slot].isValid() && resources)
        resources->releaseResource(m_textureResID[slot]);
    m_textureResID[slot] = id;
}

Texture* GFXMaterialTextureSet::getTexture(TextureSetSubID slot) const
{
    if (slot >= TEXSET_ID_COUNT || !m_textureResID[slot].isValid())
        return nullptr;
    Resource* resource = m_textureResID[slot].getResource();
    // A downloaded picture draws through the texture it decoded into.
    if (const TextureHttp* fetched = dynamic_cast<const TextureHttp*>(resource))
        return fetched->getTexture();
    // The cast yields null when there is no resource or it is of another type, so callers must
    // test the result.
    return dynamic_cast<Texture*>(resource);
}

void GFXMaterialTextureSet::fillResContainer(ResourceContainer& container) const
{
    for (const ResourceID& id : m_textureResID)
        container.addResourceFromResId(id);
}

void GFXMaterialTextureSet::cleanResContainer(ResourceContainer& container) const
{
    // Needs the ids still in place, so it has to run before clean().
    for (const ResourceID& id : m_textureResID)
        if (id.isValid())
            container.removeResource(id);
}

} // namespace QAN
