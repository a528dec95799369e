/*
 * Decides on entry whether the player sees the party recap, the community star gauge (with a newly
 * unlocked song or without) or nothing, plays it, and goes on through the connection named by the
 * module. gss_beforeEnter finds the widgets and collects the numbers, enter makes the choice, and
 * processFrame then advances timers and animations. All of them steer the exit through
 * m_needToUpdateConnection: the Go values still have to activate the connection, Wait means it is
 * active while the gauge plays on, and Exit ends the main loop. exitInformations undoes whatever
 * enter put up.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Informations.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyRecap.h"
#include "core/Log.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Informations, mId_GameplayMisc)

namespace
{

// The reference is resolved on each call, so an actor that is gone gives null; callers must test
// the result each time instead of keeping the pointer across frames.
template <class T> T* informationsComponent(const ActorRef& ref)
{
    Actor* actor = ref.getActor();
    return actor ? actor->GetComponent<T>() : nullptr;
}

Vec2d informationsFarAway() { return Vec2d(QK_UIWidgetGroup::QK_UI_farAway.m_x, QK_UIWidgetGroup::QK_UI_farAway.m_y); }

void informationsBroadcast(Event& event) { QK_GameModulesManager::broadcastToModules(event); }

} // namespace

QK_GS_GVX_Informations::QK_GS_GVX_Informations() : QK_GS_GVX_SingleGSS("GVX_InformationsScreen") {}

QK_GS_GVX_Informations::EnterFacts QK_GS_GVX_Informations::makeFacts(f32 toNext, f32 stars, f32 lastStars,
                                                                      u64 unlockedSongId, u64 lastUnlockedSongId)
{
    EnterFacts f;
    f.m_toNext = toNext;
    f.m_stars = stars;
    f.m_lastStars = lastStars;
    f.m_unlockedSongId = unlockedSongId;
    // An unlock is new when its id differs from the last one the module knew; 0 and the all-ones
    // id count as no song.
    f.m_newUnlock = unlockedSongId != lastUnlockedSongId && unlockedSongId != 0 && unlockedSongId != ~u64(0);
    // A gain is big above 5% of the stars to the next level. With 200 to go and 50 last time, 61
    // stars give 11 / 200 = 0.055 and count, while 58 give 0.04 and do not. The zero test comes
    // first to keep the division valid.
    f.m_bigGain = toNext != 0.0f && stars > lastStars && (stars - lastStars) / toNext > 0.05f;
    return f;
}

void QK_GS_GVX_Informations::createFlowConnections(QK_GM_FlowNode* node)
{
    // Adds the ways out to those of the base class; processFrame later picks one by the name the
    // module holds.
    QK_GS_GVX_SingleGSS::createFlowConnections(node);
    if (node)
        for (const char* name : {"home", "friends", "worldmap"})
            node->addConnection(StringID(name));
}

QK_UIWidgetGroupMenu* QK_GS_GVX_Informations::jauge() const
{
    return informationsComponent<QK_UIWidgetGroupMenu>(m_jaugeCommunautaire);
}

QK_UIWidgetGroupMenu_CoverSongVoteGVX* QK_GS_GVX_Informations::message() const
{
    return informationsComponent<QK_UIWidgetGroupMenu_CoverSongVoteGVX>(m_messageUnlock);
}

QK_UIWidgetGroupMenu_PartyRecap* QK_GS_GVX_Informations::partyRecap() const
{
    return informationsComponent<QK_UIWidgetGroupMenu_PartyRecap>(m_partyRecapWidget);
}

UITextBox* QK_GS_GVX_Informations::pressAtoContinue() const
{
    return informationsComponent<UITextBox>(m_pressAtoContinue);
}

String8 QK_GS_GVX_Informations::messageLabel(const char* label) const
{
    // Without a cover widget, or with one that cannot expand, "LOCK_SONG" becomes
    // "LOCK_SONG_ONLYCOVER". Labels must be played and queried through this method alike, or the
    // wait for an animation would ask about the wrong one.
    const QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = message();
    return cover && cover->canBeExpand() ? String8(label) : String8(label) + String8("_ONLYCOVER");
}

f32 QK_GS_GVX_Informations::jaugeRatio() const
{
    // 30 stars of 120 give 0.25; a target of 0 gives 0 instead of a division by zero.
    return m_currentStarsNbToUnlock > 0.0f ? m_currentStarsNb / m_currentStarsNbToUnlock : 0.0f;
}

void QK_GS_GVX_Informations::setJaugeRatio() const
{
    if (QK_UIWidgetGroupMenu* widget = jauge())
        if (TapeCase_Component* tapes = widget->getTapeCase())
            tapes->setCustomProgressionRatioByFilename(jaugeRatio(), "anim_jauge.tape");
}

void QK_GS_GVX_Informations::showSkipPrompt() const
{
    if (UITextBox* text = pressAtoContinue())
        text->setLoc(LocalisationId(LOCID_GVX_PRESSATOSKIP));
}

void QK_GS_GVX_Informations::findWidgets()
{
    const Actor* page = getRelatedPage();
    if (!page)
        return;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = ActorRef(ref).getActor();
        if (!child)
            continue;
        const ActorRef childRef(child->getRef());
        // A child is classed by the first test it passes, so the recap and the avatar popup are
        // tried before the general menu component, which could otherwise claim them.
        if (QK_UIWidgetGroupMenu_PartyRecap* recap = child->GetComponent<QK_UIWidgetGroupMenu_PartyRecap>())
        {
            m_partyRecapWidget = childRef;
            recap->playUITapeLabel(String8("INIT"), false);
        }
        else if (child->GetComponent<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked>())
            m_wdg_avatarUnlocked = childRef;
        else if (QK_UIWidgetGroupMenu* menu = child->GetComponent<QK_UIWidgetGroupMenu>())
        {
            // Plain menus cannot be told apart by component, so they are matched by their name on
            // the page.
            if (findPageChild(page, "JaugeCommunautaire") == child)
            {
                m_jaugeCommunautaire = childRef;
                menu->playUITapeLabel(String8("INIT"), false);
            }
            else if (findPageChild(page, "messageUnlock") == child)
            {
                m_messageUnlock = childRef;
                // Kept from the first visit only, with (0, 0) meaning not saved yet. On later
                // visits the widget may still be parked far away, and saving that spot would lose
                // its real place.
                if (m_messageUnlockSavedPos.m_x == 0.0f && m_messageUnlockSavedPos.m_y == 0.0f)
                    m_messageUnlockSavedPos = menu->getAbsolutePosition();
            }
        }
        else if (UITextBox* text = child->GetComponent<UITextBox>())
            if (findPageChild(page, "gvx_textbox_pressatocontinue") == child)
            {
                m_pressAtoContinue = childRef;
                // Left blank until showSkipPrompt writes the text, so the prompt appears only when
                // there is something to skip.
                text->setText(String8(), 1);
            }
    }
}

EGSState_ReturnValue QK_GS_GVX_Informations::gss_beforeEnter(f32)
{
    m_wasPacked = 0;
    // Emptied before the search, so a widget not found this time reads as missing instead of
    // pointing to the last visit's actor.
    m_jaugeCommunautaire = m_messageUnlock = m_partyRecapWidget = m_wdg_avatarUnlocked = m_pressAtoContinue = ActorRef();
    findWidgets();
    QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const f32 toNext = playlist ? f32(playlist->getNbStarsToNextLevel()) : 0.0f;
    // With unlock data the new star count is used, otherwise the current one; no playlist means 0.
    const f32 stars = !playlist ? 0.0f
                      : playlist->hasUnlockData() ? f32(playlist->getNbStarsNew())
                                                  : f32(playlist->getNbStarsCurrent());
    const EnterFacts facts =
        makeFacts(toNext, stars, module ? f32(module->m_lastNbCurrentStars) : 0.0f,
                  playlist ? playlist->getUnlockedSongId() : 0, module ? module->m_lastSongIdUnlocked : 0);
    // The time must come from the same clock as in gss_process, because the recap's age is the
    // difference of the two.
    enter(facts, module, QK_Playlist::getLocalTime());
    return EGSState_ReturnSuccess;
}

void QK_GS_GVX_Informations::enter(const EnterFacts& facts, QK_GameModule_Gameplay_GVX* module, f64 now)
{
    m_currentJaugeCommunautaireState = JaugeCommunautaireState_None;
    m_messageUnlockState = MessageUnlockStates_None;
    m_messageUnlockTime = 0.0f;
    // -1 marks the gauge's text as not written yet; displayJaugeCommunautaire writes it once and
    // replaces the mark.
    m_displayedStarsNb = -1.0f;
    m_popupDisplayTimer = 0.0;
    m_wasPacked = 0;
    // A standing request is not enough: the player must already know the mode, and there must be a
    // new unlock or a big gain. A request that fails here is used up, so the gauge waits for
    // another one.
    m_needToDisplayJauge =
        m_needToDisplayJauge && module && module->m_playerKnowsGVX && (facts.m_newUnlock || facts.m_bigGain);

    QK_UIWidgetGroupMenu_PartyRecap* recap = partyRecap();
    // A ready recap gives way only to a gauge with a new unlock. After a mere big gain the recap
    // wins, and the gauge is dropped just below, so the two are not shown together.
    m_needToDisplayRecapPopup =
        recap && recap->IsReadyToDisplay() && !(m_needToDisplayJauge && facts.m_newUnlock) ? 1 : 0;
    if (m_needToDisplayRecapPopup)
        m_needToDisplayJauge = 0;
    bool hideMessage = true;

    if (m_needToDisplayJauge)
    {
        // The gauge starts at the count the module last knew and fills up from there, so the
        // player sees the gain.
        m_currentStarsNbToUnlock = facts.m_toNext;
        m_currentStarsNb = module ? f32(module->m_lastNbCurrentStars) : 0.0f;
        if (facts.m_newUnlock)
        {
            // Aiming at the full gauge is what leads the animation into its Win state and on to
            // the song message.
            m_currentStarsNbToReach = m_currentStarsNbToUnlock;
            const QK_SongDatabase* songs = QK_SongDatabase::getptr();
            QK_SongDatabaseEntry* song =
                songs ? songs->getSongEntry(facts.m_unlockedSongId, SongGameMode_Max, SongVersion_Any) : nullptr;
            if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = song ? message() : nullptr)
            {
                hideMessage = false;
                // The message may have been parked far away by an earlier visit, so it is put back
                // in its saved place first.
                cover->setAbsolutePosition(m_messageUnlockSavedPos, false);
                cover->setLocked(1);
                cover->setAssociatedAlbum(song, 0);
                cover->requestExpandData();
                cover->playUITapeLabel(messageLabel("LOCK_SONG"), false);
            }
        }
        else
            m_currentStarsNbToReach = std::min(facts.m_stars, m_currentStarsNbToUnlock - 1.0f);
        // Without an unlock the target stops one star short of full, so Win is not reached: 130
        // stars against 120 aim at 119. The start is capped too, because the gauge leaves its
        // first state only when the start is not above the target; a last count of 125 would
        // otherwise hold it there.
        m_currentStarsNb = std::min(m_currentStarsNb, m_currentStarsNbToReach);
        if (QK_UIWidgetGroupMenu* widget = jauge())
        {
            widget->playUITapeLabel(String8("ENTER"), false);
            widget->playUITapeLabel(String8("ANIM_JAUGE"), false);
            // Clears the text of an earlier visit until the new one is written.
            widget->clearLabel(String8("text_unlockSong"));
        }
        setJaugeRatio();
    }
    // With no song to present, the message is locked, disabled and moved out of view.
    if (hideMessage)
        if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = message())
        {
            cover->setLocked(1);
            cover->setEnable(false);
            cover->setAbsolutePosition(informationsFarAway(), false);
        }

    if (m_needToDisplayRecapPopup)
    {
        // The popup gets the same duration that processFrame measures. Until that time is over,
        // None keeps the screen up unless the player closes or skips the recap.
        recap->DisplayPopup(f32(RECAP_POPUP_DURATION));
        m_needToUpdateConnection = eNeedToUpdateConnection_None;
        QK_GameModuleEvent_GVX_EnableWorldMapScroll scroll(1);
        informationsBroadcast(scroll);
        QK_GameModuleEvent_GVX_Background background(backgroundState_EnterPartyRecap);
        informationsBroadcast(background);
        showSkipPrompt();
        m_popupDisplayTimer = now;
        QAN_LOG_INFO("GVX: informations show the party recap");
    }
    else if (m_needToDisplayJauge)
    {
        // A new song holds the exit back until its message has finished. A plain gain activates
        // the way home at once and lets the gauge play on meanwhile.
        m_needToUpdateConnection = facts.m_newUnlock ? eNeedToUpdateConnection_None : eNeedToUpdateConnection_GoAndWait;
        if (facts.m_newUnlock)
            showSkipPrompt();
        QAN_LOG_INFO("GVX: informations show the gauge%s", facts.m_newUnlock ? " and the unlocked song" : "");
    }
    else
        m_needToUpdateConnection = eNeedToUpdateConnection_GoAndExit;

    // The very first visit shows no gauge but marks the player as told.
    if (module && (m_needToDisplayJauge || m_needToDisplayRecapPopup || !module->m_playerKnowsGVX))
    {
        module->SetPlayerKnowsGVX();
        module->setDataToSave();
    }
}

EGSState_ReturnValue QK_GS_GVX_Informations::gss_processInit()
{
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    m_connectionName = module ? module->m_backToHomeTarget : String8();
    // Tells gss_cancel that there is now something to clean up.
    m_inMainLoop = 1;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Informations::gss_process(f32 dt)
{
    return processFrame(dt, QK_Playlist::getLocalTime()) ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

bool QK_GS_GVX_Informations::processFrame(f32 dt, f64 now)
{
    // Only while nothing else has chosen an exit, so a close event or a skip that came first is
    // not overruled by the timer.
    if (m_needToUpdateConnection == eNeedToUpdateConnection_None && m_needToDisplayRecapPopup &&
        now - m_popupDisplayTimer > RECAP_POPUP_DURATION)
    {
        QK_UIWidgetGroupMenu_PartyRecap* recap = partyRecap();
        if (recap && recap->IsDisplayed())
            recap->HidePopup();
        m_needToUpdateConnection = eNeedToUpdateConnection_GoAndExit;
    }
    // A connection that is not ready leaves the state as it is, and the next frame tries again; an
    // empty name activates nothing.
    if ((m_needToUpdateConnection == eNeedToUpdateConnection_GoAndExit ||
         m_needToUpdateConnection == eNeedToUpdateConnection_GoAndWait) &&
        !m_connectionName.isEmpty() && isConnectionReady(m_connectionName.cStr(), 0))
    {
        activateConnection(m_connectionName.cStr(), 1, nullptr);
        m_needToUpdateConnection = m_needToUpdateConnection == eNeedToUpdateConnection_GoAndExit
                                       ? eNeedToUpdateConnection_Exit
                                       : eNeedToUpdateConnection_Wait;
    }
    // Tested after the activation, so GoAndExit can activate the connection and end the loop in
    // the same call. The reset to None makes this report true once.
    if (m_needToUpdateConnection == eNeedToUpdateConnection_Exit)
    {
        m_needToUpdateConnection = eNeedToUpdateConnection_None;
        return true;
    }
    if (m_needToDisplayJauge)
    {
        // The gauge goes first, so a message it starts in Win is picked up in the same frame. An
        // exit chosen by either is acted on by the next processFrame.
        displayJaugeCommunautaire(dt);
        displayUnlockMessage(dt);
    }
    return false;
}

void QK_GS_GVX_Informations::endByJauge()
{
    // From Wait the connection is already active, so only the end remains. From any other state,
    // such as GoAndWait with a connection that was not ready, it still has to be activated.
    m_needToUpdateConnection = m_needToUpdateConnection == eNeedToUpdateConnection_Wait
                                   ? eNeedToUpdateConnection_Exit
                                   : eNeedToUpdateConnection_GoAndExit;
}

void QK_GS_GVX_Informations::displayJaugeCommunautaire(f32 dt)
{
    QK_UIWidgetGroupMenu* widget = jauge();
    // Without the widget there is no animation to wait for, so the screen moves on at once.
    if (!widget)
    {
        endByJauge();
        return;
    }
    // Skipped for a new unlock, where target and full gauge are equal. Otherwise the text gives
    // the stars still missing: 120 needed and 100 reached show 20, cut to a whole number and not
    // below 0.
    if (m_currentStarsNbToUnlock != m_currentStarsNbToReach && m_displayedStarsNb < 0.0f)
    {
        m_displayedStarsNb = m_currentStarsNbToReach;
        if (m_currentStarsNbToUnlock == 0.0f)
            widget->updateLocalisedLabel(String8("text_unlockSong"), LocalisationId(LOCID_GVX_NONEXTUNLOCK));
        else
            widget->updateLocalisedLabel(String8("text_unlockSong"), LocalisationId(LOCID_GVX_STARSTONEWSONG),
                                         String8("GVX_NUMBERSTARS_NEWSONG"),
                                         std::max(0, int(std::trunc(m_currentStarsNbToUnlock - m_displayedStarsNb))));
    }
    // None waits for the entrance, Update fills the gauge, and then the path splits: Unpacking
    // ends the screen, while Win hands over to the song message.
    switch (m_currentJaugeCommunautaireState)
    {
    case JaugeCommunautaireState_None:
        if (!widget->isPlayingUITapeLabel(String8("ENTER")) && m_currentStarsNb <= m_currentStarsNbToReach)
        {
            m_currentJaugeCommunautaireState = JaugeCommunautaireState_Update;
            m_wasPacked = 1;
            widget->playUITapeLabel(String8("PACKING"), false);
            widget->playUITapeLabel(String8("SOUND_PACKING"), false);
        }
        break;
    case JaugeCommunautaireState_Update:
        // Fills 40% of the gauge per second, so empty to full takes 2.5 seconds whatever the star
        // count: at 120 stars a step of 0.1 s adds 4.8. The cap makes the value land exactly on
        // the target, which the tests below rely on.
        m_currentStarsNb =
            std::min(m_currentStarsNb + 2.0f * dt * m_currentStarsNbToUnlock / 5.0f, m_currentStarsNbToReach);
        setJaugeRatio();
        // Full is tested before target, because with a new unlock both are true and only Win
        // starts the message.
        if (m_currentStarsNb >= m_currentStarsNbToUnlock)
            m_currentJaugeCommunautaireState = JaugeCommunautaireState_Win;
        else if (m_currentStarsNb >= m_currentStarsNbToReach)
        {
            m_currentJaugeCommunautaireState = JaugeCommunautaireState_Unpacking;
            if (m_wasPacked)
            {
                m_wasPacked = 0;
                widget->playUITapeLabel(String8("UNPACKING"), false);
                widget->stopUITapeLabel(String8("SOUND_PACKING"));
            }
        }
        break;
    case JaugeCommunautaireState_Unpacking:
        if (!widget->isPlayingUITapeLabel(String8("UNPACKING")))
            endByJauge();
        break;
    case JaugeCommunautaireState_Win:
        // Starts the win animation and wakes displayUnlockMessage. Win_Playing has no case of its
        // own, so from here the end is up to the message.
        if (!widget->isPlayingUITapeLabel(String8("WIN")))
        {
            widget->playUITapeLabel(String8("WIN"), false);
            m_currentJaugeCommunautaireState = JaugeCommunautaireState_Win_Playing;
            m_messageUnlockState = MessageUnlockStates_Lock;
        }
        break;
    default:
        break;
    }
}

void QK_GS_GVX_Informations::displayUnlockMessage(f32 dt)
{
    QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = message();
    auto finish = [this]() {
        m_messageUnlockState = MessageUnlockStates_None;
        m_needToUpdateConnection = eNeedToUpdateConnection_GoAndExit;
    };
    // None covers both a gauge without a song and a message not started yet; neither may touch the
    // exit.
    if (m_messageUnlockState == MessageUnlockStates_None)
        return;
    // Without the widget the message counts as shown, or the screen would wait for an animation
    // that cannot play.
    if (!cover)
    {
        finish();
        return;
    }
    // Lock lets its animation end, Unlock lasts a single step and sets the timer, Update counts it
    // down by dt, and Hide waits for the exit animation before finish releases the screen.
    switch (m_messageUnlockState)
    {
    case MessageUnlockStates_Lock:
        if (!cover->isPlayingUITapeLabel(messageLabel("LOCK_SONG")))
            m_messageUnlockState = MessageUnlockStates_Unlock;
        break;
    case MessageUnlockStates_Unlock:
        cover->playUITapeLabel(messageLabel("UNLOCK_SONG"), false);
        m_messageUnlockTime = MESSAGE_UNLOCK_DURATION;
        m_messageUnlockState = MessageUnlockStates_Update;
        break;
    case MessageUnlockStates_Update:
        m_messageUnlockTime -= dt;
        if (m_messageUnlockTime <= 0.0f)
        {
            cover->playUITapeLabel(messageLabel("EXIT_SONGPREZ"), false);
            m_messageUnlockState = MessageUnlockStates_Hide;
        }
        break;
    case MessageUnlockStates_Hide:
        if (!cover->isPlayingUITapeLabel(messageLabel("EXIT_SONGPREZ")))
            finish();
        break;
    default:
        break;
    }
}

void QK_GS_GVX_Informations::processEvent(Event* event)
{
    QK_GS_GVX_SingleGSS::processEvent(event);
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui)
        return;
    // The close event counts only while the recap is the thing on show, so it cannot cut a gauge
    // short.
    if (ui->m_Tag == QK_GameModule_Gameplay_GVX::s_ClosePartyRecapId && m_needToDisplayRecapPopup)
        m_needToUpdateConnection = eNeedToUpdateConnection_GoAndExit;
    else if (ui->m_Tag == QK_GameModule_Gameplay_GVX::s_NeedToDisplayJaugeId)
        m_needToDisplayJauge = 1;
}

void QK_GS_GVX_Informations::receiveInput(const QK_PlayerId& player, PadType, f32, const StringID& action)
{
    // Only player 0's drop skips, and only while the screen accepts input.
    if (!canReceiveInput() || player != PLAYER_0 || action.getId() != DROP_ACTION_ID)
        return;
    // Once the way home is on, the gauge (or the unlocked song) ends the screen.
    if (m_needToUpdateConnection != eNeedToUpdateConnection_Wait)
        m_needToUpdateConnection = eNeedToUpdateConnection_GoAndExit;
}

void QK_GS_GVX_Informations::ShowAvatarUnlockedPopup(u64 avatarId)
{
    if (auto* popup = informationsComponent<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked>(m_wdg_avatarUnlocked))
        popup->DisplayPopup(avatarId, AVATAR_POPUP_DURATION);
}

EGSState_ReturnValue QK_GS_GVX_Informations::gss_processTerminate()
{
    // Cleared first, so a cancel that follows finds the loop over and does not clean up again.
    m_inMainLoop = 0;
    exitInformations();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Informations::gss_cancel()
{
    return m_inMainLoop ? gss_processTerminate() : EGSState_ReturnSuccess;
}

void QK_GS_GVX_Informations::exitInformations()
{
    if (m_needToDisplayJauge)
    {
        if (QK_UIWidgetGroupMenu* widget = jauge())
        {
            // A skip can come while the gauge is still filling, before Update has stopped this
            // sound itself.
            widget->stopUITapeLabel(String8("SOUND_PACKING"));
            const bool win = m_currentJaugeCommunautaireState == JaugeCommunautaireState_Win ||
                             m_currentJaugeCommunautaireState == JaugeCommunautaireState_Win_Playing;
            widget->playUITapeLabel(String8(win ? "EXIT_WINMODE" : "EXIT_STANDARD"), false);
            widget->playUITapeLabel(String8("HIDE"), false);
        }
        if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = message())
        {
            // Relies on the order of the states: those before Hide have not started the message's
            // exit animation, so it is played here; from Hide on the widget is only moved out of
            // view.
            if (m_messageUnlockState < MessageUnlockStates_Hide)
            {
                cover->playUITapeLabel(messageLabel("EXIT_SONGPREZ"), false);
                cover->setLocked(1);
                cover->setEnable(false);
            }
            else
                cover->setAbsolutePosition(informationsFarAway(), false);
        }
        // Uses the request up, so the next visit shows the gauge only if asked again.
        m_needToDisplayJauge = 0;
    }
    // Takes back what enter set up for the recap: the popup, the map scrolling and the background.
    if (m_needToDisplayRecapPopup)
    {
        m_needToDisplayRecapPopup = 0;
        if (QK_UIWidgetGroupMenu_PartyRecap* recap = partyRecap())
            recap->HidePopup();
        if (auto* popup = informationsComponent<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked>(m_wdg_avatarUnlocked))
            popup->HidePopup();
        QK_GameModuleEvent_GVX_EnableWorldMapScroll scroll(0);
        informationsBroadcast(scroll);
        QK_GameModuleEvent_GVX_Background background(backgroundState_ExitInterlude);
        informationsBroadcast(background);
    }
    // Runs on each exit, whatever was shown, even when enter chose to show nothing.
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
    {
        module->requestSave();
        module->clearPartyStats();
    }
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->showMojoWidget(0, 0);
}

} // namespace QAN
