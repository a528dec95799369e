#pragma once

// A free-running musical clock: bars counted from a tempo and a time
// signature, and the position inside the current bar, so menus and
// animations can pulse in time. Main thread only.

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/events/Event.h"

namespace QAN
{

enum MetronomeType : u32
{
    METRONOME_TYPE_DEFAULT = 0,
    METRONOME_TYPE_MENU = 1,
    METRONOME_TYPE_GAMEPLAY = 2,
    METRONOME_TYPE_COUNT = 3,
    METRONOME_TYPE_INVALID = 0xFFFFFFFFu,
};

class Metronome : public IEventListener
{
public:
    // The length of an eighth note in beats of a quarter: the unit of a
    // synchronised animation's bar offset.
    static constexpr f32 EighthNote = 0.5f;

    struct Callback
    {
        void (*m_function)(void* userData) = nullptr;
        void* m_userData = nullptr;
    };

    // Paused, no tempo.
    Metronome();
    ~Metronome() override;
    Metronome(const Metronome&) = delete;
    Metronome& operator=(const Metronome&) = delete;

    // Listens to the tempo events of `broadcaster` (the engine's event
    // manager; null: none) until destroyed.
    void registerEvents(EventBroadcaster* broadcaster);
    // No tempo, no signature, counters 0, paused, no callbacks.
    void reset();
    void setTimeSignature(u32 bpm, u32 beatsPerBar, u32 beatValue);
    // Nothing while paused; one bar at most per call.
    void update(f32 dt);
    // The phase in [0, 1) of `scale` cycles per bar, shifted by `offset` bars
    // (beats when `offsetInBeats`); 0 without a tempo.
    f32 getBarPercentage(f32 offset, f32 scale, int offsetInBeats) const;

    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    f32 m_barPercentage = 0.0f;
    f32 m_timer = 0.0f;
    u32 m_barInPart = 0;
    u32 m_barSinceStart = 0;
    u32 m_nbBars = 0;
    u32 m_beatsPerBar = 0;
    u32 m_beatValue = 0;
    u32 m_bpm = 0;
    f32 m_barDuration = 0.0f;
    f32 m_beatDuration = 0.0f;
    f32 m_oneOverBeatsPerBar = 0.0f;
    int m_playing = 0;
    f32 m_barDurationSeconds = 0.0f;
    vector<Callback> m_persistentCallbacks;
    vector<Callback> m_oneShotCallbacks;

private:
    // The event manager it registered with, so it can leave it.
    EventBroadcaster* m_broadcaster = nullptr;
};

// Sets the tempo (in 4/4) of every metronome that hears it.
class EventMetronomeTempo : public Event
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(EventMetronomeTempo, Event, 1145786736u)

public:
    EventMetronomeTempo() = default;
    explicit EventMetronomeTempo(u32 bpm) : m_bpm(bpm) {}

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    QAN_DECLARE_CREATION()

    u32 m_bpm = 0;
};

} // namespace QAN
