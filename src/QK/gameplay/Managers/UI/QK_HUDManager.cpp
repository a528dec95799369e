/*
 * Keeps the list of live HUD widget groups, lays out the player panels along the screen and
 * decides each frame who wears the crown. Widgets register their actor, and the other methods find
 * panels by searching that list. computeHudPosition() binds a panel to each player and then places
 * it by the number of coaches and the coaches' order kept by the game manager. update() drives
 * computeTheLead(), which compares song scores and tells the panels which lead animation to play.
 * Two digest streams, added and removed with the singleton, record what is shown.
 */
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_PauseIcon.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Raceline.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Vumeter.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "platform/digest/StateDigest.h"

#include <cstring>

namespace QAN
{

QK_HUDManager* QK_HUDManager::s_instance = nullptr;

namespace QK_HUDManagerImpl
{

// INVALID_STREAM means "not added"; create() and destroy() test it so that a stream is added once
// and removed once.
digest::StreamId s_digestStream = digest::INVALID_STREAM;
digest::StreamId s_widgetsStream = digest::INVALID_STREAM;
// The widgets' state last folded: the stream takes a frame only when it
// differs, so it stands still while nothing on the HUD moves.
u64 s_widgetsShown = 0;

EGameModule currentModule()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules ? modules->getCurrentGameModule() : EGameModule_Max;
}

// A missing world or root scene gives a default ObjectRef, so callers can compare results without
// null checks of their own.
ObjectRef rootSceneOf(World* world)
{
    const Scene* root = world ? world->getRootScene() : nullptr;
    return root ? root->getUID() : ObjectRef();
}

QK_UIWidgetGroupHUD_Player* widgetOf(const Actor* actor)
{
    return actor ? actor->GetComponent<QK_UIWidgetGroupHUD_Player>() : nullptr;
}

// What the players see of the coaches each frame: every coach's order, then
// each HUD panel's player and place, then who holds the lead.
void foldDigest(digest::Hasher& out, void*)
{
    const QK_HUDManager* hud = QK_HUDManager::getptr();
    const QK_GameManager* game = QK_GameManager::getptr();
    if (game)
        for (u32 coach = 0; coach < QK_GameManager::COACH_MOVE_COUNTS; ++coach)
        {
            // The count goes in ahead of the players so that the split between coaches shows:
            // followers 1, 2 for the first coach and 3 for the second fold as 2, 1, 2, 1, 3, which
            // differs from 1, 1, 2, 2, 3.
            out.u32v(game->coachsOrderCount(QK_CoachId(coach)));
            for (u32 i = 0; i < game->coachsOrderCount(QK_CoachId(coach)); ++i)
                out.s32v(game->coachsOrderGetPlayer(QK_CoachId(coach), i));
        }
    if (!hud)
        return;
    for (const Actor* actor : hud->getRegisteredWidgets())
        if (const QK_UIWidgetGroupHUD_Player* widget = widgetOf(actor))
        {
            out.s32v(widget->m_playerId);
            out.f32v(widget->m_positionX);
        }
    out.s32v(hud->getLeaderPlayer());
    out.s32v(hud->leaderHasCrown());
}

// The state of the song HUD's smaller widgets a player sees: the race
// gauge (its stars, fill and each beacon's score), the gold move's pending
// announcements and the labels it asked, the pause symbol, and the karaoke
// meter and phrase rating.
u64 widgetsState(const QK_HUDManager& hud)
{
    digest::Hasher state;
    for (const Actor* actor : hud.getRegisteredWidgets())
    {
        // Registration accepts a null actor, so every walk over the list has to allow for one.
        if (!actor)
            continue;
        if (const auto* raceline = actor->GetComponent<QK_UIWidgetGroupHUD_Raceline>())
        {
            state.u32v(raceline->m_nbStarsCurrent);
            state.f32v(raceline->m_backgroundShown);
            for (const RacelinePlayer& beacon : raceline->m_playersAdvance)
                state.f32v(beacon.m_currentScore);
        }
        if (const auto* gold = actor->GetComponent<QK_GoldMoveComponent>())
        {
            state.u32v(u32(gold->m_goldAspiList.size()));
            state.u32v(u32(gold->m_goldExplodeList.size()));
            const vector<const char*>& labels = gold->getLabelHistory();
            state.u32v(u32(labels.size()));
            // Only the newest label is hashed, but together with the history's length: asking the
            // same label twice still changes the state.
            if (!labels.empty())
                state.bytes(labels.back(), std::strlen(labels.back()));
        }
        if (const auto* icon = actor->GetComponent<QK_UIWidgetGroupHUD_PauseIcon>())
            state.s32v(icon->m_shown);
        if (const auto* meter = actor->GetComponent<QK_UIWidgetGroupHUD_Vumeter>())
        {
            state.s32v(meter->m_micIsActive);
            state.f32v(meter->m_volumeShown);
        }
        if (const auto* rating = actor->GetComponent<QK_UIWidgetGroupHUD_LyricsScoreFeedback>())
            state.s32v(rating->m_lastScoreLevel);
    }
    return state.value();
}

void foldWidgets(digest::Hasher& out, void*)
{
    // With no manager the state counts as 0, the same value create() starts from. An unchanged
    // state returns before anything is written to the hasher.
    const QK_HUDManager* hud = QK_HUDManager::getptr();
    const u64 shown = hud ? widgetsState(*hud) : 0;
    if (shown == s_widgetsShown)
        return;
    s_widgetsShown = shown;
    out.u64v(shown);
}

} // namespace QK_HUDManagerImpl

