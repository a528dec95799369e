#pragma once

#include "core/Color.h"
#include "core/container/FixedArray.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/Event.h"

namespace QAN
{

class ObjectFactory;
class PhysShape;

// Fades the receiving actor's graphics to an alpha over a transition time.
class EventShow : public Event
{
    QAN_DECLARE_EVENT(EventShow, Event)

public:
    EventShow() = default;
    explicit EventShow(f32 alpha) : m_alpha(alpha) {}
    EventShow(f32 alpha, f32 transitionTime) : m_alpha(alpha), m_transitionTime(transitionTime) {}

    f32 m_alpha = 1.f;
    f32 m_transitionTime = 0.f;
    bbool m_overrideColor = 0;
    Color m_newColor = Color::white();
    bbool m_destroyOnEnd = 0;
    bbool m_pauseOnEnd = 0;
};

// Puts the receiving actor's graphics back to their start state (full
// alpha, no fade running).
class EventReset : public Event
{
    QAN_DECLARE_EVENT(EventReset, Event)
};

// The text and display parameters of an instruction balloon.
class EventInstructionDialog : public Event
{
    QAN_DECLARE_EVENT(EventInstructionDialog, Event)

public:
    void setText(const String8& text) { m_text = text; }
    void setMood(u32 mood) { m_mood = mood; }
    void setSizeText(f32 size) { m_sizeText = size; }
    void setOffset(const Vec2d& offset) { m_offset = offset; }
    Vec2d getOffset() const { return m_offset; }
    void setIsPrepare(bbool prepare) { m_isPrepare = prepare; }
    void setWidthTextAreaMax(f32 width) { m_widthTextAreaMax = width; }
    void setDurationMin(f32 duration) { m_durationMin = duration; }

    String8 m_text;
    u32 m_mood = 0;
    f32 m_sizeText = 0.f;
    Vec2d m_offset = Vec2d(0.f, 0.f);
    bbool m_isPrepare = 0;
    f32 m_widthTextAreaMax = 2.f;
    f32 m_durationMin = 3.4028235e38f;
    bbool m_isProcessed = 0;
};

// The instruction of a dialog is over.
class EventInstructionDialogIsFinish : public Event
{
    QAN_DECLARE_EVENT(EventInstructionDialogIsFinish, Event)
};

// Hurries (or stops hurrying) a speaker's reveal: the delays between two
// characters and after the last one.
class EventAccelDialog : public Event
{
    QAN_DECLARE_EVENT(EventAccelDialog, Event)

public:
    bbool m_isAccel = 0;
    f32 m_wordTime = 0.f;
    f32 m_endTime = 0.f;
};

// Breaks a speaker's dialog off for good.
class EventBreakDialog : public Event
{
    QAN_DECLARE_EVENT(EventBreakDialog, Event)
};

// Asks a speaker whether it can take instructions; answered in m_isReady.
class EventQueryReadyForDialog : public Event
{
    QAN_DECLARE_EVENT(EventQueryReadyForDialog, Event)

public:
    bbool m_isReady = 0;
};

// A player's game mode changed; the activator is the player's actor.
class EventPlayerModeChanged : public EventTrigger
{
    QAN_DECLARE_EVENT(EventPlayerModeChanged, EventTrigger)

public:
    ~EventPlayerModeChanged() override;
    void setMode(u32 mode) { m_mode = mode; }
    void setPreviousMode(u32 mode) { m_previousMode = mode; }

    u32 m_mode = 0xFFFFFFFFu;
    u32 m_previousMode = 0xFFFFFFFFu;
};

// Plays (or stops) a named FX of the receiver's FX controller.
class EventPlayFX : public Event
{
    QAN_DECLARE_EVENT(EventPlayFX, Event)

public:
    StringID m_FXName;
    bbool m_play = 1;
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    bbool m_usePos = 0;
    bbool m_stopImmediate = 0;
};

// Asks an actor's FX controller whether any of its effects played since its
// last update; the receiver answers in m_isPlaying.
class EventQueryIsPlayingFX : public Event
{
    QAN_DECLARE_EVENT(EventQueryIsPlayingFX, Event)

public:
    bbool m_isPlaying = 0;
};

// An event passed from a virtual-link emitter to the receivers of its
// channel. The wrapped event is borrowed, never owned.
class EventVirtualLinkBroadcast : public Event
{
    QAN_DECLARE_EVENT(EventVirtualLinkBroadcast, Event)

public:
    EventVirtualLinkBroadcast() = default;
    EventVirtualLinkBroadcast(ObjectRef emitter, const StringID& channelID, Event* broadcastEvent)
        : m_emitter(emitter), m_channelID(channelID), m_broadcastEvent(broadcastEvent)
    {
    }
    ObjectRef getEmitter() const { return m_emitter; }

