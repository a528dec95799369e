/*
 * Drives a battle's round name and countdown from events and the music clock. Events set the
 * round, the end beat, the win counts and whether the counter runs, and play the show and hide
 * tapes. Update looks up the two text boxes by flag until it has them, then writes the seconds
 * left. The end beat is heard from load on, the other events only between activation and
 * deactivation, hence the two separate listening switches.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Battle.h"

#include "QK/gameplay/Events/QK_EventBattleCoachWin.h"
#include "QK/gameplay/Events/QK_EventSetRoundEndBeat.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/Actor.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Battle)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Battle_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Battle, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Battle_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupHUD_Battle_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Battle();
}

namespace QK_UIWidgetGroupHUD_BattleImpl
{

// The gameplay music's track.
constexpr u32 GAMEPLAY_TRACK = 1;
// Just before the end beat, so a round ending on a whole second shows it.
constexpr f32 END_BEAT_EARLIER = 0.0001f;

// Null while no element has the flag or when its actor carries no text box; Update then tries
// again on its next call.
UITextBox* textOf(const QK_UIWidgetGroup& group, const char* flag)
{
    Actor* element = group.getElementByFlag(String8(flag));
    return element ? element->GetComponent<UITextBox>() : nullptr;
}

} // namespace QK_UIWidgetGroupHUD_BattleImpl

// Both calls do nothing if onStartDestroy has already run, since each switch remembers its state.
QK_UIWidgetGroupHUD_Battle::~QK_UIWidgetGroupHUD_Battle()
{
    listen(false);
    listenForEndBeat(false);
}

void QK_UIWidgetGroupHUD_Battle::listen(bool on)
{
    // Keeps a repeated call from registering this listener twice, so activation, deactivation, the
    // destroy step and the destructor can all call it without tracking what ran before.
    if (on == m_listening)
        return;
    m_listening = on;
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
    {
        const u32 crc = QK_EventBattleCoachWin::GetClassCRCStatic();
        on ? hud->registerEvent(crc, this) : hud->unregisterEvent(crc, this);
    }
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        for (u32 crc : {QK_GameModuleEvent_Battle_RoundStart::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_RoundStop::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_Call_TransitionPage::GetClassCRCStatic()})
            on ? modules->registerEvent(crc, this) : modules->unregisterEvent(crc, this);
}

void QK_UIWidgetGroupHUD_Battle::listenForEndBeat(bool on)
{
    if (on == m_listeningForEndBeat)
        return;
    m_listeningForEndBeat = on;
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
    {
        const u32 crc = QK_EventSetRoundEndBeat::GetClassCRCStatic();
        on ? hud->registerEvent(crc, this) : hud->unregisterEvent(crc, this);
    }
}

void QK_UIWidgetGroupHUD_Battle::onFinalizeLoad()
{
    QK_UIWidgetGroupHUD::onFinalizeLoad();
    listenForEndBeat(true);
}

void QK_UIWidgetGroupHUD_Battle::onStartDestroy()
{
    // Unsubscribes first, so that no event reaches the group while the base class takes it down.
    listenForEndBeat(false);
    listen(false);
    QK_UIWidgetGroupHUD::onStartDestroy();
}

void QK_UIWidgetGroupHUD_Battle::onBecomeActive()
{
    QK_UIWidgetGroupHUD::onBecomeActive();
    listen(true);
    playUITapeLabel(String8("SHOW"), false);
    // m_currentRoundEndBeat is not reset with the rest: its event may have come before activation,
    // and clearing it here would lose the end of the round.
    m_currentRound = 0;
    m_numCoachWin[0] = m_numCoachWin[1] = 0;
    m_roundTextBox = nullptr;
    m_timeTextBox = nullptr;
    m_updateTime = 1;
}

void QK_UIWidgetGroupHUD_Battle::onBecomeInactive()
{
    QK_UIWidgetGroupHUD::onBecomeInactive();
    listen(false);
    playUITapeLabel(String8("HIDE"), false);
    m_roundTextBox = nullptr;
    m_timeTextBox = nullptr;
}

void QK_UIWidgetGroupHUD_Battle::updateCurrentRound(u32 round)
{
    // Indices 0 to 4 map to ids 8790 to 8794. A round start at index 4 asks for 5, which is
    // refused, so the last name stays; without a text box the index does not move either.
    if (!m_roundTextBox || round >= ROUND_NAMES)
        return;
    m_currentRound = round;
    m_roundTextBox->setLoc(LocalisationId(FIRST_ROUND_NAME + round));
}

u32 QK_UIWidgetGroupHUD_Battle::shownSeconds(u32 seconds)
{
    // 98 and above give 99, 97 gives 98 and 0 gives 1, so the counter never shows 0. Comparing
    // before adding also keeps a huge value from wrapping.
    return seconds >= MAX_SHOWN_SECONDS - 1 ? MAX_SHOWN_SECONDS : seconds + 1;
}

u32 QK_UIWidgetGroupHUD_Battle::wholeSecondsLeft(f32 secondsLeft)
{
    // Not greater than 0 also catches a NaN; far more than the counter shows
    // is kept within what an unsigned number holds.
    if (!(secondsLeft > 0.0f))
        return 0;
    // The cast drops the fraction: 12.7 seconds left become 12, which the counter shows as 13.
    return secondsLeft >= 1.0e6f ? 1000000u : u32(secondsLeft);
}

void QK_UIWidgetGroupHUD_Battle::updateCurrentTime(u32 seconds)
{
    if (!m_timeTextBox)
        return;
    String8 text;
    text.setTextFormat("%u", shownSeconds(seconds));
    m_timeTextBox->setText(text);
}

void QK_UIWidgetGroupHUD_Battle::Update(f32 dt)
{
    using namespace QK_UIWidgetGroupHUD_BattleImpl;
    QK_UIWidgetGroupHUD::Update(dt);
    if (!m_roundTextBox)
    {
        m_roundTextBox = textOf(*this, "round");
        updateCurrentRound(0);
    }
    if (!m_timeTextBox)
        m_timeTextBox = textOf(*this, "counter");
    // After the transition page is called the last number stays on the counter, until a round
    // start or an activation sets the switch again.
    if (!m_updateTime)
        return;
    const SoundManager* sound = SoundManager::getptr();
    const MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    if (!tracks)
        return;
    // With exactly 10 seconds left, the small step back gives just under 10, so 9 whole seconds
    // and a 10 on the counter rather than 11.
    const f32 end = tracks->convertAboluteBeatToTime(GAMEPLAY_TRACK, f32(m_currentRoundEndBeat) - END_BEAT_EARLIER);
    const f32 now = tracks->getCurrentAbsoluteTime(GAMEPLAY_TRACK);
    updateCurrentTime(wholeSecondsLeft(end - now));
}

void QK_UIWidgetGroupHUD_Battle::onEvent(Event* event)
{
    QK_UIWidgetGroupHUD::onEvent(event);
    if (!event)
        return;
    if (DynamicCast<QK_GameModuleEvent_Battle_RoundStart>(event))
    {
        // The round advances and the counter restarts even when a coach already has the winning
        // count; only the SHOW tape is held back then.
        updateCurrentRound(m_currentRound + 1);
        if (m_numCoachWin[0] < QK_BATTLE_WINNING_ROUNDS && m_numCoachWin[1] < QK_BATTLE_WINNING_ROUNDS)
            playUITapeLabel(String8("SHOW"), false);
        m_updateTime = 1;
    }
    else if (DynamicCast<QK_GameModuleEvent_Battle_RoundStop>(event))
        playUITapeLabel(String8("HIDE"), false);
    else if (DynamicCast<QK_GameModuleEvent_Battle_Call_TransitionPage>(event))
        m_updateTime = 0;
    else if (const auto* end = DynamicCast<QK_EventSetRoundEndBeat>(event))
        m_currentRoundEndBeat = end->m_endRoundBeat;
    else if (const auto* win = DynamicCast<QK_EventBattleCoachWin>(event))
    {
        // The id indexes an array of two counters, so any other id has to be dropped here.
        if (win->m_coachId == COACH_0 || win->m_coachId == COACH_1)
            ++m_numCoachWin[win->m_coachId];
    }
}

} // namespace QAN
