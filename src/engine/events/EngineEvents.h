#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"
#include "engine/sound/BusMix.h"
#include "engine/sound/SoundCommand.h"

namespace QAN
{

class Actor;
class ObjectFactory;

// The events the engine's own services and generic components exchange.
// Plain data: whoever sends or receives one holds the behaviour. Cooked
// forms are the Event part (the sender) followed by the fields each class
// lists in its SerializeImpl, each four bytes.

// A trigger fired or released; cooked with its activation and activator.
class EventTrigger : public Event
{
    QAN_DECLARE_EVENT(EventTrigger, Event)

public:
    EventTrigger() = default;
    ObjectRef getActivator() const override { return m_activator; }
    void setActivator(ObjectRef activator) override { m_activator = activator; }
    bool getFromRetriggerOnCheckpoint() const override { return m_fromRetriggerOnCheckpoint != 0; }
    void setFromRetriggerOnCheckpoint(s32 value) override { m_fromRetriggerOnCheckpoint = value; }

    s32 m_toggle = 0;
    s32 m_activated = 0;
    ObjectRef m_activator;
    s32 m_fromRetriggerOnCheckpoint = 0;
};

// Moves an object; only the apply flag is cooked, as the sender fills in the
// place at run time.
class EventTeleport : public Event
{
    QAN_DECLARE_EVENT(EventTeleport, Event)

public:
    EventTeleport() = default;
    EventTeleport(const Vec3d& pos, f32 angle, s32 reset) : m_pos(pos), m_angle(angle), m_reset(reset) {}

    s32 m_applyPosAndAngle = 1;
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    f32 m_angle = 0.f; // radians
    s32 m_reset = 0;
    s32 m_flip = 0;
    s32 m_overrideFlip = 0;
};

// A microphone became usable (1) or was lost (0); the karaoke display follows.
class QK_UIEventKaraokeMicrophone : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventKaraokeMicrophone, Event)

public:
    QK_UIEventKaraokeMicrophone() = default;

    s32 m_micEnabled = 0;
};

// Pauses (disables) or resumes the receiving actor.
class EventPause : public Event
{
    QAN_DECLARE_EVENT(EventPause, Event)

public:
    EventPause() = default;
    explicit EventPause(s32 pause) : m_pause(pause) {}

    s32 m_pause = 0;
};

// Switches the receiving frieze's collision off (m_disable set) or back on.
class EventDisableCollision : public Event
{
    QAN_DECLARE_EVENT(EventDisableCollision, Event)

public:
    EventDisableCollision() = default;
    explicit EventDisableCollision(s32 disable) : m_disable(disable) {}

    s32 m_disable = 0;
};

class EventTeleportToCheckpoint : public Event
{
    QAN_DECLARE_EVENT(EventTeleportToCheckpoint, Event)

public:
    Actor* m_checkpoint = nullptr;
};

class EventAnimChanged : public Event
{
    QAN_DECLARE_EVENT(EventAnimChanged, Event)

public:
    StringID m_animFriendly;
};

// A named float input of the receiving component.
class EventSetFloatInput : public Event
{
    QAN_DECLARE_EVENT(EventSetFloatInput, Event)

public:
    StringID m_inputName;
    f32 m_inputValue = 0.f;
};

// A music request for the music manager; reusable through invalidate().
class EventPlayMusic : public Event
{
    QAN_DECLARE_EVENT(EventPlayMusic, Event)

public:
    EventPlayMusic() { invalidate(); }
    // Back to the empty request; the volume is kept.
    void invalidate();

    StringID m_name;
    u32 m_metronomeType = StringID::InvalidId;
    StringID m_nodeName;
    f32 m_fadeInTime = 0.f;
    f32 m_fadeOutTime = 0.f;
    // Decibels; 0 is full volume.
    f32 m_volume = 0.f;
    u32 m_playOnNext = 0xFFFFFFFFu;
    s32 m_stopAndPlay = 1;
    f32 m_offsetTime = 0.f;
    StringID m_busName;
    f32 m_delay = 0.f;
};

