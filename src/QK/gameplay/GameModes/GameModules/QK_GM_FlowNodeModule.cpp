/*
 * Turns flow requests into calls on the module manager for one target module and translates that
 * module's status back into a node status. prepare sets m_prepared and unprepare consults it, so
 * the node releases only what it asked for itself. While the owner module is not yet Active, the
 * status follows the owner instead of the target.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

namespace QAN
{

QK_GM_FlowNodeModule::QK_GM_FlowNodeModule(const char* name, QK_GameModule* owner, EGameModule module,
                                           int startupConfig, int applyConfigOnActivation)
    : QK_GM_FlowNode(name, owner), m_module(module), m_startupConfig(startupConfig),
      m_applyConfigOnActivation(applyConfigOnActivation)
{
}

bool QK_GM_FlowNodeModule::validate()
{
    // The unsigned cast turns a negative module into a huge number, so one comparison checks both
    // ends of the range.
    return u32(m_module) <= u32(EGameModule_GP_End) && m_startupConfig >= 0;
}

bool QK_GM_FlowNodeModule::prepare()
{
    if (QK_GameModulesManager* manager = QK_GameModulesManager::getptr())
        manager->prepareGameModule(m_module, m_startupConfig);
    m_prepared = 1;
    return true;
}

bool QK_GM_FlowNodeModule::activate(int on, QK_GM_FlowNode* from)
{
    // Switching off does not reach the manager. The configuration goes along only if the node was
    // built to apply it; otherwise -1 is passed.
    if (on)
        if (QK_GameModulesManager* manager = QK_GameModulesManager::getptr())
            manager->activateGameModule(m_module, m_applyConfigOnActivation ? m_startupConfig : -1);
    return QK_GM_FlowNode::activate(on, from);
}

bool QK_GM_FlowNodeModule::unprepare(int propagate)
{
    QK_GameModulesManager* manager = QK_GameModulesManager::getptr();
    // When the target is the current module, m_prepared stays set, so a later unprepare can still
    // release it.
    if (manager && m_prepared && m_module != EGameModule_Max && m_module != manager->getCurrentGameModule())
    {
        manager->unprepareGameModule(m_module, m_autoPrepare ? 0 : 1);
        m_prepared = 0;
    }
    return QK_GM_FlowNode::unprepare(propagate);
}

bool QK_GM_FlowNodeModule::terminate()
{
    // Only the flag is dropped, so an unprepare after this asks nothing of the manager until the
    // node is prepared again.
    m_prepared = 0;
    return true;
}

void QK_GM_FlowNodeModule::clear()
{
    m_prepared = 0;
    // With Max as its module the node has no target: unprepare skips the manager and an Active
    // owner reads NA.
    m_module = EGameModule_Max;
    QK_GM_FlowNode::clear();
}

EFlowNodeStatus QK_GM_FlowNodeModule::getStatus() const
{
    if (!m_owner)
        return EFlowNodeStatus_NA;
    // These answers are the ones the owner's update waits for while it initialises, prepares or
    // unprepares, so a jump never holds up its own module whatever the target is doing.
    switch (m_owner->getStatus())
    {
        case EGMStatus_NA:
        case EGMStatus_Init:
        case EGMStatus_InitReady:
        case EGMStatus_Unprepare:
            return EFlowNodeStatus_InitReady;
        case EGMStatus_Prepare:
        case EGMStatus_PrepareReady:
            return EFlowNodeStatus_PrepareReady;
        default:
            break;
    }
    const QK_GameModulesManager* manager = QK_GameModulesManager::getptr();
    if (m_module == EGameModule_Max || !manager || !manager->getGameModule(m_module))
        return EFlowNodeStatus_NA;
    // Reached once the owner is Active. A target at PrepareReady reads Prepare while two modules
    // are active and PrepareReady when one is left, which keeps isReady false until then.
    switch (manager->getGameModuleStatus(m_module))
    {
        case EGMStatus_Init:
            return EFlowNodeStatus_Init;
        case EGMStatus_InitReady:
            return EFlowNodeStatus_InitReady;
        case EGMStatus_Prepare:
            return EFlowNodeStatus_Prepare;
        case EGMStatus_PrepareReady:
            // Ready only once the module being left has let go.
            return manager->getNbActiveModules() <= 1 ? EFlowNodeStatus_PrepareReady : EFlowNodeStatus_Prepare;
        case EGMStatus_Active:
            return EFlowNodeStatus_Active;
        case EGMStatus_Unprepare:
            return EFlowNodeStatus_Unprepare;
        default:
            return EFlowNodeStatus_NA;
    }
}

} // namespace QAN