QK_HUDManager::QK_HUDManager() : EventBroadcaster(String8("QK_HUDManager")) {}

QK_HUDManager::~QK_HUDManager()
{
    // destroy() has already cleared the pointer by the time it deletes; this covers an instance
    // deleted directly, and leaves the pointer alone when another instance holds it.
    if (s_instance == this)
        s_instance = nullptr;
}

void QK_HUDManager::create()
{
    // A second call keeps the existing manager along with its registered widgets.
    if (s_instance)
        return;
    s_instance = new (MemoryId::mId_Singleton) QK_HUDManager();
    using namespace QK_HUDManagerImpl;
    if (s_digestStream == digest::INVALID_STREAM)
        s_digestStream = digest::addStream("hud", &foldDigest);
    if (s_widgetsStream == digest::INVALID_STREAM)
    {
        // Cleared before the stream is added: a state left from an earlier manager could equal the
        // first new one and keep it from being folded.
        s_widgetsShown = 0;
        s_widgetsStream = digest::addStream("hudwidgets", &foldWidgets);
    }
}

void QK_HUDManager::destroy()
{
    using namespace QK_HUDManagerImpl;
    // The folds go first, while the manager they read still exists.
    if (s_digestStream != digest::INVALID_STREAM)
    {
        digest::removeFold(s_digestStream);
        s_digestStream = digest::INVALID_STREAM;
    }
    if (s_widgetsStream != digest::INVALID_STREAM)
    {
        digest::removeFold(s_widgetsStream);
        s_widgetsStream = digest::INVALID_STREAM;
    }
    QK_HUDManager* instance = s_instance;
    // Cleared before the delete, so getptr() already answers null while the destructor runs.
    s_instance = nullptr;
    deleteCategory(instance);
}

void QK_HUDManager::update(f32 dt)
{
    const EGameModule module = QK_HUDManagerImpl::currentModule();
    // The range test leans on the enum's order: a module inserted between the two bounds gets the
    // lead system unless it is excluded here like the battle.
    if (module >= EGameModule_GP_Classic && module <= EGameModule_GP_OSC && module != EGameModule_GP_Battle)
        computeTheLead(dt);
}

void QK_HUDManager::resetGameplay()
{
    // Only forgets the challengers and the leader; it sends nothing to their panels, unlike
    // clearChallengers() and resetLeadSystem().
    m_challengers.clear();
    m_leaderPlayer = PLAYER_NONE;
}

void QK_HUDManager::registerUIWidgetGroup(Actor* actor)
{
    // Registering twice is harmless: an actor is listed once, so one call to
    // unregisterUIWidgetGroup() is enough to drop it.
    for (const Actor* present : m_RegisteredWidgets)
        if (present == actor)
            return;
    m_RegisteredWidgets.push_back(actor);
}

