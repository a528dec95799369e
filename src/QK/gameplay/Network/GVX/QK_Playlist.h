#pragma once

#include "core/Types.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class QK_Playlist_Data;
class QK_Playlist_Data_Wii;

// The online dance floor's shared, server-timed playlist. It owns the
// playlist data (the console's, over the dance-floor client). This form has
// the game manager's start-up, frame and tear-down calls, the clock
// conversion and the refresh times the data asks of it; the action loop
// that asks the service for time, playlist and statistics comes with the
// mode's screens, so the data is asked nothing yet and it is never busy.
class QK_Playlist : public EventBroadcaster
{
public:
    // Seconds between two refreshes of the connected players' count.
    static constexpr f64 PLAYER_REFRESH_INTERVAL = 30.0;

    QK_Playlist();
    ~QK_Playlist() override;

    static void create();
    static void destroy();
    static QK_Playlist* getptr() { return s_instance; }

    void init();
    void update(f32 dt);
    bool isBusy() const { return false; }
    bool isInitialised() const { return m_initialised != 0; }

    QK_Playlist_Data* getPlaylistData() const;
    QK_Playlist_Data_Wii* getPlaylistDataWii() const { return m_playlistData; }

    // Local time: the system adapter's clock in seconds.
    static f64 getLocalTime();
    // Server milliseconds in local seconds, through the offset of the last
    // synchronisation (local minus server, -1 before any).
    f64 convertServerTimeToLocalTime(u64 serverMs) const;
    f64 getCurrentSongEndTime() const { return m_currentSongEndTime; }
    // Asks the data for a fresh count when it is due (every 30 s); answers
    // the data's count.
    u32 getNbConnectedPlayers();
    void resetNbPlayerRefreshTime() { m_nextNbPlayerRefreshTime = getLocalTime() + PLAYER_REFRESH_INTERVAL; }
    void refreshUnlockTime();
    f64 getUnlockTime() const { return m_unlockTime; }
    // The countries of the world statistics go to the online module's party
    // statistics; that module comes with the mode's screens.
    void updateCountriesMet() {}

private:
    QK_Playlist_Data_Wii* m_playlistData = nullptr;
    f64 m_currentSongEndTime = 0.0;
    f64 m_unlockTime = 0.0;
    f64 m_nextNbPlayerRefreshTime = 0.0;
    s64 m_serverTimeOffset = -1;
    int m_initialised = 0;
    static QK_Playlist* s_instance;
};

} // namespace QAN
