#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class Actor;
class QK_UIWidgetGroupHUD_Player;

// The song HUD's manager: the HUD widget groups alive, where each player's
// panel sits for the song's coaches and who among the dancers holds the lead
// (the crown). HUD widgets and game modes register on it for the HUD's
// events; it never listens itself. Main thread only.
class QK_HUDManager : public EventBroadcaster
{
public:
    // A challenger this close to the leader's song score (or above it).
    static constexpr f32 CHALLENGE_MARGIN = 0.015f;
    // Nobody takes the first lead at or below this song score.
    static constexpr f32 FIRST_LEAD_FLOOR = 0.03f;
    // Seconds a challenger must stay ahead to take the lead by any margin.
    static constexpr f32 TAKEOVER_DELAY = 5.0f;

    QK_HUDManager();
    ~QK_HUDManager() override;

    static void create();
    static void destroy();
    static QK_HUDManager* getptr() { return s_instance; }

    void onEvent(Event* /*event*/) override {}
    virtual void init() { resetGameplay(); }
    // The lead runs in the gameplay modules from the classic one to the
    // on-stage one, the battle excepted.
    virtual void update(f32 dt);

    void resetGameplay();
    void registerUIWidgetGroup(Actor* actor);
    void unregisterUIWidgetGroup(Actor* actor);
    const vector<Actor*>& getRegisteredWidgets() const { return m_RegisteredWidgets; }
    u32 getBestStarsFromPlayers() const;
    // Shows (non-zero) or hides the pause symbol of every HUD pause icon.
    void showPauseIcon(int show);
    // The widget of the player among those in the HUD screen's world;
    // PLAYER_NONE finds the first free one.
    QK_UIWidgetGroupHUD_Player* getPlayerHud(QK_PlayerId id) const;
    void setPlayerHud(QK_PlayerId id);

    void computeHudPosition();
    void computeHudCoachSolo();
    void computeHudCoachDuo();
    void computeHudCoachTrio();
    void computeHudCoachQuatuor();
    void computeHudCoachQuintet() { computeHudCoachSextet(); }
    void computeHudCoachSextet();

    void computeTheLead(f32 dt);
    int challengerExist(QK_PlayerId id) const;
    QK_PlayerId challengerSurpassLead(f32 margin) const;
    bool aChallengerIsBetter() const { return challengerSurpassLead(0.0f) != PLAYER_NONE; }
    u32 countInGamePlayers() const;
    void resetLeadSystem();

    QK_PlayerId getLeaderPlayer() const { return m_leaderPlayer; }
    int leaderHasCrown() const { return m_leaderHasCrown; }
    f32 getTimerChallenger() const { return m_timerChallenger; }
    const vector<QK_PlayerId>& getChallengers() const { return m_challengers; }

private:
    // Sets the panel of the player at x when the game manager knows him.
    void placePlayer(QK_PlayerId id, f32 x);
    // The follower of the coach at that place, PLAYER_NONE past the end.
    static QK_PlayerId follower(u32 coach, u32 index);
    static u32 followerCount(u32 coach);
    void removeChallengerAt(u32 index);
    void clearChallengers();

    static QK_HUDManager* s_instance;

    vector<Actor*> m_RegisteredWidgets;
    QK_PlayerId m_leaderPlayer = PLAYER_NONE;
    int m_leaderHasCrown = 0;
    f32 m_timerChallenger = 0.0f;
    vector<QK_PlayerId> m_challengers;
};

} // namespace QAN
