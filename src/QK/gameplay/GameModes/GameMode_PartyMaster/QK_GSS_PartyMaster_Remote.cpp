/*
 * Runs the party master's remote screen as a state driven by game module events. Preview events
 * fill the panel slots with a title, a song-switch flag and a video brick. The event opening a
 * choice window then either shows the panels with timer and inputs, or falls back to the get-ready
 * page when too few previews came in. A pick is broadcast as a SetChoice event, and a window
 * closing without one broadcasts -1 instead. The pick outlives its window until the end-of-block
 * event clears it, so the send animation can still find it.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_PartyMaster_Remote.h"

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Gameplay_Base_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_Remote.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/Log.h"
#include "engine/display/View.h"
#include "engine/musicband/BrickProvider.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/LegacyBrick.h"

namespace QAN
{

using EAnim = QK_UIWidgetGroupMenu_PartyMasterRemote::EAnimationState;

// Run by both init() and terminate(). The get-ready flag starts at 1, so the page counts as
// already displayed: a first getReady(true) plays nothing and a first getReady(false) plays the
// closing animation. m_pointerShown is left alone because it mirrors the cursor state last
// requested from the modules manager, which a reset does not change.
void QK_GSS_PartyMaster_Remote::reset()
{
    m_page = nullptr;
    m_getReadyDisplay = 1;
    m_isNextPrepared = 0;
    m_isInChoice = 0;
    m_isRunning = 1;
    m_playerChoice = -1;
    m_isLastChoice = 0;
    for (u32 i = 0; i < SLOTS; ++i)
    {
        m_titles[i] = String8();
        m_isSongSwitch[i] = 0;
    }
}

EGSState_ReturnValue QK_GSS_PartyMaster_Remote::init()
{
    // Has to come before the casts, since it clears m_page.
    reset();
    m_page = DynamicCast<QK_GS_Page>(m_gameScreen);
    m_gameScreenRemote = DynamicCast<QK_GS_PartyMaster_Remote>(m_gameScreen);
    if (m_gameScreenRemote)
        m_gameScreenRemote->timer_Init();
    // The master points at the panels on his own screen: his cursor is drawn
    // there, shown while a window takes picks.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->setCursorView(PLAYER_0, u32(View::MASKID_REMOTE));
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_PartyMaster_Remote::process(f32)
{
    // Keeps running until the end-of-map event clears m_isRunning; the next call then reports
    // success.
    return m_isRunning ? EGSState_ReturnRunning : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_PartyMaster_Remote::terminate()
{
    // Turns off the panels' inputs and the cursor before the cursor goes back to the main view.
    activateAllInputs(false);
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->setCursorView(PLAYER_0, u32(View::MASKID_MAIN));
    reset();
    return EGSState_ReturnSuccess;
}

// Only InputChoice is taken as a pick. The SetChoice that inputChoiceCB() broadcasts does not
// match that cast, so receiving it here cannot start another pick.
void QK_GSS_PartyMaster_Remote::processEvent(Event* event)
{
    if (DynamicCast<QK_GameModuleEvent_PartyMaster_EndMap>(event))
    {
        m_isRunning = 0;
        getReady(false);
    }
    else if (DynamicCast<QK_GameModuleEvent_PartyMaster_lastChoice>(event))
    {
        // The page must be closed before the flag is set, because getReady() ignores each call
        // once m_isLastChoice is 1. From then on the page stays closed until a reset.
        getReady(false);
        m_isLastChoice = 1;
    }
    else if (auto* preview = DynamicCast<QK_GameModuleEvent_PartyMaster_PreparePreview>(event))
        preparePreviewCB(preview);
    else if (auto* input = DynamicCast<QK_GameModuleEvent_PartyMaster_InputChoice>(event))
        inputChoiceCB(input);
    else if (DynamicCast<QK_GameModuleEvent_PartyMaster_SendAnim>(event))
        sendAnimCB();
    else if (DynamicCast<QK_GameModuleEvent_PartyMaster_NoChoice>(event))
        getReady(true);
    else if (DynamicCast<QK_GameModuleEvent_PartyMaster_BeginBlock>(event))
        return;
    else if (auto* begin = DynamicCast<QK_GameModuleEvent_PartyMaster_BeginChoice>(event))
        beginChoiceCB(begin);
    else if (DynamicCast<QK_GameModuleEvent_PartyMaster_EndChoice>(event))
        endChoiceCB();
    else if (DynamicCast<QK_GameModuleEvent_PartyMaster_EndBlock>(event))
        m_playerChoice = -1;
}

void QK_GSS_PartyMaster_Remote::addVideoPreviewBlock(u32 slot, s32 absoluteBeat, s32 duration)
{
    QK_ScenesBatch* batch =
            m_gameScreen ? m_gameScreen->getSceneBatch<QK_ScenesBatch>(String8("PartyMaster_Remote")) : nullptr;
    // The slot is also the shift count for the track type below, so it is bounded here as well as
    // in preparePreviewCB().
    if (!batch || slot >= SLOTS)
        return;
    // Filled in by addAutoRemovedBlock() through its reference parameter; if it is still null
    // there is no score to add the brick to.
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor)
        return;
    const BrickDescriptor span = QK_GameplayMusicScore::span(absoluteBeat, 0, duration);
    // The remote view shows what the dance screen plays on that preview
    // channel.
    if (auto* consumer = conductor->addBrick<LegacyBrick>(MusicScoreType_Gameplay, blockId, span))
        consumer->selectProvider(batch->getSceneUID(), TrackType(u32(TrackType_VideoPreviewConsumer0) << slot));
}

void QK_GSS_PartyMaster_Remote::preparePreviewCB(const QK_GameModuleEvent_PartyMaster_PreparePreview* event)
{
    if (!event || event->m_previewSlot >= SLOTS)
        return;
    addVideoPreviewBlock(event->m_previewSlot, event->m_absoluteBeat, event->m_duration);
    // Title and flag are only stored here; beginChoiceCB() puts them on the widgets when the
    // window opens, so previews have to arrive before it.
    m_isSongSwitch[event->m_previewSlot] = event->m_isSongSwitch;
    m_titles[event->m_previewSlot] = event->m_danceStepName;
    ++m_isNextPrepared;
}

// Opens the panels only when at least SLOTS previews were counted since the last window. Otherwise
// m_isInChoice is not set, picks are refused and the get-ready page is shown.
void QK_GSS_PartyMaster_Remote::beginChoiceCB(const QK_GameModuleEvent_PartyMaster_BeginChoice* event)
{
    QAN_LOG_INFO("party master: choice window at beat %d, %u previews %s", event->m_absoluteBeat, m_isNextPrepared,
                 m_isNextPrepared >= SLOTS ? "on the panels" : "too few: get ready");
    if (m_isNextPrepared >= SLOTS)
    {
        if (m_gameScreenRemote)
            m_gameScreenRemote->timer_start();
        addSendAnimEventBlock(event->m_absoluteBeat, event->m_duration);
        for (u32 i = 0; i < SLOTS; ++i)
        {
            setSongSwitch(i, m_isSongSwitch[i]);
            setText(i, m_titles[i]);
        }
        playAllAnim(EAnim::ANIM_SHOW);
        m_isInChoice = 1;
        activateAllInputs(true);
        getReady(false);
    }
    else
    {
        getReady(true);
    }
    // Cleared on both paths, so each window needs its own previews. Without this, one preview left
    // from a short window plus SLOTS - 1 new ones would open the panels.
    m_isNextPrepared = 0;
}

// Schedules the send animation on the last beat of the window: a start of 32 and a duration of 8
// give beat 39. One widget reporting a send duration of zero or more is enough to schedule it; if
// none does, no brick is added.
void QK_GSS_PartyMaster_Remote::addSendAnimEventBlock(s32 start, s32 duration)
{
    bool timed = false;
    for (u32 i = 0; i < SLOTS && !timed; ++i)
        if (const QK_UIWidgetGroupMenu_PartyMasterRemote* widget = widgetAt(i))
            timed = widget->getSendAnimDuration() >= 0;
    if (!timed)
        return;
    if (QK_EventLauncherBrick* launcher = QK_GSS_Gameplay_Base_Harlequin::addEventLauncherBrick(start + duration - 1, 1, -1))
        launcher->addEvent<QK_GameModuleEvent_PartyMaster_SendAnim>(OnStart);
}

void QK_GSS_PartyMaster_Remote::inputChoiceCB(const QK_GameModuleEvent_PartyMaster_SetChoice* event)
{
    // A negative choice is not a pick here; the absence of one is reported by endChoiceCB() when
    // the window closes.
    if (!event || !m_isInChoice || event->m_choice < 0)
        return;
    if (event->m_choice >= s32(SLOTS))
    {
        QAN_LOG_WARNING("party master: pick %d is no panel; ignored", event->m_choice);
        return;
    }
    m_playerChoice = event->m_choice;
    // The inputs go off with the pick, but m_isInChoice stays set until endChoiceCB(), which
    // closes the window itself.
    activateAllInputs(false);
    if (m_gameScreenRemote)
        m_gameScreenRemote->timer_Show(false);
    QK_GameModuleEvent_PartyMaster_SetChoice choice(m_gameScreen ? m_gameScreen->getCurrentGMAttach().m_gameModule
                                                                 : nullptr,
                                                    m_gameScreen);
    choice.m_choice = m_playerChoice;
    QAN_LOG_INFO("party master: the master picks panel %d", m_playerChoice);
    QK_GameModulesManager::broadcastToModules(choice);
    // With a pick of 1, panel 1 plays the selected animation and the others hide.
    for (u32 i = 0; i < SLOTS; ++i)
        playAnim(i, s32(i) == m_playerChoice ? EAnim::ANIM_SELECTED : EAnim::ANIM_HIDE);
}

void QK_GSS_PartyMaster_Remote::sendAnimCB()
{
    // Without a pick the value is -1, which as a u32 would be a huge panel index.
    if (m_playerChoice != -1)
        playAnim(u32(m_playerChoice), EAnim::ANIM_SEND);
}

void QK_GSS_PartyMaster_Remote::endChoiceCB()
{
    // The -1 is broadcast even when the panels never opened, so listeners still get an answer for
    // that window; only the hiding depends on m_isInChoice. After a pick nothing is sent, as
    // inputChoiceCB() already did.
    if (m_playerChoice == -1)
    {
        if (m_isInChoice)
            playAllAnim(EAnim::ANIM_HIDE);
        QK_GameModuleEvent_PartyMaster_SetChoice none(m_gameScreen ? m_gameScreen->getCurrentGMAttach().m_gameModule
                                                                   : nullptr,
                                                      m_gameScreen);
        none.m_choice = -1;
        QAN_LOG_INFO("party master: the window closes without a pick");
        QK_GameModulesManager::broadcastToModules(none);
    }
    if (m_isInChoice && m_gameScreenRemote)
        m_gameScreenRemote->timer_Show(false);
    m_isInChoice = 0;
    activateAllInputs(false);
}

// Plays an animation only when the displayed state changes, so repeated calls with the same value
// do not restart it. The state is recorded even without a page.
void QK_GSS_PartyMaster_Remote::getReady(bool show)
{
    if (m_isLastChoice)
        return;
    QK_UIPage* page = m_page ? m_page->getPageComponent() : nullptr;
    if (show && !m_getReadyDisplay)
    {
        if (page)
            page->playPageAnim(String8("PM_GR_on"), QK_UIPage::Transition_Max, false);
    }
    else if (!show && m_getReadyDisplay)
    {
        if (page)
            page->playPageAnim(String8("PM_GR_off"), QK_UIPage::Transition_Max, false);
    }
    m_getReadyDisplay = show ? 1 : 0;
}

// Null without a remote screen; the helpers below test the result, so panel calls then do nothing.
QK_UIWidgetGroupMenu_PartyMasterRemote* QK_GSS_PartyMaster_Remote::widgetAt(u32 position) const
{
    return m_gameScreenRemote ? m_gameScreenRemote->getWidgetPartyMaster(position) : nullptr;
}

void QK_GSS_PartyMaster_Remote::playAnim(u32 position, EAnimationState state)
{
    if (QK_UIWidgetGroupMenu_PartyMasterRemote* widget = widgetAt(position))
        widget->playAnim(state);
}

void QK_GSS_PartyMaster_Remote::playAllAnim(EAnimationState state)
{
    for (u32 i = 0; i < SLOTS; ++i)
        playAnim(i, state);
}

void QK_GSS_PartyMaster_Remote::activateInput(u32 position, bool on)
{
    if (QK_UIWidgetGroupMenu_PartyMasterRemote* widget = widgetAt(position))
        widget->setInputActive(on ? 1 : 0);
}

void QK_GSS_PartyMaster_Remote::activateAllInputs(bool on)
{
    for (u32 i = 0; i < SLOTS; ++i)
        activateInput(i, on);
    // The panels are updated on each call, but the cursor request goes out only on a change.
    // Closing a window after a pick, for instance, finds the pointer already hidden and stops
    // here.
    if (m_pointerShown == (on ? 1 : 0))
        return;
    m_pointerShown = on ? 1 : 0;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->enableCursor(PLAYER_0, m_pointerShown);
}

void QK_GSS_PartyMaster_Remote::setText(u32 position, const String8& text)
{
    if (QK_UIWidgetGroupMenu_PartyMasterRemote* widget = widgetAt(position))
        widget->setText(text);
}

void QK_GSS_PartyMaster_Remote::setSongSwitch(u32 position, int isSongSwitch)
{
    if (QK_UIWidgetGroupMenu_PartyMasterRemote* widget = widgetAt(position))
        widget->setSongSwitch(isSongSwitch);
}

} // namespace QAN
