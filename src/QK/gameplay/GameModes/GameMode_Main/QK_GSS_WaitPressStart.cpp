/*
 * Holds the title in two states, one for the cursors and one for the start of the session and the
 * page's READY tape. In the second, init does the once-only work and looks up the tape, and
 * process then passes a fixed row of gates: save message gone, postponed popups shown, "next"
 * ready, tape finished. isSaveMessagePending serves both, making init postpone the popups and
 * process hold. The first-pass mark is a plain member starting at 1, so the work is done once only
 * as long as the same state object is kept.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_WaitPressStart.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Start.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_TitleCheats.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "QK/gameplay/components/UI/QK_UICursorHandler.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/tracking/QK_OfflineClustering.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_WaitCursorsReady::process(f32)
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const Actor* handlerActor = modules ? modules->getCursorHandler() : nullptr;
    if (!handlerActor)
        return EGSState_ReturnSuccess;
    const auto* start = dynamic_cast<const QK_GS_Start*>(m_gameScreen);
    const QK_UICursorHandler* handler = handlerActor->GetComponent<QK_UICursorHandler>();
    const bool ready = (start && start->m_cursorsReady) || (handler && handler->areCursorsReady());
    QK_GameScreen* cursors = modules->getPermanentScreen(QK_GameModulesManager::EPermanentGameScreen_Cursor);
    // modules cannot be null here, because the handler actor came from it. The cursors being ready
    // is not enough: their permanent screen must exist and be active too.
    return ready && cursors && cursors->getStatus() == EGSStatus_Active ? EGSState_ReturnSuccess
                                                                        : EGSState_ReturnRunning;
}

bool QK_GSS_WaitPressStart::isSaveMessagePending()
{
    const TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
    return messages && (messages->existsMessage(Sav_CorruptedFile) || messages->existsMessage(Sav_NoEnoughSpace) ||
                        messages->existsMessage(Sav_NoEnoughSpaceBoot));
}

void QK_GSS_WaitPressStart::runStartupPopups(bool firstTime)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    runStartupPopups(firstTime, game ? game->getPlayerJourney() : nullptr);
}

void QK_GSS_WaitPressStart::runStartupPopups(bool firstTime, QK_PlayerJourney* journey)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (game && journey && journey->m_popupEnabled_FoundKorvelSavegame)
    {
        bool found[3] = {};
        bool any = false;
        // The loop does not stop at the first hit, because the popup's text names each edition
        // found.
        for (u32 list = 0; list < 3; ++list)
        {
            u32 count = 0;
            const char* const* codes = QK_GameManager::getPreviousQKGameCodes(list, count);
            found[list] = codes && game->isPreviousQKSavegameDetected(codes, count);
            any = any || found[list];
        }
        if (any)
        {
            const String8 editions = earlierEditionsText(found);
            TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
            TRCMessage_Base* popup =
                messages ? messages->addGameplayMessage(ErrorContext(Gam_FTUE_FoundKorvelOldVersionSavegame), 0) : nullptr;
            if (popup)
                popup->insertTextValue(String8("KORVELSAVEFOUND"), editions);
            QAN_LOG_INFO("title: saves of earlier editions found: %s", editions.cStr());
            // Cleared only after a find, so a call that finds nothing leaves the check open for a
            // later one. The mark and the avatars do not depend on the popup: they change even
            // when no message could be made.
            journey->m_popupEnabled_FoundKorvelSavegame = 0;
            if (QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance)
                for (u64 avatar : {5u, 28u, 65u, 99u})
                    avatars->setAvatarStatus(avatar, StatusUnlocked);
        }
    }
    // Saving comes last, after the journey's mark and the avatars have changed, and happens even
    // when no earlier save was found. The postponed call passes false and does not save here.
    if (firstTime)
        if (QK_SaveManager* saves = QK_SaveManager::getptr())
            saves->save();
}

EGSState_ReturnValue QK_GSS_WaitPressStart::init()
{
    if (m_isTheFirstPressStartPassInSession)
    {
        // The session's start date and count are the game manager's, taken
        // as soon as the save is read, so that a run that never shows the
        // title counts its session too.
        QK_OfflineClustering* clustering = QK_OfflineClustering::getptr();
        // The clustering runs before the cluster is tested below, so that the test sees its
        // outcome.
        if (clustering)
            clustering->process();
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        {
            tracking->sendPlayerRecap();
            tracking->sendGameStart();
            if (clustering && clustering->isClusterSet() && clustering->isActive())
                tracking->sendGameCluster();
        }
        // Cleared even when the popups are postponed; from then on m_deferPopups alone remembers
        // that they are still due.
        m_isTheFirstPressStartPassInSession = 0;
        QAN_LOG_INFO("title: first showing of the power-on");
        if (isSaveMessagePending())
            m_deferPopups = 1;
        else
            runStartupPopups(true);
    }
    // Looked up afresh on each entry. It stays null when the page or its READY tape is missing.
    m_tapePlayer = nullptr;
    if (auto* page = dynamic_cast<QK_GS_Page*>(m_gameScreen))
        if (QK_UIPage* component = page->getPageComponent())
            m_tapePlayer = component->getTapePlayer(String8("READY"));
    m_tapeLaunched = 0;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_WaitPressStart::process(f32)
{
    if (isSaveMessagePending())
        return EGSState_ReturnRunning;
    if (m_deferPopups)
    {
        // Cleared before the call so that the popups run once, not on each later frame.
        m_deferPopups = 0;
        runStartupPopups(false);
    }
    // Without a tape the state ends at once and does not wait for "next" to be ready.
    if (!m_tapePlayer)
        return EGSState_ReturnSuccess;
    if (!m_tapeLaunched)
    {
        if (m_gameScreen && m_gameScreen->connectionExists("next") && m_gameScreen->isConnectionReady("next", 0))
        {
            m_tapePlayer->play();
            m_tapeLaunched = 1;
            QAN_LOG_INFO("title: the start page's READY plays");
        }
        // Also returned on the frame that starts the tape, so isPlaying is first asked on a later
        // call.
        return EGSState_ReturnRunning;
    }
    return m_tapePlayer->isPlaying() ? EGSState_ReturnRunning : EGSState_ReturnSuccess;
}

} // namespace QAN