void QK_HUDManager::unregisterUIWidgetGroup(Actor* actor)
{
    for (u32 i = 0; i < m_RegisteredWidgets.size(); ++i)
        if (m_RegisteredWidgets[i] == actor)
        {
            // erase() keeps the order of the others, which matters because getPlayerHud() returns
            // the first match. The loop has to end here since the indices have shifted.
            m_RegisteredWidgets.erase(m_RegisteredWidgets.begin() + i);
            return;
        }
}

u32 QK_HUDManager::getBestStarsFromPlayers() const
{
    u32 best = 0;
    for (const Actor* actor : m_RegisteredWidgets)
        if (const QK_UIWidgetGroupHUD_Player* widget = QK_HUDManagerImpl::widgetOf(actor))
            if (widget->m_debugNbStars > best)
                best = widget->m_debugNbStars;
    return best;
}

void QK_HUDManager::showPauseIcon(int show)
{
    for (const Actor* actor : m_RegisteredWidgets)
        if (QK_UIWidgetGroupHUD_PauseIcon* icon = actor ? actor->GetComponent<QK_UIWidgetGroupHUD_PauseIcon>() : nullptr)
            icon->showPauseIcon(show);
}

QK_UIWidgetGroupHUD_Player* QK_HUDManager::getPlayerHud(QK_PlayerId id) const
{
    using namespace QK_HUDManagerImpl;
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_GameScreen* hudScreen = modules ? modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_HUD) : nullptr;
    // Panels of the same player may be registered from other worlds, so a panel counts only if its
    // world has the same root scene as the HUD screen's. Without that screen the expected
    // reference is the default one, and only panels with no root scene can match.
    const ObjectRef expected = hudScreen ? rootSceneOf(hudScreen->getWorld()) : ObjectRef();
    for (const Actor* actor : m_RegisteredWidgets)
    {
        QK_UIWidgetGroupHUD_Player* widget = widgetOf(actor);
        // A non-null widget implies a non-null actor, as widgetOf() returns null for a null one;
        // the test order protects the getWorld() call.
        if (widget && widget->m_playerId == id && rootSceneOf(actor->getWorld()) == expected)
            return widget;
    }
    return nullptr;
}

// Binds a panel to the player and resets its place. A panel the player already has is reused, so
// repeated calls do not consume more; otherwise the first free one is taken. When none is free,
// the player simply goes without.
void QK_HUDManager::setPlayerHud(QK_PlayerId id)
{
    QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(id);
    if (!widget)
    {
        widget = getPlayerHud(PLAYER_NONE);
        if (widget)
            widget->m_playerId = id;
    }
    if (widget)
        widget->m_positionX = -1.0f;
}

QK_PlayerId QK_HUDManager::follower(u32 coach, u32 index)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->coachsOrderGetPlayer(QK_CoachId(coach), index) : PLAYER_NONE;
}

u32 QK_HUDManager::followerCount(u32 coach)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->coachsOrderCount(QK_CoachId(coach)) : 0u;
}

void QK_HUDManager::placePlayer(QK_PlayerId id, f32 x)
{
    QK_GameManager* game = QK_GameManager::getptr();
    // The PLAYER_NONE test is essential: getPlayerHud(PLAYER_NONE) would find a free panel and
    // move it. It also lets the layouts below pass on the result of follower() unchecked when a
    // coach has nobody.
    if (id == PLAYER_NONE || !game || !game->getPlayerById(id))
        return;
    if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(id))
        widget->setPosition(x);
}

void QK_HUDManager::computeHudPosition()
{
    // Binding must precede the layout, because placePlayer() only finds panels that already carry
    // the player's id. It also resets them all to -1, the value kept by any panel the layout does
    // not reach.
    for (s32 id = PLAYER_0; id <= PLAYER_5; ++id)
        setPlayerHud(QK_PlayerId(id));
    const QK_GameManager* game = QK_GameManager::getptr();
    // With no game manager or no coach, no layout runs.
    switch (game ? game->getNbCoachs() : 0)
    {
    case 1: computeHudCoachSolo(); break;
    case 2: computeHudCoachDuo(); break;
    case 3: computeHudCoachTrio(); break;
    case 4: computeHudCoachQuatuor(); break;
    case 5: computeHudCoachQuintet(); break;
    case 6: computeHudCoachSextet(); break;
    default: break;
    }
}

