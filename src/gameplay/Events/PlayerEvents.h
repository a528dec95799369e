#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

class ObjectFactory;
class Player;
class PlayerInGameInfo;

// The events of the game manager and its players. They carry run-time
// pointers only, so their cooked form is the Event part alone.

// A player connected (start-dead as its joined-before flag) or disconnected
// (start-dead 1, level 0).
class EventPlayerActivationChanged : public Event
{
    QAN_DECLARE_EVENT(EventPlayerActivationChanged, Event)

public:
    EventPlayerActivationChanged() = default;
    EventPlayerActivationChanged(Player* player, s32 startDead, s32 startLevel)
        : m_player(player), m_startDead(startDead), m_startLevel(startLevel)
    {
    }

    Player* m_player = nullptr;
    s32 m_startDead = 0;
    s32 m_startLevel = 0;
};

// Asks an actor without a player controller component for its in-game info.
class EventQueryPlayerInGameInfo : public Event
{
    QAN_DECLARE_EVENT(EventQueryPlayerInGameInfo, Event)

public:
    PlayerInGameInfo* m_inGameInfo = nullptr;
};

// A checkpoint was reached; the sender is the checkpoint actor.
class EventCheckpointReached : public Event
{
    QAN_DECLARE_EVENT(EventCheckpointReached, Event)
};

// The current map was reloaded from its start.
class EventMapRestart : public Event
{
    QAN_DECLARE_EVENT(EventMapRestart, Event)
};

void registerPlayerEvents(ObjectFactory& factory);

} // namespace QAN
