#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_Screens.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Informations, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_Crews, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_Friends, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_Interlude, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_SongPrez, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_WaitingRecap, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_ThemeResult, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_CoachResult, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_RecapScores, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_RecapWorld, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_ThemeSelection, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_Vote, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_Transition, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_Ingame, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_LiveGroup, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_GVX_Song, mId_GameplayMisc)

void setupGvxPlainChains(QK_GameScreen& screen, QK_GSState* mainLoop)
{
    screen.QK_GameScreen::setupStateChains();
    addGvxPlainStates(screen, mainLoop);
}

void addGvxPlainStates(QK_GameScreen& screen, QK_GSState* mainLoop)
{
    auto add = [&screen](const char* chain, QK_GSState* state) {
        if (!screen.addStateToChain(chain, state))
            deleteCategory(state);
    };
    add("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    if (mainLoop)
    {
        add("ActiveMainLoop", mainLoop);
        add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    }
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

void QK_GS_GVX_Song::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    addGvxPlainStates(*this, nullptr);
}

EGSState_ReturnValue QK_GS_GVX_Informations::gss_processInit()
{
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    m_connectionName = module ? module->m_backToHomeTarget : String8();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Informations::gss_process(f32)
{
    // Nothing to tell yet (no recap, no gauge): on to the way back home.
    if (m_connectionName.isEmpty() || !isConnectionReady(m_connectionName.cStr(), 0))
        return EGSState_ReturnRunning;
    activateConnection(m_connectionName.cStr(), 1, nullptr);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Informations::gss_processTerminate()
{
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
    {
        module->requestSave();
        module->clearPartyStats();
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
