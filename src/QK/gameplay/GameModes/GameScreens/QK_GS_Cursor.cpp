#include "QK/gameplay/GameModes/GameScreens/QK_GS_Cursor.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Cursor, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Invitation, mId_GameplayMisc)

namespace QK_GS_CursorImpl
{

Path uiScene(const char* name)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    return config ? config->getUiScene(name) : Path();
}

template <class State, class... Args>
State* make(Args... args)
{
    return new (MemoryId::mId_GameplayMisc) State(args...);
}

} // namespace QK_GS_CursorImpl

QK_GS_Cursor::QK_GS_Cursor() { m_updateGamePauseLevel = GamePauseLevel_MENU; }

void QK_GS_Cursor::createSceneBatches() { createSceneBatch<QK_ScenesBatch>("UI_Cursor", View::MASKID_ALL, 1); }

void QK_GS_Cursor::setupStateChains()
{
    using namespace QK_GS_CursorImpl;
    QK_GameScreen::setupStateChains();
    auto* load = make<QK_GSS_LoadScenes>(getSceneBatchAt(0));
    load->addScenePath(uiScene("cursors"));
    // The save notice lives over every screen too, from the first frames on
    // (the title saves): the permanent cursor screen keeps it loaded, and
    // the notice hands itself to the game manager once loaded.
    load->addScenePath(uiScene("savenotice"));
    // The one mojo counter the menus share: the module manager keeps the
    // first counter that registers, so it must be loaded before any page's.
    load->addScenePath(uiScene("mojocounter"));
    load->m_statusOnLoad = EGSStatus_InitReady;
    addStateToChain("Init", load);
    addStateToChain("Prepare", make<QK_GSS_GotoNextScreenStatus>());
    addStateToChain("Enter", make<QK_GSS_GotoNextScreenStatus>());
    addStateToChain("ActiveMainLoop", make<QK_GSS_Cursor>());
    addStateToChain("Leave", make<QK_GSS_ScreenAction>(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", make<QK_GSS_GotoNextScreenStatus>());
}

EGSState_ReturnValue QK_GSS_Cursor::process(f32)
{
    return m_gameScreen && m_gameScreen->isActive() ? EGSState_ReturnRunning : EGSState_ReturnSuccess;
}

QK_GS_Invitation::QK_GS_Invitation() { m_updateGamePauseLevel = GamePauseLevel_MENU; }

void QK_GS_Invitation::setupStateChains()
{
    using namespace QK_GS_CursorImpl;
    QK_GameScreen::setupStateChains();
    for (const char* chain : {"Init", "Prepare", "Enter", "Unprepare"})
        addStateToChain(chain, make<QK_GSS_GotoNextScreenStatus>());
    addStateToChain("ActiveMainLoop", make<QK_GSS_Invitation>());
    addStateToChain("Leave", make<QK_GSS_ScreenAction>(EGSS_ScreenAction_Unprepare));
}

EGSState_ReturnValue QK_GSS_Invitation::init()
{
    m_hasInvitation = false;
    m_hadInvitation = false;
    m_decliningInvitation = false;
    m_preparingGameModule = false;
    m_showNotification = false;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Invitation::process(f32)
{
    return m_gameScreen && m_gameScreen->isActive() ? EGSState_ReturnRunning : EGSState_ReturnSuccess;
}

} // namespace QAN
