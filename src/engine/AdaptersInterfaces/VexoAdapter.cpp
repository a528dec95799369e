#include "engine/AdaptersInterfaces/VexoAdapter.h"

#include "core/memory/Memory.h"
#include "engine/scene/AliasManager.h"
#include "engine/vexo/VexoConfiguration.h"
#include "engine/vexo/VexoConsumerManager.h"
#include "engine/vexo/VexoOutputTargetManager.h"

#include "vexo/Facade.h"

namespace QAN
{

VexoAdapter::VexoAdapter()
{
    // The alias table lives with the services, above the video library's
    // side; the output targets get the mask's path from here.
    const AliasManager* aliases = AliasManager::getptr();
    const Path cutoutMask = aliases ? aliases->getPath(String8(CUTOUT_MASK_ALIAS)) : Path();
    m_outputTargetManager = new (MemoryId::mId_Vexo) VexoOutputTargetManager(cutoutMask);
    m_consumerManager = new (MemoryId::mId_Vexo) VexoConsumerManager(m_outputTargetManager);
    m_components.reserve(COMPONENT_RESERVE);
}

VexoAdapter::~VexoAdapter()
{
    // An adapter deleted without destroy must not leave decoder threads
    // running on its embedded pool.
    destroy();
    m_components.clear();
    deleteCategory(m_consumerManager);
    m_consumerManager = nullptr;
    deleteCategory(m_outputTargetManager);
    m_outputTargetManager = nullptr;
}

VexoAdapter* VexoAdapter::create()
{
    VexoAdapter* adapter = getptr();
    if (adapter)
        return adapter;
    adapter = new (MemoryId::mId_System) VexoAdapter();
    if (!adapter)
        return nullptr;
    if (!vexo::Facade::ms_instance)
    {
        vexo::Facade::Create(&adapter->m_allocator, &adapter->m_threadPool, &adapter->m_errorHandler);
        if (vexo::Facade* facade = vexo::Facade::ms_instance)
        {
            adapter->m_ownsFacade = true;
            vexo::Facade::SetWorkTracker(&adapter->m_workTracker);
            vexo::Config config;
            getVexoConfiguration(config);
            facade->Init(config);
        }
    }
    return adapter;
}

void VexoAdapter::destroy()
{
    if (!m_ownsFacade)
        return;
    if (vexo::Facade* facade = vexo::Facade::ms_instance)
        facade->Shutdown();
    vexo::Facade::Destroy();
    vexo::Facade::SetWorkTracker(nullptr);
    m_ownsFacade = false;
}

vexo::Facade* VexoAdapter::getVexo() const { return vexo::Facade::ms_instance; }

void VexoAdapter::update(f32 dt)
{
    // The consumers first take what the decoder threads did with the work
    // handed to them before this point (all of it, in a fixed-step run,
    // which settles them just before). Work handed over below (the clips'
    // opening, resuming and seeking, a component's player) is seen in the
    // next pass: taken after it, a bind or a picture would show in this pass
    // or the next depending on how soon a decoder thread got to it.
    if (m_consumerManager)
        m_consumerManager->update(dt);
    // A component whose actor is active is updated with its actor; the
    // adapter updates only those the world does not (inactive actors).
    for (u32 index = 0; index < m_components.size(); ++index)
    {
        IVexoAdapterComponent* component = m_components[index];
        if (component->needsAdapterUpdate())
            component->Update(dt);
    }
    if (m_ownsFacade)
        if (vexo::Facade* facade = getVexo())
            facade->Update();
}

void VexoAdapter::render()
{
    if (m_consumerManager)
        m_consumerManager->render();
}

void VexoAdapter::flush()
{
    if (m_ownsFacade)
        if (vexo::Facade* facade = getVexo())
            facade->Flush();
}

void VexoAdapter::registerConsumer(StringID channel, VexoConsumer* consumer)
{
    m_consumerManager->registerConsumer(channel, consumer);
}

void VexoAdapter::unregisterConsumer(StringID channel, VexoConsumer* consumer)
{
    m_consumerManager->unregisterConsumer(channel, consumer);
}

void VexoAdapter::activateConsumer(StringID channel, VexoConsumer* consumer)
{
    m_consumerManager->activateConsumer(channel, consumer);
}

void VexoAdapter::deactivateConsumer(StringID channel, VexoConsumer* consumer)
{
    m_consumerManager->deactivateConsumer(channel, consumer);
}

void VexoAdapter::registerOutputTarget(IVexoOutputTarget* target)
{
    m_outputTargetManager->registerOutputTarget(target);
}

void VexoAdapter::unregisterOutputTarget(IVexoOutputTarget* target)
{
    m_outputTargetManager->unregisterOutputTarget(target);
}

void VexoAdapter::activateOutputTarget(IVexoOutputTarget* target)
{
    m_outputTargetManager->activateOutputTarget(target);
}

void VexoAdapter::deactivateOutputTarget(IVexoOutputTarget* target)
{
    m_outputTargetManager->deactivateOutputTarget(target);
}

void VexoAdapter::setOuptTargetAlpha(StringID channel, f32 alpha) { m_outputTargetManager->setAlpha(channel, alpha); }

void VexoAdapter::setOuputTargetOffsetAndScale(const StringID& channel, const Vec2d& offset, f32 scale,
                                               f32 renderQuadRatio)
{
    m_outputTargetManager->setOffsetAndScale(channel, offset, scale, renderQuadRatio);
}

void VexoAdapter::registerComponent(IVexoAdapterComponent* component)
{
    if (component)
        m_components.push_back(component);
}

void VexoAdapter::unregisterComponent(IVexoAdapterComponent* component)
{
    if (!component)
        return;
    const s32 index = m_components.find(component);
    if (index >= 0)
        m_components.removeAtUnordered(static_cast<u32>(index));
}

} // namespace QAN
