#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

class LyricClip;
class MoveClip;
class PictoClip;
class TimelineBlock;

// The events of a playing song timeline, sent by the timeline manager when the
// beat reaches an item. They are built on the sender's stack and carry
// pointers into the timeline, valid only during delivery. Only the Event part
// is cooked.
//
// The beats are those of the sending brick (its absolute start and its start
// in its own content), not the current beat.
class EventBeat : public Event
{
    QAN_DECLARE_EVENT(EventBeat, Event)

public:
    EventBeat() = default;

    s32 m_absoluteBeat = 0;
    s32 m_localBeat = 0;
};

// A pictogram to show; listeners for EventBeat get it.
class QK_EventPictoClip : public EventBeat
{
    QAN_DECLARE_EVENT(QK_EventPictoClip, EventBeat)

public:
    PictoClip* m_pictoClip = nullptr;
};

// A karaoke scoring region begins; listeners for EventBeat get it.
class QK_EventKaraokeScoring_Region : public EventBeat
{
    QAN_DECLARE_EVENT(QK_EventKaraokeScoring_Region, EventBeat)

public:
    TimelineBlock* m_timelineBlock = nullptr;
};

// The events below carry the beats too, but answer only as Event: a listener
// for EventBeat (the HUD's beat-driven widgets) must not get moves, lyrics or
// gold moves.
class QK_EventMoveClip_Begin : public EventBeat
{
    QAN_DECLARE_EVENT(QK_EventMoveClip_Begin, Event)

public:
    MoveClip* m_moveClip = nullptr;
};

class QK_EventMoveClip_End : public EventBeat
{
    QAN_DECLARE_EVENT(QK_EventMoveClip_End, Event)

public:
    MoveClip* m_moveClip = nullptr;
};

class QK_EventLyricClip_Begin : public EventBeat
{
    QAN_DECLARE_EVENT(QK_EventLyricClip_Begin, Event)

public:
    LyricClip* m_LyricClip = nullptr;
};

class QK_EventLyricClip_End : public EventBeat
{
    QAN_DECLARE_EVENT(QK_EventLyricClip_End, Event)

public:
    LyricClip* m_LyricClip = nullptr;
};

// A gold move block begins: a full gold move, or a cascade (not full).
class QK_EventGoldClip_Begin : public EventBeat
{
    QAN_DECLARE_EVENT(QK_EventGoldClip_Begin, Event)

public:
    TimelineBlock* m_timelineBlock = nullptr;
    s32 m_isFullGoldMove = 1;
};

// A seeking picto brick: forget the pictograms shown so far.
class QK_EventPictoClip_Clear : public Event
{
    QAN_DECLARE_EVENT(QK_EventPictoClip_Clear, Event)
};

// A seeking lyric brick: forget the lines shown so far.
class QK_EventLyricClip_Clear : public Event
{
    QAN_DECLARE_EVENT(QK_EventLyricClip_Clear, Event)
};

class ObjectFactory;
// Adds the timeline's event classes to an events factory.
void registerTimelineEvents(ObjectFactory& factory);

} // namespace QAN
