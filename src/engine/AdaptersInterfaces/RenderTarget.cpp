/*
 * Manages the life of off-screen targets, from creation through the graphics adapter to their
 * release. GFXAdapter::getNewRenderTarget makes a target, gives it a texture and lists it in the
 * manager, which owns it from then on; create then sets its area and has the adapter prepare it.
 * Teardown keeps one order: adapter clean-up, texture release, then freeing the object.
 */
#include "engine/AdaptersInterfaces/RenderTarget.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Texture.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

void renderTarget::init()
{
    ResourceManager* resources = ResourceManager::getptr();
    if (!resources)
        return;
    Resource* texture = resources->newEmptyResource(ResourceType_Texture, URI(Path(), 1));
    // The class is checked before the cast; a resource of another class goes straight back to the
    // manager and the target stays without a texture.
    m_Texture = texture && texture->IsClassCRC(Texture::GetClassCRCStatic()) ? static_cast<Texture*>(texture) : nullptr;
    if (texture && !m_Texture)
        resources->releaseEmptyResource(texture);
}

void renderTarget::create(f32 width, f32 height)
{
    m_area[0] = 0;
    m_area[1] = 0;
    m_area[2] = int(width);
    m_area[3] = int(height);
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        adapter->initialiseRenderTarget(this);
}

void renderTarget::set()
{
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        adapter->enableRenderTarget(this);
}

void renderTarget::unSet()
{
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        adapter->disableRenderTarget(this);
}

void renderTarget::clean()
{
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        adapter->cleanupRenderTarget(this);
}

void renderTarget::destroy()
{
    // The adapter cleans up first, while the target still holds its texture.
    clean();
    releaseTexture();
}

void renderTarget::releaseTexture()
{
    if (!m_Texture)
        return;
    if (ResourceManager* resources = ResourceManager::getptr())
        resources->releaseEmptyResource(m_Texture);
    // Clearing the pointer makes a second release do nothing.
    m_Texture = nullptr;
}

RenderTargetManager::~RenderTargetManager()
{
    destroyAllRenderTarget();
    m_targetList.free();
}

void RenderTargetManager::addRenderTarget(renderTarget* target)
{
    m_targetList.push_back(target);
    ++m_numberTarget;
}

void RenderTargetManager::removeRenderTarget(renderTarget* target)
{
    for (u32 i = 0; i < m_targetList.size(); ++i)
    {
        if (m_targetList[i] != target)
            continue;
        m_targetList.removeAt(i);
        --m_numberTarget;
        // Frees the object, so the caller's pointer is dead after this call.
        deleteCategory(target);
        return;
    }
}

void RenderTargetManager::destroyAllRenderTarget()
{
    for (renderTarget* target : m_targetList)
    {
        // Same steps as destroy. The list is not changed inside the loop, which would upset the
        // iteration; it is emptied afterwards.
        target->clean();
        target->releaseTexture();
        deleteCategory(target);
    }
    // The count stays as it was; the pointers must not outlive their objects.
    m_targetList.clear();
}

// ------------------------------------------------------------ adapter side

renderTarget* GFXAdapter::getNewRenderTarget()
{
    // The manager is created with the first target, and again if targets are requested after
    // destroyResources.
    if (!m_RenderTargetManager)
        m_RenderTargetManager = new (MemoryId::mId_GfxAdapter) RenderTargetManager();
    auto* target = new (MemoryId::mId_GfxAdapter) renderTarget();
    if (!target || !m_RenderTargetManager)
    {
        // Reached when either allocation failed, so a target without a manager to own it is freed
        // here.
        deleteCategory(target);
        return nullptr;
    }
    target->init();
    m_RenderTargetManager->addRenderTarget(target);
    return target;
}

void GFXAdapter::deleteRenderTarget(renderTarget* target)
{
    if (!target)
        return;
    // Must come before removeRenderTarget, which frees the target.
    target->destroy();
    if (m_RenderTargetManager)
        m_RenderTargetManager->removeRenderTarget(target);
}

void GFXAdapter::destroyResources()
{
    // The manager's destructor cleans up and frees the targets still listed.
    deleteCategory(m_RenderTargetManager);
    m_RenderTargetManager = nullptr;
    m_ShaderManager.destroyAll();
}

} // namespace QAN
