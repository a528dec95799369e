/*
 * Manages the life of texture resources: creation through registered creators, loading and release
 * through the graphics adapter, and the UV atlas tied to the path. The adapter's data hangs on one
 * pointer in the texture, which the adapter calls here work through. TextureDyn adds images made
 * at run time, with two such data blocks when the CPU writes them; it parks both in an array and
 * moves them through that one pointer to release them.
 */
#include "engine/display/Texture.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/TextureHttp.h"
#include "engine/display/UVAtlasManager.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

namespace TextureClasses
{
Resource* createTexture(const URI& uri) { return new (MemoryId::mId_Resource) Texture(uri); }
Resource* createTextureDyn(const URI& uri) { return new (MemoryId::mId_Resource) TextureDyn(uri); }
Resource* createTextureHttp(const URI& uri) { return new (MemoryId::mId_Resource) TextureHttp(uri); }
} // namespace TextureClasses

Texture::Texture(const URI& uri) : Resource(uri) {}

Texture::~Texture()
{
    // The atlas manager may already be gone at shutdown, in which case there is nobody to give the
    // atlas back to.
    if (m_uvAtlas)
        if (UVAtlasManager* atlases = UVAtlasManager::getptr())
            atlases->releaseAtlas(getPath(), m_uvAtlas);
    m_uvAtlas = nullptr;
    freeFileContent();
}

void Texture::registerResourceClass()
{
    ResourceLoader::registerCreator(ResourceType_Texture, &TextureClasses::createTexture);
    ResourceLoader::registerCreator(ResourceType_TextureHttp, &TextureClasses::createTextureHttp);
    ResourceLoader::registerEmptyImageCreator(&TextureClasses::createTextureDyn);
}

bool Texture::tryLoadFile()
{
    // Loading twice would ask the adapter for a second copy, so a loaded texture reports success
    // at once.
    if (isPhysicallyLoaded())
        return true;
    GFXAdapter* adapter = GFXAdapter::getptr();
    return adapter && adapter->loadTexture(this, getPath()) != 0;
}

void Texture::flushPhysicalData()
{
    // The adapter must see the texture while its data pointer is still set; clearing the pointer
    // first would lose the data to release.
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        adapter->cleanupTexture(this);
    m_adapterimplementationData = nullptr;
    freeFileContent();
}

void Texture::freeFileContent()
{
    Memory::free(m_fileContent);
    m_fileContent = nullptr;
    m_fileContentSize = 0;
}

void Texture::createAtlasIfExist()
{
    UVAtlasManager* atlases = UVAtlasManager::getptr();
    if (!atlases)
        return;
    // A texture made again for the same object gives its old atlas back.
    if (m_uvAtlas)
        atlases->releaseAtlas(getPath(), m_uvAtlas);
    // A texture without a path has no key to look an atlas up by, so it holds none.
    m_uvAtlas = getPath().isEmpty() ? nullptr : atlases->acquireAtlas(getPath());
}

void Texture::setGenericParams(const TextureCookedHeader& header)
{
    // The ratios are shares of all texels: 1024 opaque pixels in a 64 x 64 x 1 image give 0.25. A
    // zero dimension would divide by zero, so the earlier ratios are kept.
    const f32 pixels = f32(u32(header.width) * u32(header.height) * u32(header.depth));
    if (pixels != 0.0f)
    {
        m_opaqueRatio = f32(header.nbOpaquePixels) / pixels;
        m_holeRatio = f32(header.nbHolePixels) / pixels;
    }
    m_wrapModeX = header.wrapModeX;
    m_wrapModeY = header.wrapModeY;
}

void Texture::setSize(u32 width, u32 height)
{
    m_sizeX = width;
    m_sizeY = height;
    if (height != 0)
        m_ratio = f32(width) / f32(height);
    // Reached with a width of 0, for example 0 x 64, and keeps later divisions by the ratio
    // defined.
    if (m_ratio == 0.0f)
        m_ratio = 1.0f;
}

// ------------------------------------------------------------ TextureDyn

TextureDyn::TextureDyn(const URI& uri) : Texture(uri) {}

// The base destructor does not release adapter data, so it has to happen here, while the buffer
// array still exists.
TextureDyn::~TextureDyn() { TextureDyn::flushPhysicalData(); }

TextureDyn* TextureDyn::createLoadedResource(const TextureInfo& info, const Path& path)
{
    ResourceManager* resources = ResourceManager::getptr();
    if (!resources)
        return nullptr;
    Resource* resource = resources->newEmptyResource(ResourceType_Texture, URI(path));
    if (!resource)
        return nullptr;
    // The placeholder creator of this class makes TextureDyn; without it
    // installed the manager's own empty image comes back.
    auto* texture = dynamic_cast<TextureDyn*>(resource);
    if (!texture)
    {
        // The request above already took a hold on the resource, so it is given back before
        // failing.
        resources->releaseEmptyResource(resource);
        return nullptr;
    }
    // With more than one client the image was already in use, and making buffers again would
    // overwrite the pointers to the existing ones.
    if (texture->getPhysicClients() == 1)
        texture->createBuffers(info);
    return texture;
}

void TextureDyn::DestroyLoadedResource(TextureDyn* texture)
{
    if (ResourceManager* resources = ResourceManager::getptr())
        resources->releaseEmptyResource(texture);
}

void TextureDyn::createBuffers(const TextureInfo& info)
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter)
        return;
    if (info.m_CpuAccess == CpuAccess_Write)
    {
        // Each createTexture call leaves its result in the shared pointer, so it is saved before
        // the next round replaces it. Afterwards the second buffer is the current one.
        for (void*& buffer : m_adapterimplementationDataBuff)
        {
            adapter->createTexture(this, info.m_width, info.m_heigth, 1, info.m_format, 0, 0);
            buffer = m_adapterimplementationData;
        }
        return;
    }
    adapter->createTexture(this, info.m_width, info.m_heigth, 1, info.m_format, 0, 0);
}

void TextureDyn::Unlock()
{
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        adapter->unlockTexture(this);
}

void TextureDyn::flushPhysicalData()
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    // A filled slot 0 marks a double-buffered texture. The current pointer then equals one of the
    // slots, so releasing it separately as well would release that buffer twice.
    if (m_adapterimplementationDataBuff[0])
    {
        for (void*& buffer : m_adapterimplementationDataBuff)
        {
            // cleanupTexture works on the texture's current data, so each buffer is made current
            // before it is released.
            m_adapterimplementationData = buffer;
            if (adapter)
                adapter->cleanupTexture(this);
            buffer = nullptr;
        }
    }
    else if (adapter)
        adapter->cleanupTexture(this);
    m_adapterimplementationData = nullptr;
    freeFileContent();
}

} // namespace QAN
