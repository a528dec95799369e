/*
 * Runs two karaoke HUD groups: one plays a label for each rated phrase, the other shows the
 * voice's loudness while a microphone is active. Both register for their own event type on
 * activation and unregister on deactivation or destruction, with a flag per group that keeps
 * repeated calls from registering or unregistering twice. The meter has two inputs: events set its
 * level, while its visibility follows the microphone count polled on each update. Showing and
 * hiding are done by playing tape labels, so the stored state and the last label played have to be
 * kept in step.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Vumeter.h"

#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_LyricsScoreFeedback)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_LyricsScoreFeedback_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_LyricsScoreFeedback, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_LyricsScoreFeedback_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Vumeter)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Vumeter_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Vumeter, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Vumeter_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupHUD_LyricsScoreFeedback_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_LyricsScoreFeedback();
}

ActorComponent* QK_UIWidgetGroupHUD_Vumeter_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Vumeter();
}

namespace QK_UIWidgetGroupHUD_VumeterImpl
{

// "Perfefct" is the cooked label's own spelling.
const char* const s_scoreLabels[] = {"HUD_Feedback_OK", "HUD_Feedback_Good", "HUD_Feedback_Perfefct"};

// The karaoke scorer sends its display events through the engine's event
// manager.
EventBroadcaster* karaokeEvents()
{
    const Singletons* singletons = Singletons::get();
    return singletons ? singletons->m_EventManager : nullptr;
}

void listenTo(IEventListener* listener, u32 crc, bool on)
{
    if (EventBroadcaster* events = karaokeEvents())
    {
        if (on)
            events->registerEvent(crc, listener);
        else
            events->unregisterEvent(crc, listener);
    }
}

// The out parameter separates "no adapter" from "no active microphone", which both return 0.
// Update leaves the meter as it is in the first case and hides it in the second.
u32 activeMicrophones(bool& adapter)
{
    const Singletons* singletons = Singletons::get();
    const MicAdapter* mic = singletons ? singletons->m_MicAdapter : nullptr;
    adapter = mic != nullptr;
    return mic ? mic->getActiveMicCount() : 0;
}

} // namespace QK_UIWidgetGroupHUD_VumeterImpl

// ---------------------------------------------------------------- phrase rating

QK_UIWidgetGroupHUD_LyricsScoreFeedback::~QK_UIWidgetGroupHUD_LyricsScoreFeedback()
{
    listen(false);
}

const char* QK_UIWidgetGroupHUD_LyricsScoreFeedback::scoreLabel(s32 level)
{
    // The table starts at the Ok rating, hence the minus one: level 2 gives "HUD_Feedback_Good".
    // Adding a rating means extending both the table and this range.
    return level >= KaraokeScoring::EKaraokeScore_Ok && level <= KaraokeScoring::EKaraokeScore_Perfect
               ? QK_UIWidgetGroupHUD_VumeterImpl::s_scoreLabels[level - 1]
               : nullptr;
}

void QK_UIWidgetGroupHUD_LyricsScoreFeedback::listen(bool on)
{
    // Makes the call repeatable: a destructor that runs after onBecomeInactive finds the flag
    // already false and does not unregister again.
    if (on == m_listening)
        return;
    QK_UIWidgetGroupHUD_VumeterImpl::listenTo(this, QK_UIEventKaraokeScore::GetClassCRCStatic(), on);
    m_listening = on;
}

void QK_UIWidgetGroupHUD_LyricsScoreFeedback::stopFeedbacks()
{
    for (const char* label : QK_UIWidgetGroupHUD_VumeterImpl::s_scoreLabels)
        stopUITapeLabel(String8(label));
}

void QK_UIWidgetGroupHUD_LyricsScoreFeedback::onEvent(Event* event)
{
    if (const auto* score = DynamicCast<QK_UIEventKaraokeScore>(event))
    {
        // The previous rating is stopped first so that two never play together. A rating without a
        // label therefore still clears the one before it.
        stopFeedbacks();
        m_lastScoreLevel = s32(score->m_scoreLevel);
        if (const char* label = scoreLabel(s32(score->m_scoreLevel)))
            playUITapeLabel(String8(label), false);
        QAN_LOG_VERBOSE("hud: sung phrase rated %d", s32(score->m_scoreLevel));
    }
    QK_UIWidgetGroupHUD::onEvent(event);
}

void QK_UIWidgetGroupHUD_LyricsScoreFeedback::onBecomeActive()
{
    playUITapeLabel(String8("SHOW"), false);
    listen(true);
    for (const char* label : QK_UIWidgetGroupHUD_VumeterImpl::s_scoreLabels)
        if (isPlayingUITapeLabel(String8(label)))
            stopUITapeLabel(String8(label));
}

void QK_UIWidgetGroupHUD_LyricsScoreFeedback::onBecomeInactive()
{
    playUITapeLabel(String8("HIDE"), false);
    listen(false);
    // Comes after unregistering, so that no further rating event can start a label once these are
    // stopped.
    stopFeedbacks();
}

// ---------------------------------------------------------------- vumeter

QK_UIWidgetGroupHUD_Vumeter::~QK_UIWidgetGroupHUD_Vumeter()
{
    listen(false);
}

void QK_UIWidgetGroupHUD_Vumeter::listen(bool on)
{
    if (on == m_listening)
        return;
    QK_UIWidgetGroupHUD_VumeterImpl::listenTo(this, QK_UIEventKaraokeSpeechVolume::GetClassCRCStatic(), on);
    m_listening = on;
}

// Replays the labels of the current state without changing it, which lets onElementsReady restore
// the display. As m_micIsActive starts at 1, elements that become ready before any activation are
// shown.
void QK_UIWidgetGroupHUD_Vumeter::playShown()
{
    if (m_micIsActive)
    {
        playUITapeLabel(String8("SHOW"), false);
        playUITapeLabel(String8("HUD_Set_Value"), false);
    }
    else
    {
        playUITapeLabel(String8("HIDE"), false);
    }
}

void QK_UIWidgetGroupHUD_Vumeter::show(bool on)
{
    m_micIsActive = on ? 1 : 0;
    playShown();
    QAN_LOG_VERBOSE("hud: volume meter %s", on ? "shown" : "hidden");
}

void QK_UIWidgetGroupHUD_Vumeter::onElementsReady()
{
    QK_UIWidgetGroupHUD::onElementsReady();
    playShown();
}

void QK_UIWidgetGroupHUD_Vumeter::onEvent(Event* event)
{
    if (const auto* volume = DynamicCast<QK_UIEventKaraokeSpeechVolume>(event))
        if (m_tapeCase)
        {
            // Without a tape component the event changes nothing here, so m_volumeShown keeps the
            // last level that really reached the tape.
            m_tapeCase->setCustomProgressionRatioByFilename(volume->m_speechVolume, "set_volume.tape");
            m_volumeShown = volume->m_speechVolume;
        }
    QK_UIWidgetGroupHUD::onEvent(event);
}

void QK_UIWidgetGroupHUD_Vumeter::Update(f32 dt)
{
    QK_UIWidgetGroupHUD::Update(dt);
    bool adapter = false;
    const u32 active = QK_UIWidgetGroupHUD_VumeterImpl::activeMicrophones(adapter);
    if (!adapter)
        return;
    // Only a change of state calls show, which keeps the labels from restarting on every frame. At
    // most one of the two tests passes per update, as they need opposite counts.
    if (m_micIsActive && active == 0)
        show(false);
    if (!m_micIsActive && active > 0)
        show(true);
}

void QK_UIWidgetGroupHUD_Vumeter::onBecomeActive()
{
    QK_UIWidgetGroupHUD::onBecomeActive();
    bool adapter = false;
    const u32 active = QK_UIWidgetGroupHUD_VumeterImpl::activeMicrophones(adapter);
    // Called whatever the previous state, because onBecomeInactive plays "HIDE" without touching
    // m_micIsActive, and Update alone would see no change to act on. Without an adapter the meter
    // starts hidden.
    show(adapter && active > 0);
    listen(true);
}

void QK_UIWidgetGroupHUD_Vumeter::onBecomeInactive()
{
    QK_UIWidgetGroupHUD::onBecomeInactive();
    playUITapeLabel(String8("HIDE"), false);
    stopUITapeLabel(String8("HUD_Set_Value"));
    listen(false);
}

} // namespace QAN