void QK_HUDManager::computeHudCoachSolo()
{
    // Places for the four dancing players only; a guest id stays unplaced.
    static const f32 places[PLAYER_MAX] = {0.2f, 0.4f, 0.6f, 0.8f};
    for (u32 i = 0; i < followerCount(0); ++i)
    {
        const QK_PlayerId id = follower(0, i);
        // Places go by player id, not by rank in the coach's order: id 2 sits at 0.6 even when
        // dancing alone. The range test keeps any other id from indexing outside the table.
        if (id >= PLAYER_0 && id < PLAYER_MAX)
            placePlayer(id, places[id]);
    }
}

void QK_HUDManager::computeHudCoachDuo()
{
    const bool battle = QK_HUDManagerImpl::currentModule() == EGameModule_GP_Battle;
    // By number of followers (1 to 3), for the left and the right coach.
    static const f32 left[3][3] = {{0.25f}, {0.2f, 0.4f}, {0.1f, 0.25f, 0.4f}};
    static const f32 right[3][3] = {{0.75f}, {0.6f, 0.8f}, {0.6f, 0.75f, 0.9f}};
    static const f32 leftBattle[2] = {0.15f, 0.30f};
    static const f32 rightBattle[2] = {0.70f, 0.85f};
    for (u32 coach = 0; coach < 2; ++coach)
    {
        const u32 count = followerCount(coach);
        // The tables have rows for one to three followers only, so other counts must not reach the
        // count - 1 index.
        if (count == 0 || count > 3)
            continue;
        // Two followers of the right coach use row 1, at 0.6 and 0.8; in a battle the pair stands
        // at 0.70 and 0.85 instead.
        const f32* places = (coach == 0 ? left : right)[count - 1];
        if (count == 2 && battle)
            places = coach == 0 ? leftBattle : rightBattle;
        for (u32 i = 0; i < count; ++i)
            placePlayer(follower(coach, i), places[i]);
    }
}

void QK_HUDManager::computeHudCoachTrio()
{
    // The outer coaches show their first follower only. The middle one has 0.5 for a single
    // follower, while two stand on either side of it at 0.4 and 0.6.
    placePlayer(follower(0, 0), 0.2f);
    const u32 middle = followerCount(1);
    if (middle == 1)
        placePlayer(follower(1, 0), 0.5f);
    else if (middle == 2)
    {
        placePlayer(follower(1, 0), 0.4f);
        placePlayer(follower(1, 1), 0.6f);
    }
    placePlayer(follower(2, 0), 0.8f);
}

void QK_HUDManager::computeHudCoachQuatuor()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return;
    // Up to four players, each coach owns a fixed place: the third coach's follower sits at 0.6
    // even if the second coach has none.
    if (game->getPlayerCount() <= 4)
    {
        static const f32 places[4] = {0.2f, 0.4f, 0.6f, 0.8f};
        for (u32 coach = 0; coach < 4; ++coach)
            placePlayer(follower(coach, 0), places[coach]);
        return;
    }
    // More records than places on a line of four: six places in listing
    // order; a seventh listed follower stays unplaced.
    static const f32 places[6] = {0.1f, 0.25f, 0.4f, 0.6f, 0.75f, 0.9f};
    // Runs on across the coaches instead of restarting for each. With 2, 1, 2 and 1 followers, the
    // third coach's first one has listed at 3 and gets 0.6.
    u32 listed = 0;
    for (u32 coach = 0; coach < 4; ++coach)
        for (u32 i = 0; i < followerCount(coach); ++i, ++listed)
            if (listed < 6)
                placePlayer(follower(coach, i), places[listed]);
}

