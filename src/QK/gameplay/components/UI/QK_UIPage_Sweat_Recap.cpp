/*
 * Drives one visit to the workout's results page through flags that events and tape stops raise
 * and Update consumes. onEnterBegin resets them, binds the player and karaoke panels, fills the
 * texts and decides whether the page goes on by itself. Update then runs two separate sequences:
 * one waits for the timer animation and the next song before it broadcasts "next", the other waits
 * for the enter animation and the mojo event, counts the mojo up and grants the bonus. onExitBegin
 * stops the animations, grants a bonus still owed and drops the panel pointers, so each visit has
 * to bind them again.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Recap.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Sweat.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <cstdio>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Sweat_Recap, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Sweat_Recap_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Sweat_Recap)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Sweat_Recap_Template)

const char* const QK_UIPage_Sweat_Recap::s_panelNames[s_maxPanels] = {
        "ui_wdg_sweat_recap_player", "ui_wdg_sweat_recap_player@1", "ui_wdg_sweat_recap_player@2",
        "ui_wdg_sweat_recap_player@3"};

namespace
{

const char* sweatRecapLabel(QK_UIPage_Sweat_Recap::eRecapAnim anim)
{
    return anim == QK_UIPage_Sweat_Recap::RecapAnim_Timer ? "TIMER" : "DISABLE";
}

// The workout is on and counts a programme of songs.
bool sweatProgrammeRuns(const QK_SweatManager* sweat)
{
    return sweat && sweat->isActive() && !sweat->isFreeMode();
}

void setSweatRecapText(const vector<UITextBox*>& boxes, const String8& text)
{
    for (UITextBox* box : boxes)
        box->setText(text, 0);
}

} // namespace

QK_UIPage_Sweat_Recap::~QK_UIPage_Sweat_Recap() = default;

void QK_UIPage_Sweat_Recap::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage_Sweat_Base);
}

void QK_UIPage_Sweat_Recap::onEnterBegin()
{
    QK_UIPage::onEnterBegin();
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        tags->tagPlayerRecap.m_TSCORE->startTimer();
    // The flags are cleared before selectEnterAnim starts the enter tape, so a stop of that tape
    // is not wiped out, however early it comes.
    m_mojoReady = 0;
    m_mojoComputed = 0;
    m_enterAnimOver = 0;
    m_mojoBonusAdded = 0;
    m_mojoAnimStopped = 0;
    m_autoContinue = 0;
    m_nextIsReady = 0;
    selectEnterAnim();
    initWidgetKaraoke();
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    // The free mode count goes up before refreshInfo writes it, so this song is included: a count
    // of 2 becomes 3 and the page shows "3".
    if (sweat && sweat->isActive() && sweat->isFreeMode())
        sweat->setFreeSongPlayed(sweat->getFreeSongPlayed() + 1);
    refreshInfo();

    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    // All bits set stands for no song. The ID and the mode are kept for the whole visit because
    // addMojoBonus may run as late as onExitBegin.
    m_curSongID = song ? song->getUniqueSongID() : ~u64(0);
    m_songGameMode = game ? QK_GameManager::gameplayModuleToSongGameMode(game->getCurrentGameplayModule())
                          : SongGameMode_Max;
    // Outside free mode the playlist names the mode itself, which replaces the one derived from
    // the gameplay module; free mode keeps the derived one, but for the case below.
    if (sweat && sweat->isFreeMode())
    {
        // A classic play of a song described only as a workout counts as one.
        if (song && m_songGameMode == SongGameMode_Classic && !song->getGameModeDesc(SongGameMode_Classic) &&
            song->getGameModeDesc(SongGameMode_Sweat))
            m_songGameMode = SongGameMode_Sweat;
    }
    else if (sweat)
        m_songGameMode = sweat->getPlaylistCurrentGameMode();

    // The buttons and the automatic advance exclude each other. With a next song m_autoContinue is
    // 1 and the buttons are disabled; without a sweat manager, after the last song or in free mode
    // it is 0 and the player has to press.
    const bool finished = !sweat || sweat->isNextSongPlaylistFinished() || sweat->isFreeMode();
    m_autoContinue = !finished;
    activateStartButton(finished);
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->enterScoreRecap(0, QK_UIMenuMusicManager::RecapMode(musicModeFor(sweat)));
    QAN_LOG_VERBOSE("workout recap page: %d dancers, %s", m_currentRecap,
                    m_autoContinue ? "goes on by itself" : "waits for the player");
}

void QK_UIPage_Sweat_Recap::selectEnterAnim()
{
    for (QK_PlayerRecapComponent*& panel : m_recapPlayer)
        panel = nullptr;
    m_currentRecap = 0;
    u32 dancers = 0;
    if (const QK_GameManager* game = QK_GameManager::getptr())
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            const QK_Player& player = game->getPlayerByIndex(i);
            if (player.m_state != QK_Player::PLAYER_INGAME)
                continue;
            ++dancers;
            // Panels fill without gaps: with only players 0 and 2 in game, panel 0 gets the first
            // and panel 1 the second. initRecapPlayer takes its slot from m_currentRecap, so the
            // increment has to come after the call.
            initRecapPlayer(player.m_playerId);
            ++m_currentRecap;
        }
    m_enterAnim = QK_UIPage_Recap::enterAnimFor(dancers);
    playPageAnim(m_enterAnim, Transition_Enter, false);
}

void QK_UIPage_Sweat_Recap::initRecapPlayer(QK_PlayerId id)
{
    // A fifth dancer gets no panel, though selectEnterAnim still counts them for the enter
    // animation.
    if (m_currentRecap < 0 || u32(m_currentRecap) >= s_maxPanels)
        return;
    vector<Actor*> children;
    getBoundChildren(children);
    for (Actor* child : children)
        if (child->getUserFriendly() == String8(s_panelNames[m_currentRecap]))
            if (QK_PlayerRecapComponent* panel = child->GetComponent<QK_PlayerRecapComponent>())
            {
                m_recapPlayer[m_currentRecap] = panel;
                panel->setPlayerID(id);
            }
}

void QK_UIPage_Sweat_Recap::initWidgetKaraoke()
{
    vector<Actor*> children;
    getBoundChildren(children);
    for (Actor* child : children)
        if (child->getUserFriendly() == String8(QK_UIPage_Recap::s_karaokeName))
            if (QK_RecapComponent_OSC* karaoke = child->GetComponent<QK_RecapComponent_OSC>())
                m_widgetKaraoke = karaoke;
}

// Without a sweat manager the energy reads "0.00", the progress and the next song are empty and
// the time is that of 0 seconds.
void QK_UIPage_Sweat_Recap::refreshInfo()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    const bool freeMode = sweat && sweat->isFreeMode();
    vector<UITextBox*> boxes;
    char text[64];

    getNamedTextBoxes("displayEnergy", boxes);
    std::snprintf(text, sizeof(text), "%.2f", f64(sweat ? sweat->getEnergyTotal(PLAYER_0) : 0.0f));
    setSweatRecapText(boxes, String8(text));

    boxes.clear();
    getNamedTextBoxes("displayProg", boxes);
    // The buffer still holds the energy text, so it is emptied when there is no progress to show.
    // With index 1 of 5 songs the text is "2 / 5"; once no song follows it is "5 / 5" whatever the
    // index. The log line at the end prints the same buffer.
    if (!sweat)
        text[0] = 0;
    else if (freeMode)
        std::snprintf(text, sizeof(text), "%u", sweat->getFreeSongPlayed());
    else if (sweat->isNextSongPlaylistFinished())
        std::snprintf(text, sizeof(text), "%u / %u", sweat->getPlaylistSize(), sweat->getPlaylistSize());
    else
        std::snprintf(text, sizeof(text), "%u / %u", sweat->getPlaylistCurrentIndex() + 1, sweat->getPlaylistSize());
    setSweatRecapText(boxes, String8(text));

    boxes.clear();
    getNamedTextBoxes("displayNext", boxes);
    String8 next;
    const LocalisationManager* texts = LocalisationManager::getptr();
    if (sweat && !freeMode && !sweat->isNextSongPlaylistFinished())
    {
        // With current index 1 this is entry 2. An entry without a descriptor leaves the text
        // empty, which also wipes what the box showed before.
        const QK_SongDatabaseEntry* entry = sweat->getPlaylistEntry(sweat->getPlaylistCurrentIndex() + 1);
        const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
        if (song)
        {
            next = texts ? texts->getText(LocalisationId(7036), nullptr) : String8();
            next += ": ";
            next += song->m_title;
        }
    }
    else if (sweat && !freeMode && texts)
        next = texts->getText(LocalisationId(10013), nullptr);
    setSweatRecapText(boxes, next);

    boxes.clear();
    getNamedTextBoxes("displayTime", boxes);
    const String8 time = QK_UIWidgetGroupHUD_SweatTimer::timeText(sweat ? sweat->getSweatTime() : 0.0f);
    setSweatRecapText(boxes, time);
    QAN_LOG_INFO("workout recap page: %.2f kcal, \"%s\", \"%s\", %s", f64(sweat ? sweat->getEnergyTotal(PLAYER_0) : 0.0f),
                 text, next.cStr(), time.cStr());
}

// Switches each bound change-page button and the page's input lock together. m_blockInputs is
// written only inside the loop, so without such a button it keeps its former value.
void QK_UIPage_Sweat_Recap::activateStartButton(int enable)
{
    vector<Actor*> children;
    getBoundChildren(children);
    for (Actor* child : children)
        if (QK_UIWidgetGroupMenu_ChangePage* button = child->GetComponent<QK_UIWidgetGroupMenu_ChangePage>())
        {
            m_blockInputs = enable ? 0 : 1;
            button->changeState(enable ? ST_Enabled : ST_Disabled);
        }
}

void QK_UIPage_Sweat_Recap::playAnim(eRecapAnim anim)
{
    vector<Actor*> children;
    getBoundChildren(children);
    for (Actor* child : children)
        if (QK_UIWidgetGroupMenu_ChangePage* button = child->GetComponent<QK_UIWidgetGroupMenu_ChangePage>())
            button->playUITapeLabel(String8(sweatRecapLabel(anim)), false);
}

void QK_UIPage_Sweat_Recap::stopAnim(eRecapAnim anim)
{
    vector<Actor*> children;
    getBoundChildren(children);
    const String8 label(sweatRecapLabel(anim));
    for (Actor* child : children)
        if (QK_UIWidgetGroupMenu_ChangePage* button = child->GetComponent<QK_UIWidgetGroupMenu_ChangePage>())
            if (button->isPlayingUITapeLabel(label))
                button->stopUITapeLabel(label);
}

// The first change-page button answers for all of them, as playAnim starts the label on each.
// Without such a button the answer is false, and Update then does not wait for the timer.
bool QK_UIPage_Sweat_Recap::isPlayingAnim(eRecapAnim anim) const
{
    vector<Actor*> children;
    getBoundChildren(children);
    for (Actor* child : children)
        if (const auto* button = child->GetComponent<QK_UIWidgetGroupMenu_ChangePage>())
            return button->isPlayingUITapeLabel(String8(sweatRecapLabel(anim)));
    return false;
}

void QK_UIPage_Sweat_Recap::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    if (m_autoContinue && !isPlayingAnim(RecapAnim_Timer))
    {
        if (!isPlayingAnim(RecapAnim_Disable))
            playAnim(RecapAnim_Disable);
        // The flag is cleared after the broadcast because m_autoContinue stays set: otherwise
        // "next" would go out again every frame until the page leaves.
        if (m_nextIsReady)
        {
            QK_UIEventWidgetValidated next;
            next.setConnectionToActivate("next");
            QK_GameModulesManager::broadcastToModules(next);
            m_nextIsReady = 0;
            QAN_LOG_INFO("workout recap page: goes on by itself");
        }
    }
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // The mojo event and the end of the enter animation may come in either order; the count-up
    // starts once both have been seen. m_mojoReady is used up here, and m_mojoComputed marks from
    // then on that the count-up has started.
    if (m_mojoReady && m_enterAnimOver)
    {
        m_mojoReady = 0;
        m_mojoComputed = 1;
        displayMojo();
    }
    // Without a mojo counter there is no count-up to wait for.
    const bool mojoOver = !modules || !modules->getMojoWidget() || modules->isMojoOver();
    if (mojoOver && m_enterAnimOver && m_mojoComputed)
    {
        // The shaking stops in the first frame the count is over, while the bonus still waits for
        // the widget's gain animations; m_mojoAnimStopped keeps stopMojo from running again in the
        // frames between.
        if (!m_mojoAnimStopped)
        {
            m_mojoAnimStopped = 1;
            stopMojo();
        }
        if (!modules || (!modules->mojoWidgetAnimIsPlaying(QK_UIWidgetGroupMenu_Mojo::MojoAnim_GainOff) &&
                         !modules->mojoWidgetAnimIsPlaying(QK_UIWidgetGroupMenu_Mojo::MojoAnim_GainOn)))
        {
            // Clearing m_enterAnimOver closes this block and the one above, so the next frame does
            // not grant the bonus again, and m_mojoBonusAdded tells onExitBegin that it has been
            // granted.
            m_enterAnimOver = 0;
            m_mojoBonusAdded = 1;
            addMojoBonus();
        }
    }
}

void QK_UIPage_Sweat_Recap::onEvent(Event* event)
{
    QK_UIPage_Sweat_Base::onEvent(event);
    if (const auto* ready = DynamicCast<QK_GameModuleEvent_Sweat_NextIsReady>(event))
        m_nextIsReady = ready->m_isNextReady;
    else if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == QK_UIEventBase::s_RecapMojoReady)
        m_mojoReady = 1;
}

void QK_UIPage_Sweat_Recap::onStop(const void* player)
{
    if (!m_enterAnim.isEmpty() && player == static_cast<const void*>(getTapePlayer(m_enterAnim)))
        m_enterAnimOver = 1;
    QK_UIPage::onStop(player);
}

void QK_UIPage_Sweat_Recap::displayMojo()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        modules->showMojoWidget(1, 0);
        modules->increaseMojoValue();
    }
    for (QK_PlayerRecapComponent* panel : m_recapPlayer)
        if (panel)
            panel->startMojoShake();
    QK_UIPage_Recap::showKaraokeMojo(m_widgetKaraoke);
}

void QK_UIPage_Sweat_Recap::stopMojo()
{
    for (QK_PlayerRecapComponent* panel : m_recapPlayer)
        if (panel)
            panel->stopMojoShake();
    if (m_widgetKaraoke)
        m_widgetKaraoke->playAnim(QK_RecapComponent_OSC::MojoOSC_BonusStop);
}

void QK_UIPage_Sweat_Recap::addMojoBonus()
{
    QK_UIPage_Recap::grantHighlightBonus(m_curSongID, m_songGameMode);
}

// The timer label starts here, after the enter transition, and only when entry found a next song;
// Update polls it to learn when it has ended.
void QK_UIPage_Sweat_Recap::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
    if (sweatProgrammeRuns(QK_SweatManager::getptr()) && m_autoContinue)
        playAnim(RecapAnim_Timer);
}

void QK_UIPage_Sweat_Recap::onExitBegin()
{
    QK_UIPage::onExitBegin();
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        tags->tagPlayerRecap.m_TSCORE->stopTimer();
    stopAnim(RecapAnim_Disable);
    stopAnim(RecapAnim_Timer);
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->computeHudPosition();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->showMojoWidget(0, 0);
    // This has to come before the pointers are cleared below, as it works through m_recapPlayer
    // and m_widgetKaraoke.
    stopMojo();
    if (m_widgetKaraoke && m_widgetKaraoke->isDisplayed())
        m_widgetKaraoke->playAnim(QK_RecapComponent_OSC::MojoOSC_Hide);
    m_mojoAnimStopped = 0;
    // The bonus step runs once a visit, even when the count-up never ended.
    if (!m_mojoBonusAdded)
        addMojoBonus();
    m_mojoBonusAdded = 0;
    m_mojoComputed = 0;
    m_widgetKaraoke = nullptr;
    // The song ID and mode are reset only after the bonus step above, which passes them on.
    m_curSongID = ~u64(0);
    m_songGameMode = SongGameMode_Classic;
    for (QK_PlayerRecapComponent*& panel : m_recapPlayer)
        panel = nullptr;
    selectExitAnim();
}

// sweatProgrammeRuns tests for null first, so a null manager gives the long mode without being
// dereferenced.
u32 QK_UIPage_Sweat_Recap::musicModeFor(const QK_SweatManager* sweat)
{
    return sweatProgrammeRuns(sweat) && !sweat->isPlaylistFinished() ? QK_UIMenuMusicManager::RecapMode_SweatShort
                                                                      : QK_UIMenuMusicManager::RecapMode_SweatLong;
}

const char* QK_UIPage_Sweat_Recap::exitAnimFor(const QK_SweatManager* sweat)
{
    return !sweat || sweat->isPlaylistFinished() || sweat->isFreeMode() ? "EXIT_BACKWARD" : "EXIT_FORWARD";
}

void QK_UIPage_Sweat_Recap::selectExitAnim()
{
    playPageAnim(String8(exitAnimFor(QK_SweatManager::getptr())), Transition_Exit, false);
}

ActorComponent* QK_UIPage_Sweat_Recap_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Sweat_Recap();
}

} // namespace QAN