    ObjectRef m_emitter;
    StringID m_channelID;
    Event* m_broadcastEvent = nullptr;
};

// Asks an actor for its influence on water at a place. Starts at the origin
// so that a receiver never reads an unset place.
class EventQueryWaterInfluence : public Event
{
    QAN_DECLARE_EVENT(EventQueryWaterInfluence, Event)

public:
    Vec2d m_pos = Vec2d(0.f, 0.f);
};

// A fluid string's collision lines moved under the actors touching it.
class EventFluidCollisionPolylineChanged : public Event
{
    QAN_DECLARE_EVENT(EventFluidCollisionPolylineChanged, Event)
};

// An actor stuck to (or left) a collision line; a fluid frieze under it
// takes its weight.
class EventStickOnPolyline : public Event
{
    QAN_DECLARE_EVENT(EventStickOnPolyline, Event)

public:
    ObjectRef m_polyline;
    ObjectRef m_actor;
    u32 m_edgeIndex = 0;
    f32 m_weight = 0.f;
    Vec2d m_pos = Vec2d(0.f, 0.f);
    Vec2d m_speed = Vec2d(0.f, 0.f);
    bbool m_sticked = 0;
};

// An actor entered (m_swiming set) or left a fluid frieze.
class EventSwiming : public Event
{
    QAN_DECLARE_EVENT(EventSwiming, Event)

public:
    ObjectRef m_actor;
    bbool m_swiming = 0;
    Vec2d m_speed = Vec2d(0.f, 0.f);
    f32 m_radius = 0.f;
    f32 m_waterMultiplier = 1.f;
    f32 m_weight = 0.f;
    bbool m_queryPosition = 0;
    bbool m_noFX = 0;
};

// Adds (m_add set) or removes an actor among a fluid string's wave
// generators.
class EventStringWaveGenerator : public Event
{
    QAN_DECLARE_EVENT(EventStringWaveGenerator, Event)

public:
    bbool m_add = 0;
    ObjectRef m_actor;
};

// A splash on a fluid frieze at a place.
class EventSwimingPlouf : public Event
{
    QAN_DECLARE_EVENT(EventSwimingPlouf, Event)

public:
    Vec2d m_pos = Vec2d(0.f, 0.f);
    f32 m_alteration = 0.f;
    f32 m_radius = 0.f;
    bbool m_isRandom = 0;
};

// Sent by a 2D animation to its own actor after each animation update.
class EventAnimUpdated : public Event
{
    QAN_DECLARE_EVENT(EventAnimUpdated, Event)

public:
    f32 m_dt = 0.f;
};

// Asks where an actor (or one of its bones) is: the first receiver that
// knows fills the place and sets m_set. Filled at run time, never cooked.
class EventQueryPosition : public Event
{
    QAN_DECLARE_EVENT(EventQueryPosition, Event)

public:
    void setBoneId(const StringID& id) { m_boneId = id; }

    bbool m_requestData = 1;
    bbool m_set = 0;
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    f32 m_angle = 0.f;
    Vec2d m_scale = Vec2d(1.f, 1.f);
    StringID m_boneId;
};

// Where a stim touched a collidable.
struct SCollidableContact
{
    SCollidableContact() = default;
    SCollidableContact(const SCollidableContact&) = default;
    SCollidableContact& operator=(const SCollidableContact&) = default;

    ObjectRef m_collidable;
    ObjectRef m_collidableUserData;
    Vec2d m_contactPoint = Vec2d(0.f, 0.f);
    Vec2d m_testPosition = Vec2d(0.f, 0.f);
    Vec2d m_normal = Vec2d(0.f, 0.f);
    u32 m_edgeIndex = 0xFFFFFFFFu;
    f32 m_t = -1.f;
};

// Tells the sender of a stim which receiver was stimmed, and where.
class EventStimNotify : public Event
{
    QAN_DECLARE_EVENT(EventStimNotify, Event)

public:
    void setContact(const SCollidableContact& contact) { m_contact = contact; }