// Also serves five coaches. A coach without a follower leaves a gap at its place, since
// placePlayer() ignores PLAYER_NONE; the others do not close up.
void QK_HUDManager::computeHudCoachSextet()
{
    static const f32 places[6] = {0.1f, 0.25f, 0.4f, 0.6f, 0.75f, 0.9f};
    for (u32 coach = 0; coach < 6; ++coach)
        placePlayer(follower(coach, 0), places[coach]);
}

// Returns the index, which removeChallengerAt() takes, or -1 when absent. Index 0 is a valid hit,
// so test the sign and not the truth of the result.
int QK_HUDManager::challengerExist(QK_PlayerId id) const
{
    for (u32 i = 0; i < m_challengers.size(); ++i)
        if (m_challengers[i] == id)
            return int(i);
    return -1;
}

// Finds the highest-scoring challenger strictly above the leader's score plus the margin. With the
// leader at 0.50, a margin of 0.015 rejects 0.51 and accepts 0.52; a margin of 0 accepts both and
// returns the one at 0.52. Equal scores go to the one listed first. Without a known leader the
// answer is PLAYER_NONE.
QK_PlayerId QK_HUDManager::challengerSurpassLead(f32 margin) const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* leader = (game && m_leaderPlayer != PLAYER_NONE) ? game->getPlayerById(m_leaderPlayer) : nullptr;
    if (!leader)
        return PLAYER_NONE;
    f32 best = 0.0f;
    QK_PlayerId found = PLAYER_NONE;
    for (QK_PlayerId id : m_challengers)
    {
        const QK_Player* challenger = game->getPlayerById(id);
        if (challenger && challenger->m_songScore > leader->m_songScore + margin && challenger->m_songScore > best)
        {
            best = challenger->m_songScore;
            found = id;
        }
    }
    return found;
}

u32 QK_HUDManager::countInGamePlayers() const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getPlayerCountByState(QK_Player::PLAYER_INGAME) : 0u;
}

void QK_HUDManager::resetLeadSystem()
{
    if (m_leaderPlayer == PLAYER_NONE)
        return;
    // The panel is looked up by the leader's id, so it has to be told before that id is forgotten.
    if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(m_leaderPlayer))
        widget->loseTheLead();
    m_leaderPlayer = PLAYER_NONE;
}

void QK_HUDManager::removeChallengerAt(u32 index)
{
    // Overwrites the entry with the last one and shortens the list, so the order is not kept. The
    // index must be valid. computeTheLead() can call this inside its loop because it walks the
    // players, not the challengers.
    m_challengers[index] = m_challengers[m_challengers.size() - 1];
    m_challengers.pop_back();
}

void QK_HUDManager::clearChallengers()
{
    // Stops the approach animation on each panel while the ids are still known, then empties the
    // list.
    for (QK_PlayerId id : m_challengers)
        if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(id))
            widget->winningTheLead(0);
    m_challengers.clear();
}

