/*
 * Turns elapsed time into a position inside a musical bar. A time signature, given directly or by
 * a tempo event, fixes the length of a bar in seconds; update adds time to the timer and derives
 * the bar counters and the phase from it, and getBarPercentage combines these into a scaled,
 * shifted phase. Time advances only while m_playing is nonzero, and reset clears that flag along
 * with the tempo.
 */
#include "engine/sound/Metronome.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/events/EventBroadcaster.h"

#include <cmath>

namespace QAN
{

Metronome::Metronome() = default;

Metronome::~Metronome() { registerEvents(nullptr); }

void Metronome::registerEvents(EventBroadcaster* broadcaster)
{
    // The former broadcaster is left first, so the metronome is registered with one at a time;
    // passing null only detaches, as the destructor does.
    if (m_broadcaster)
        m_broadcaster->unregisterEvent(EventMetronomeTempo::GetClassCRCStatic(), this);
    m_broadcaster = broadcaster;
    if (m_broadcaster)
        m_broadcaster->registerEvent(EventMetronomeTempo::GetClassCRCStatic(), this);
}

void Metronome::reset()
{
    m_barPercentage = 0.0f;
    m_timer = 0.0f;
    m_barInPart = 0;
    m_barSinceStart = 0;
    m_nbBars = 0;
    m_beatsPerBar = 0;
    m_beatValue = 0;
    m_bpm = 0;
    m_barDuration = 0.0f;
    m_beatDuration = 0.0f;
    m_oneOverBeatsPerBar = 0.0f;
    m_playing = 0;
    m_barDurationSeconds = 0.0f;
    m_persistentCallbacks.clear();
    m_oneShotCallbacks.clear();
}

void Metronome::setTimeSignature(u32 bpm, u32 beatsPerBar, u32 beatValue)
{
    m_bpm = bpm;
    m_beatsPerBar = beatsPerBar;
    m_beatValue = beatValue;
    m_nbBars = 4;
    // A zero tempo or note value gives no tempo: durations 0, phase 0.
    m_beatDuration = (bpm && beatValue) ? (60.0f / f32(bpm)) * (4.0f / f32(beatValue)) : 0.0f;
    m_oneOverBeatsPerBar = beatsPerBar ? 1.0f / f32(beatsPerBar) : 0.0f;
    // At 120 bpm in 4/4 a beat lasts 0.5 s and a bar 2 s. The timer and the counters are kept, so
    // a new tempo carries on from the running bar.
    m_barDurationSeconds = m_beatDuration * f32(beatsPerBar);
}

void Metronome::update(f32 dt)
{
    if (!m_playing)
        return;
    m_timer += dt;
    if (m_barDurationSeconds <= 0.0f)
    {
        m_barPercentage = 0.0f;
        return;
    }
    if (m_timer > m_barDurationSeconds)
    {
        // A long step advances the counters by one bar only; the timer keeps
        // only what is left of the last bar.
        if (++m_barInPart >= m_nbBars)
            m_barInPart = 0;
        ++m_barSinceStart;
        // With a bar of 2 s, a timer of 5 s keeps 5 - 2 * 2 = 1 s, which is phase 0.5.
        m_timer -= m_barDurationSeconds * std::floor(m_timer / m_barDurationSeconds);
    }
    m_barPercentage = m_timer / m_barDurationSeconds;
}

f32 Metronome::getBarPercentage(f32 offset, f32 scale, int offsetInBeats) const
{
    if (m_barDurationSeconds <= 0.0f || m_beatsPerBar == 0)
        return 0.0f;
    const f32 bars = f32(m_barSinceStart) + m_barPercentage;
    const f32 x = bars * scale + (offsetInBeats ? offset / f32(m_beatsPerBar) : offset);
    // trunc rounds toward zero, so a negative x needs one less: -0.25 gives -1 and the fraction
    // 0.75.
    f32 whole = std::trunc(x);
    if (x < 0.0f)
        whole -= 1.0f;
    const f32 fraction = x - whole;
    // A negative whole number such as -1 yields the fraction 1, which must wrap to 0.
    return (fraction > 0.0f && fraction < 1.0f) ? fraction : 0.0f;
}

void Metronome::onEvent(Event* event)
{
    if (event && event->IsClassCRC(EventMetronomeTempo::GetClassCRCStatic()))
        setTimeSignature(static_cast<EventMetronomeTempo*>(event)->m_bpm, 4, 4);
}

String8 Metronome::getListenerName() const { return String8("Metronome"); }

QAN_IMPLEMENT_SERIALIZE(EventMetronomeTempo)
QAN_IMPLEMENT_CREATION(EventMetronomeTempo, mId_Serialization)

void EventMetronomeTempo::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_bpm);
}

} // namespace QAN