    SCollidableContact m_contact;
};

// A stimulus an actor sends through a shape: delivered to every other
// actor whose collision the shape touches, with the contacts of the
// collidable it is delivered for.
class EventStim : public Event
{
    QAN_DECLARE_EVENT(EventStim, Event)

public:
    static constexpr u32 MaxContacts = 30;

    void resetContacts() { m_contacts.clear(); }
    // Contacts beyond MaxContacts are dropped.
    void addContact(const SCollidableContact& contact) { m_contacts.push_back(contact); }
    void setPhantomRef(ObjectRef ref) { m_phantomRef = ref; }

    ObjectRef m_phantomRef;
    PhysShape* m_shape = nullptr;
    Vec2d m_pos = Vec2d(0.f, 0.f);
    Vec2d m_prevPos = Vec2d(0.f, 0.f);
    f32 m_angle = 0.f;
    f32 m_z = 0.f;
    FixedArray<SCollidableContact, MaxContacts> m_contacts;
    // A receiver sets it to stop the delivery to further receivers.
    bbool m_stopProcessing = 0;
};

// ---- touch-screen tablet vocabulary: named by data, answered by nobody here.

enum DRCInteractType : u32
{
    DRCInteract_None = 0,
    DRCInteract_Idle = 1,
    DRCInteract_Tap = 2,
    DRCInteract_Punch = 3,
    DRCInteract_PunchWithZ = 4,
    DRCInteract_Drag = 5,
    DRCInteract_Tickle = 6,
    DRCInteract_SlingShot = 7,
    DRCInteract_PunchBurst = 8,
};

struct TouchData
{
    enum State : u32
    {
        Invalid = 0,
        Begin = 1,
        Moving = 2,
        End = 3,
    };

    u32 id = 0;
    Vec2d coordinates = Vec2d(0.f, 0.f);
    Vec2d prevCoordinates = Vec2d(0.f, 0.f);
    Vec2d deltaCoordinates = Vec2d(0.f, 0.f);
    State state = Invalid;
    u32 controllerId = 0xFFFFFFFFu;
};

class EventDRCTapped : public Event
{
    QAN_DECLARE_EVENT(EventDRCTapped, Event)

public:
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    Vec2d m_localPos = Vec2d(0.f, 0.f);
    DRCInteractType m_interactType = DRCInteract_None;
};

class EventDRCSwiped : public Event
{
    QAN_DECLARE_EVENT(EventDRCSwiped, Event)

public:
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    Vec2d m_localPos = Vec2d(0.f, 0.f);
    Vec2d m_dir = Vec2d(0.f, 0.f);
    f32 m_norm = 0.f;
    bbool m_inRegion = 0;
    DRCInteractType m_interactType = DRCInteract_None;
};

class EventDRCSwipeEnd : public Event
{
    QAN_DECLARE_EVENT(EventDRCSwipeEnd, Event)
};

class EventDRCHold : public Event
{
    QAN_DECLARE_EVENT(EventDRCHold, Event)

public:
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    Vec2d m_localPos = Vec2d(0.f, 0.f);
    bbool m_inRegion = 0;
    DRCInteractType m_interactType = DRCInteract_None;
};

class EventQueryAnchorTransform : public Event
{
    QAN_DECLARE_EVENT(EventQueryAnchorTransform, Event)

public:
    Vec3d m_rootPos = Vec3d(0.f, 0.f, 0.f);
    f32 m_rootAngle = 0.f;
    bbool m_isValid = 0;
};

class EventDRCInteract : public Event
{
    QAN_DECLARE_EVENT(EventDRCInteract, Event)

public:
    TouchData m_touchData;
    DRCInteractType m_interactType = DRCInteract_None;
    bbool m_collisionEnable = 1;
};

class EventRequestDRCInteract : public Event
{
    QAN_DECLARE_EVENT(EventRequestDRCInteract, Event)

public:
    bbool m_canInteract = 0;
    DRCInteractType m_interactType = DRCInteract_None;
};

// Registers the tablet events, so that cooked data (a virtual link's list)
// can name them.
void registerTabletEvents(ObjectFactory& factory);

} // namespace QAN
