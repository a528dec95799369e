/*
 * Runs the title while it waits for the first player. Each frame steps the two cheat sequences,
 * then the idle count towards the attract mode, and last the base page, whose result is the
 * state's. The hidden cheat takes two steps, since its sequence only raises a warning and the
 * answer to that warning turns it on, while the public cheat turns on at once. A validate press
 * and the page's next event both end in leaveByNext, which does nothing once a connection is
 * validated.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateStart.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Start.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "core/Log.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessage_Base.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_UpdateStart::init()
{
    // processAttractMode sets this mark as it leaves; a new pass of the title must start without
    // it.
    if (auto* start = dynamic_cast<QK_GS_Start*>(m_gameScreen))
        start->m_goingToAttract = 0;
    m_currWaitingTime = 0.0f;
    return QK_GSS_UpdatePage::init();
}

void QK_GSS_UpdateStart::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    QK_GSS_UpdatePage::receiveInput(player, padType, value, action);
    if (action.getId() == MENU_VALID_ACTION && player == PLAYER_0)
        leaveByNext();
}

void QK_GSS_UpdateStart::processEvent(Event* event)
{
    QK_GSS_UpdatePage::processEvent(event);
    // The class test has to come first: the cast is unchecked, and m_Tag exists only in the UI
    // event class.
    if (event && event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic()) &&
        static_cast<const QK_UIEventBase*>(event)->m_Tag == QK_UIEventBase::s_NextPageID)
        leaveByNext();
}

void QK_GSS_UpdateStart::leaveByNext()
{
    // Before the song selection behind "next" is ready, the press does nothing.
    if (m_connectionValidated || !m_gameScreen || !m_gameScreen->connectionExists("next") ||
        !m_gameScreen->isConnectionReady("next", 0))
        return;
    QAN_LOG_INFO("title: PLAYER_0 validated");
    processConnection(String8("next"), false);
    // The result goes through a member because neither caller, receiveInput nor processEvent, can
    // return one.
    m_inputReturnValue = EGSState_ReturnSuccess;
}

void QK_GSS_UpdateStart::hiddenCheatWarningClosed(const StringID& /*item*/, TRCMessage_Base* message, void*)
{
    if (!message)
        return;
    // Read before the message goes: removing it may free it.
    const s32 context = s32(message->m_ErrorContext);
    const Trc_Answer answer = message->getAnswer();
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(message, 1);
    // Three consecutive codes count as this warning: first, first + 1 and first + 2 pass, first +
    // 3 does not, so they must stay adjacent in the enum. Any other answer removes the message and
    // leaves the cheat off.
    const s32 first = s32(Gam_Cheat_NothingWillBeSavedIfCheatcodeActivated_WII);
    if (context >= first && context <= first + 2 && answer == Answer_RightButton)
        if (QK_GameManager* game = QK_GameManager::getptr())
        {
            game->activateHiddenCheatCode();
            QAN_LOG_INFO("title: the hidden cheat is on");
        }
}

void QK_GSS_UpdateStart::processCheats()
{
    QK_GameManager* game = QK_GameManager::getptr();
    InputAdapter* input = InputAdapter::getptr();
    const QK_Player* first = game ? game->getPlayerById(PLAYER_0) : nullptr;
    if (!game || !input || !first)
        return;
    const u64 pad = first->getDeviceId(QK_Player::DEVICE_MAIN);
    // The id is 64 bits wide and is checked before it is narrowed: 0x100000000 would otherwise
    // become pad 0.
    if (pad >= input->getMaxPadCount() || !input->isPadConnected(u32(pad)))
        return;
    PressStatus buttons[JOY_MAX_BUT] = {};
    input->getGamePadButtons(3, u32(pad), buttons, JOY_MAX_BUT);
    // Once the cheat is on, the first test keeps the sequence from being stepped. Without a
    // message manager or a warning nobody can confirm, and the cheat stays off.
    if (!game->isHiddenCheatCodeEnabled() && m_hiddenCheatSequence.step(buttons, JOY_MAX_BUT))
    {
        TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
        TRCMessage_Base* warning =
            messages ? messages->addGameplayMessage(ErrorContext(Gam_Cheat_NothingWillBeSavedIfCheatcodeActivated_WII), 1)
                     : nullptr;
        QAN_LOG_INFO("title: hidden sequence typed%s", warning ? "; the warning asks" : "; no warning to ask with");
        if (warning)
            warning->setOnCloseCallback(&QK_GSS_UpdateStart::hiddenCheatWarningClosed, nullptr);
    }
    if (!game->isPublicCheatCodeEnabled() && m_publicCheatSequence.step(buttons, JOY_MAX_BUT))
    {
        game->activatePublicCheatCode();
        QAN_LOG_INFO("title: the public cheat is on");
    }
}

void QK_GSS_UpdateStart::processAttractMode(f32 dt)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_GameManager* game = QK_GameManager::getptr();
    if (!modules || !game)
        return;
    const EGMStatus attract = modules->getGameModuleStatus(EGameModule_GP_AttractMode);
    if (attract >= EGMStatus_Prepare && attract < EGMStatus_Max)
        return;
    // The console has no camera: pads and popups are the only activity.
    if (anyPadJustPressed(0xFFFFFFFFu) || modules->isDisplayingPopup())
    {
        m_currWaitingTime = 0.0f;
        return;
    }
    // Here the count is held, neither grown nor zeroed, until both modules have the right status.
    if (attract != EGMStatus_InitReady || modules->getGameModuleStatus(modules->getCurrentGameModule()) != EGMStatus_Active)
        return;
    const QK_GameManagerConfig_Template* config = game->getConfigTemplate();
    // The time must be passed, not just reached. With a wait of 30 s and frames of 0.5 s, the 61st
    // counted frame still finds 30.0 and adds to it, and the 62nd finds 30.5 and starts the mode.
    // Without a config the count grows but nothing starts.
    if (!config || m_currWaitingTime <= config->getAttractWaitingTime())
    {
        m_currWaitingTime += dt;
        return;
    }
    if (auto* start = dynamic_cast<QK_GS_Start*>(m_gameScreen))
        start->m_goingToAttract = 1;
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->stopMusic();
    QAN_LOG_INFO("title: no input for %.1f s; the attract mode starts", double(m_currWaitingTime));
    game->setCurrentGameplayModule(EGameModule_GP_AttractMode);
    modules->gotoGameModule(EGameModule_GP_AttractMode, 0);
    // Zeroed so that a further frame in this state does not find the wait already over.
    m_currWaitingTime = 0.0f;
}

EGSState_ReturnValue QK_GSS_UpdateStart::process(f32 dt)
{
    processCheats();
    processAttractMode(dt);
    return QK_GSS_UpdatePage::process(dt);
}

} // namespace QAN
