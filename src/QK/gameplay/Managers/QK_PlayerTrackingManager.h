#pragma once

#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class PlayerTrackingEvent;

// Where game screens report what players did. Events go out through the
// engine's event manager, so whoever listens there for their class hears
// them; this broadcaster's own listener table is not used.
class QK_PlayerTrackingManager : public EventBroadcaster
{
public:
    QK_PlayerTrackingManager();
    ~QK_PlayerTrackingManager() override;

    // The one instance, made by the game manager at its start.
    static void create();
    static void destroy();
    static QK_PlayerTrackingManager* getptr() { return s_instance; }

    void init() {}
    // Synchronous delivery through the engine's event manager; nothing when
    // there is none.
    void broadcast(PlayerTrackingEvent* event);

private:
    static QK_PlayerTrackingManager* s_instance;
};

} // namespace QAN
