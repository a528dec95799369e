#pragma once

#include "core/Types.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

// The online dance floor's shared, server-timed playlist. Least form: the
// game manager's start-up, frame and tear-down calls only; its data object
// and action loop come with the online dance floor, so it is never busy.
class QK_Playlist : public EventBroadcaster
{
public:
    QK_Playlist();
    ~QK_Playlist() override;

    static void create();
    static void destroy();
    static QK_Playlist* getptr() { return s_instance; }

    void init() { m_initialised = 1; }
    void update(f32 dt);
    bool isBusy() const { return false; }
    bool isInitialised() const { return m_initialised != 0; }

private:
    int m_initialised = 0;
    static QK_Playlist* s_instance;
};

} // namespace QAN