void QK_HUDManager::computeTheLead(f32 dt)
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return;
    // A leader the game manager no longer knows yields null too, which sends the call to the
    // first-lead part at the end.
    const QK_Player* leader = m_leaderPlayer != PLAYER_NONE ? game->getPlayerById(m_leaderPlayer) : nullptr;
    if (leader)
    {
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            const QK_Player& player = game->getPlayerByIndex(i);
            const QK_PlayerId id = player.m_playerId;
            // With the leader at 0.50, players in the game from 0.485 upwards are challengers.
            // There is no upper limit: someone already ahead must be listed as well, as takeovers
            // are picked from this list.
            const bool challenging = player.m_state == QK_Player::PLAYER_INGAME && id != m_leaderPlayer &&
                                     player.m_songScore >= leader->m_songScore - CHALLENGE_MARGIN;
            const int index = challengerExist(id);
            if (challenging)
            {
                // The animation starts only on entering the list, not on every frame the player
                // stays close.
                if (index < 0)
                {
                    m_challengers.push_back(id);
                    if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(id))
                        widget->winningTheLead(1);
                }
            }
            else if (index >= 0)
            {
                // A challenger who took the lead last frame is still listed and leaves the list
                // here. Its panel is skipped, because winningTheLead(0) is meant for players who
                // fell back, not for the one now wearing the crown.
                if (id != m_leaderPlayer)
                    if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(id))
                        widget->winningTheLead(0);
                removeChallengerAt(u32(index));
            }
        }
        // Once the leader is cleared, challengerSurpassLead() answers PLAYER_NONE for the rest of
        // this call, so nobody inherits the crown now; the next call looks for a first leader
        // among those still playing.
        if (leader->m_state != QK_Player::PLAYER_INGAME)
        {
            if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(m_leaderPlayer))
                widget->loseTheLead();
            m_leaderPlayer = PLAYER_NONE;
            m_leaderHasCrown = 0;
            m_timerChallenger = 0.0f;
        }
        // The timer measures how long the leader has been beaten by somebody, not by one given
        // challenger. A single frame with nobody ahead puts it back to 0, and it stops growing
        // once the delay is reached.
        if (!m_challengers.empty() && aChallengerIsBetter())
        {
            if (m_timerChallenger < TAKEOVER_DELAY)
                m_timerChallenger += dt;
        }
        else
            m_timerChallenger = 0.0f;
        // Two ways to take over from a leader at 0.50: a challenger at 0.52 is past the margin and
        // wins at once, while one at 0.51 wins only after the timer has reached 5 seconds.
        QK_PlayerId newLeader = challengerSurpassLead(CHALLENGE_MARGIN);
        if (newLeader == PLAYER_NONE && m_timerChallenger >= TAKEOVER_DELAY)
            newLeader = challengerSurpassLead(0.0f);
        if (newLeader != PLAYER_NONE)
        {
            if (m_leaderPlayer != PLAYER_NONE)
                if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(m_leaderPlayer))
                    widget->loseTheLead();
            if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(newLeader))
                widget->winTheLead();
            QAN_LOG_VERBOSE("hud: player %d takes the lead from player %d", s32(newLeader), s32(m_leaderPlayer));
            m_leaderPlayer = newLeader;
            m_leaderHasCrown = 1;
            m_timerChallenger = 0.0f;
        }
        // A lead means nothing with one dancer or none. This comes last, so it also takes back a
        // crown handed over just above.
        if (countInGamePlayers() <= 1)
        {
            if (m_leaderPlayer != PLAYER_NONE)
                if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(m_leaderPlayer))
                    widget->loseTheLead();
            clearChallengers();
            m_leaderPlayer = PLAYER_NONE;
            m_leaderHasCrown = 0;
            m_timerChallenger = 0.0f;
        }
        return;
    }

    QK_PlayerId best = PLAYER_NONE;
    f32 bestScore = 0.0f;
    // A lone dancer never gets a first lead; best then stays PLAYER_NONE and the method ends
    // below.
    if (countInGamePlayers() > 1)
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            const QK_Player& player = game->getPlayerByIndex(i);
            if (player.m_state != QK_Player::PLAYER_INGAME)
                continue;
            // Both comparisons are strict: a score of exactly 0.03 does not qualify, and of two
            // equal scores the first in player order wins.
            if (player.m_songScore > bestScore && player.m_songScore > FIRST_LEAD_FLOOR)
            {
                best = player.m_playerId;
                bestScore = player.m_songScore;
            }
            QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(player.m_playerId);
            // Nobody can be approaching a lead that no one holds. The panel itself is asked, not
            // m_challengers, since resetGameplay() may have emptied that list while the animation
            // was running.
            if (widget && widget->isPlayingAnim(String8("HUD_LEADER_GETTING")))
                widget->winningTheLead(0);
        }
    if (best == PLAYER_NONE)
        return;
    if (QK_UIWidgetGroupHUD_Player* widget = getPlayerHud(best))
        widget->winTheLead();
    // The list can still hold the challengers of a leader who left; they are dropped so that the
    // next call rebuilds it against the new leader's score.
    clearChallengers();
    QAN_LOG_VERBOSE("hud: player %d takes the first lead", s32(best));
    m_leaderPlayer = best;
    m_leaderHasCrown = 1;
    m_timerChallenger = 0.0f;
}

} // namespace QAN
