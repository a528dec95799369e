#include "QK/gameplay/Managers/QK_GameModulesManager.h"

#include "core/memory/Memory.h"
#include "engine/singleton/Singletons.h"
#include "engine/zinput/ZInputManager.h"

namespace QAN
{

QK_GameModulesManager* QK_GameModulesManager::s_instance = nullptr;

QK_GameModulesManager::QK_GameModulesManager() : EventBroadcaster(String8("QK_GameModulesManager")) {}

QK_GameModulesManager::~QK_GameModulesManager()
{
    destroyInternal();
    if (s_instance == this)
        s_instance = nullptr;
}

void QK_GameModulesManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_GameplayMisc) QK_GameModulesManager();
}

void QK_GameModulesManager::destroy()
{
    QK_GameModulesManager* manager = s_instance;
    s_instance = nullptr;
    deleteCategory(manager);
}

void QK_GameModulesManager::destroyInternal()
{
    for (QK_GameModule*& module : m_gameModules)
    {
        if (!module)
            continue;
        if (ZInputManager* input = ZInputManager::getptr())
            input->RemoveListener(module);
        module->destroy();
        deleteCategory(module);
        module = nullptr;
    }
    m_currentGameModule = EGameModule_Max;
}

bool QK_GameModulesManager::setGameModule(EGameModule module, QK_GameModule* gameModule)
{
    if (u32(module) >= MODULE_COUNT)
        return false;
    if (QK_GameModule* old = m_gameModules[module]; old && old != gameModule)
    {
        old->destroy();
        deleteCategory(old);
    }
    m_gameModules[module] = gameModule;
    return true;
}

void QK_GameModulesManager::activateGameModule(EGameModule module, int config)
{
    QK_GameModule* target = getGameModule(module);
    if (!target)
        return;
    QK_GameModule* previous = getGameModule(m_currentGameModule);
    m_currentGameModule = module;
    target->applyStartupConfig(config);
    if (ZInputManager* input = ZInputManager::getptr())
    {
        if (previous)
            input->RemoveListener(previous);
        input->AddListener(target, ZInputManager::Cat_Menu);
    }
    if (previous && previous != target)
        previous->activate(0);
    target->activate(1);
}

void QK_GameModulesManager::prepareGameModule(EGameModule module, int config)
{
    if (QK_GameModule* target = getGameModule(module))
        target->prepare(config);
}

void QK_GameModulesManager::unprepareGameModule(EGameModule module, int force)
{
    QK_GameModule* target = getGameModule(module);
    if (!target || u32(module) > u32(EGameModule_GP_End))
        return;
    const EGMStatus status = target->getStatus();
    if (status >= EGMStatus_PrepareReady || (force && status > EGMStatus_InitReady))
        target->unprepare();
}

EGMStatus QK_GameModulesManager::getGameModuleStatus(EGameModule module) const
{
    const QK_GameModule* target = getGameModule(module);
    return target ? target->getStatus() : EGMStatus_NA;
}

u32 QK_GameModulesManager::getNbActiveModules() const
{
    u32 count = 0;
    for (u32 slot = EGameModule_Start; slot < MODULE_COUNT; ++slot)
        if (m_gameModules[slot] && m_gameModules[slot]->getStatus() == EGMStatus_Active)
            ++count;
    return count;
}

// ---- least forms of the game manager's calls

void QK_GameModulesManager::initSecondary(EBootSequenceStep) {}

int QK_GameModulesManager::canDisplayTRCMessages() const
{
    const QK_GameModule* current = getGameModule(m_currentGameModule);
    return current && current->getStatus() == EGMStatus_Active ? 1 : 0;
}

void QK_GameModulesManager::playerConnects(const QK_Player&) {}

void QK_GameModulesManager::playerDisconnects(const QK_Player&) {}

int QK_GameModulesManager::isCursorEnabled(int) const
{
    return 0;
}

} // namespace QAN
