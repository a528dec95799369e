/*
 * Drives three small HUD animations through tape labels: a pause icon, a beat pulse and the gold
 * move effects. The first two play labels directly when they are shown or hidden. The gold move
 * part hears timeline events, turns each into a target beat in one or two lists, and its Update()
 * compares those beats with the music's time to play each label slightly ahead. It hears events
 * only between onBecomeActive() and onBecomeInactive(), and both empty the lists.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_PauseIcon.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/musicband/Conductor.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_PauseIcon)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_PauseIcon_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_PauseIcon, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_PauseIcon_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_BeatPulseComponent)
QAN_IMPLEMENT_SERIALIZE(QK_BeatPulseComponent_Template)
QAN_IMPLEMENT_CREATION(QK_BeatPulseComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_BeatPulseComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_GoldMoveComponent)
QAN_IMPLEMENT_SERIALIZE(QK_GoldMoveComponent_Template)
QAN_IMPLEMENT_CREATION(QK_GoldMoveComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_GoldMoveComponent_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupHUD_PauseIcon_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_PauseIcon();
}

ActorComponent* QK_BeatPulseComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_BeatPulseComponent();
}

ActorComponent* QK_GoldMoveComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_GoldMoveComponent();
}

// ---------------------------------------------------------------- pause icon

void QK_UIWidgetGroupHUD_PauseIcon::onBecomeActive()
{
    QK_UIWidgetGroupHUD::onBecomeActive();
    // Starts from the hidden state, so the icon appears only on a later showPauseIcon() call.
    showPauseIcon(0);
}

void QK_UIWidgetGroupHUD_PauseIcon::showPauseIcon(s32 show)
{
    // Stores any non-zero request as 1.
    m_shown = show ? 1 : 0;
    playUITapeLabel(String8(show ? "IN" : "OUT"), false);
}

// ---------------------------------------------------------------- beat pulse

QK_BeatPulseComponent::~QK_BeatPulseComponent()
{
    m_pictoPulse.clear();
}

void QK_BeatPulseComponent::onBecomeActive()
{
    QK_UIWidgetGroupHUD::onBecomeActive();
    playUITapeLabel(String8("SHOW"), false);
    playUITapeLabel(String8("HUD_Beat"), false);
}

void QK_BeatPulseComponent::onBecomeInactive()
{
    QK_UIWidgetGroupHUD::onBecomeInactive();
    playUITapeLabel(String8("HIDE"), false);
    // onBecomeActive() started two labels: HIDE answers SHOW, while HUD_Beat has to be stopped by
    // name.
    stopUITapeLabel(String8("HUD_Beat"));
}

// ---------------------------------------------------------------- gold move

QK_GoldMoveComponent::~QK_GoldMoveComponent()
{
    listen(false);
}

void QK_GoldMoveComponent::listen(bool on)
{
    if (on == m_listening)
        return;
    QK_TimelineManager* timeline = QK_TimelineManager::get();
    if (timeline && on)
        timeline->registerEvent(QK_EventGoldClip_Begin::GetClassCRCStatic(), this);
    else if (timeline)
        timeline->unregisterEvent(QK_EventGoldClip_Begin::GetClassCRCStatic(), this);
    // Without a timeline nothing was registered, so the flag stays false and a later listen(true)
    // tries again.
    m_listening = on && timeline;
}

void QK_GoldMoveComponent::onBecomeActive()
{
    m_goldAspiList.clear();
    m_goldExplodeList.clear();
    listen(true);
}

void QK_GoldMoveComponent::onBecomeInactive()
{
    m_goldAspiList.clear();
    m_goldExplodeList.clear();
    listen(false);
}

TapeCase_Component* QK_GoldMoveComponent::tapeCase() const
{
    Actor* actor = GetActor();
    return actor ? actor->GetComponent<TapeCase_Component>() : nullptr;
}

void QK_GoldMoveComponent::play(const char* label)
{
    // Keeps the last 16 labels by dropping the oldest; a label is recorded even when the actor has
    // no tape case to play it.
    if (m_labelHistory.size() >= 16)
        m_labelHistory.erase(m_labelHistory.begin());
    m_labelHistory.push_back(label);
    if (TapeCase_Component* tapes = tapeCase())
        tapes->play(String8(label));
}

// Rounds to the nearest half beat, with ties going down: 12.25 gives 12, 12.3 and 12.75 give 12.5,
// and 12.8 gives 13. Using floor keeps this right for negative beats: -0.3 gives -0.5.
f32 QK_GoldMoveComponent::snapToHalfBeat(f32 beat)
{
    const f32 whole = std::floor(beat);
    const f32 fraction = beat - whole;
    if (fraction > 0.75f)
        return whole + 1.0f;
    if (fraction > 0.25f)
        return whole + 0.5f;
    return whole;
}

// Returns -1 without a track manager, a value consume() takes as a beat that will not be reached.
f32 QK_GoldMoveComponent::beatToSeconds(f32 beat)
{
    const SoundManager* sound = SoundManager::getptr();
    const MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    return tracks ? tracks->convertAboluteBeatToTime(1, beat) : -1.0f;
}

// An event at absolute beat 100 and local beat 36, for a block starting at local beat 40, gives
// beat 104 before the pictogram offset.
void QK_GoldMoveComponent::schedule(const QK_EventGoldClip_Begin& event)
{
    if (!event.m_timelineBlock)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    const s32 pictoOffset = game ? game->getPictoTrackOffset() : 0;
    // The block's start in absolute beats, shifted like the pictograms.
    f32 target = f32(event.m_absoluteBeat) + (event.m_timelineBlock->getStartPosition() - f32(event.m_localBeat)) +
                 f32(pictoOffset);
    const Conductor* conductor = Conductor::getptr();
    const f32 now = conductor ? conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay) : 0.0f;
    // A move already behind the music, for example after a seek, is dropped rather than played
    // late.
    if (target < now)
        return;
    target = snapToHalfBeat(target);
    // A full gold move gets both effects; any other gets only the explosion.
    if (event.m_isFullGoldMove)
        m_goldAspiList.push_back(target);
    m_goldExplodeList.push_back(target);
    QAN_LOG_VERBOSE("hud: gold move at beat %.1f%s", double(target), event.m_isFullGoldMove ? " (full)" : "");
}

void QK_GoldMoveComponent::onEvent(Event* event)
{
    if (const auto* gold = DynamicCast<QK_EventGoldClip_Begin>(event))
        schedule(*gold);
}

// Looks only at the front of the list and plays at most one label per call, so moves are handled
// in the order they were scheduled.
bool QK_GoldMoveComponent::consume(vector<f32>& list, f32 now, f32 lead, const char* label)
{
    if (list.empty())
        return false;
    const f32 at = beatToSeconds(list.front());
    // A beat no music plays at never comes: it must not hold back the moves
    // after it.
    if (!(at >= 0.0f))
    {
        list.erase(list.begin());
        return false;
    }
    // `lead` is in seconds, like both times: with a lead of 0.5, a move at 60 seconds plays once
    // the music is past 59.5.
    if (!(now > at - lead))
        return false;
    list.erase(list.begin());
    play(label);
    return true;
}

void QK_GoldMoveComponent::Update(f32 /*dt*/)
{
    if (m_goldAspiList.empty() && m_goldExplodeList.empty())
        return;
    const SoundManager* sound = SoundManager::getptr();
    const MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    const Conductor* conductor = Conductor::getptr();
    // Leaving here keeps the scheduled moves until music is available; consume() would drop them,
    // as beatToSeconds() gives -1 without a track manager.
    if (!tracks || !conductor || !tracks->getMetronome(1).m_trackData)
        return;
    const f32 now = tracks->convertAboluteBeatToTime(1, conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay));
    // The lists are consumed separately, so a full move's two labels each play at their own lead
    // before the same beat.
    consume(m_goldAspiList, now, ASPIRATION_LEAD, "GOLDASPIRATION");
    consume(m_goldExplodeList, now, EXPLODE_LEAD, "GOLDEXPLODE");
}

} // namespace QAN