// Stops the named music; cooked with that name only.
class EventStopMusic : public Event
{
    QAN_DECLARE_EVENT(EventStopMusic, Event)

public:
    StringID m_name;
    f32 m_fadeOutTime = 0.f;
};

// A named u32 input of the receiving component.
class EventSetUintInput : public Event
{
    QAN_DECLARE_EVENT(EventSetUintInput, Event)

public:
    StringID m_inputName;
    u32 m_inputValue = 0;
};

// The receiving actor dies, or is only disabled.
class EventDie : public Event
{
    QAN_DECLARE_EVENT(EventDie, Event)

public:
    s32 m_disableOnly = 0;
};

class EventMovieEnd : public Event
{
    QAN_DECLARE_EVENT(EventMovieEnd, Event)
};

class EventUiMask : public Event
{
    QAN_DECLARE_EVENT(EventUiMask, Event)

public:
    s32 m_isMasked = 0;
};

// A query: a receiver clears the flag to forbid the resize.
class EventQueryBackgroundBoxResizeAllowed : public Event
{
    QAN_DECLARE_EVENT(EventQueryBackgroundBoxResizeAllowed, Event)

public:
    s32 m_isResizeAllowed = 1;
};

class EventGroupAction : public Event
{
    QAN_DECLARE_EVENT(EventGroupAction, Event)

public:
    u32 m_groupIndex = 0xFFFFFFFFu;
    StringID m_groupAction;
};

// Applies (activate set) or removes a named bus mix; in the sound
// configuration the same record serves as a named mix.
class EventBusMix : public Event
{
    QAN_DECLARE_EVENT(EventBusMix, Event)

public:
    EventBusMix() = default;
    // Copies the bus mix with it (its bus settings share the modifiers).
    EventBusMix(const EventBusMix& other) = default;
    EventBusMix(EventBusMix&& other) = default;
    EventBusMix& operator=(const EventBusMix& other) = default;
    EventBusMix& operator=(EventBusMix&& other) = default;

    StringID m_name;
    s32 m_activate = 1;
    BusMix m_busMix;
};

// Fades a bus to a volume (decibels) over a time (seconds).
class EventSetBusVolume : public Event
{
    QAN_DECLARE_EVENT(EventSetBusVolume, Event)

public:
    StringID m_bus;
    f32 m_volume = 0.f;
    f32 m_time = 0.f;
};

// Filters a bus (quality 1, over half a second).
class EventSetBusFilter : public Event
{
    QAN_DECLARE_EVENT(EventSetBusFilter, Event)

public:
    StringID m_bus;
    f32 m_frequency = 0.f;
    FilterType m_filterType = FilterType_None;
};

class EventSetBusPitch : public Event
{
    QAN_DECLARE_EVENT(EventSetBusPitch, Event)

public:
    StringID m_bus;
    f32 m_pitch = 1.f;
};

// Sets the reverb of an aux effect, blending over a time (seconds).
class EventSetReverbOnAux : public Event
{
    QAN_DECLARE_EVENT(EventSetReverbOnAux, Event)

public:
    u32 m_aux = 0;
    f32 m_time = 0.f;
    ReverbParams m_params;
};

// Fades a bus's send to an aux effect (over half a second).
class EventSetBusAuxFactor : public Event
{
    QAN_DECLARE_EVENT(EventSetBusAuxFactor, Event)

public:
    StringID m_bus;
    u32 m_aux = 0;
    f32 m_factor = 0.f;
};

// A list of sound commands run in order by the sound manager. The event owns
// the commands it read, unless they were carved from a load-in-place block.
class EventSoundCommand : public Event
{
    QAN_DECLARE_EVENT(EventSoundCommand, Event)

public:
    EventSoundCommand() = default;
    EventSoundCommand(const EventSoundCommand&) = delete;
    EventSoundCommand& operator=(const EventSoundCommand&) = delete;
    ~EventSoundCommand() override;

    vector<SoundCommand*> m_commands;

private:
    void releaseCommands();
    bool m_ownsCommands = false;
};

// Registers Event and the engine's event classes in `factory`.
void registerEngineEvents(ObjectFactory& factory);

} // namespace QAN
