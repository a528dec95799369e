/*
 * Finds the editor module through the screen's current attachment and caches it with its batch.
 * Either pointer may stay null while init still succeeds, so derived states test them before use.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor.h"

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GameModule_Editor.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Editor::init()
{
    m_gameModuleEditor =
        m_gameScreen ? DynamicCast<QK_GameModule_Editor>(m_gameScreen->getCurrentGMAttach().m_gameModule) : nullptr;
    m_sceneBatch = m_gameModuleEditor ? m_gameModuleEditor->m_sceneBatch : nullptr;
    return EGSState_ReturnSuccess;
}

} // namespace QAN
