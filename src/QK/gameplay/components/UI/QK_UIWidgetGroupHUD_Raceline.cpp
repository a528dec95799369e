/*
 * Moves a beacon for each in-game player according to the song score and announces new best star
 * counts. linkElement collects the beacon actors by name; from then on Update polls the player
 * records every frame, eases the shown scores and feeds them to the tapes as progress ratios.
 * Stars take another path, arriving as events from the HUD manager and compared with
 * m_nbStarsCurrent. Activation clears the setup flags so the labels play again, and deactivation
 * clears the scores and stars for the next run.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Raceline.h"

#include "QK/gameplay/Events/QK_EventScoreUpdate.h"
#include "QK/gameplay/Events/QK_EventStarUpdate.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Raceline)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Raceline_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Raceline, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Raceline_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupHUD_Raceline_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Raceline();
}

namespace QK_UIWidgetGroupHUD_RacelineImpl
{

// Names belonging to one player: the flags that identify the beacon and its top element when they
// spawn, the tape file driven by the score, and the label that sets that tape up.
struct Slot
{
    const char* beacon;
    const char* top;
    const char* tape;
    const char* setup;
};
const Slot s_slots[PLAYER_MAX] = {{"Player01", "PlayerTop01", "set_player_01.tape", "SET_PLAYER_01"},
                                  {"Player02", "PlayerTop02", "set_player_02.tape", "SET_PLAYER_02"},
                                  {"Player03", "PlayerTop03", "set_player_03.tape", "SET_PLAYER_03"},
                                  {"Player04", "PlayerTop04", "set_player_04.tape", "SET_PLAYER_04"}};

// Centred on 10 with spacings 20, 13.33 and 10.
const f32 s_offsets[4][4] = {
    {10.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 20.0f, 0.0f, 0.0f}, {-3.33f, 10.0f, 23.33f, 0.0f}, {-5.0f, 5.0f, 15.0f, 25.0f}};

const QK_Player* inGamePlayer(u32 slot)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(QK_PlayerId(slot)) : nullptr;
    return player && player->m_state == QK_Player::PLAYER_INGAME ? player : nullptr;
}

bool loadGame()
{
    const Singletons* singletons = Singletons::get();
    return singletons && singletons->m_Config && singletons->m_Config->m_loadGame;
}

} // namespace QK_UIWidgetGroupHUD_RacelineImpl

QK_UIWidgetGroupHUD_Raceline::~QK_UIWidgetGroupHUD_Raceline()
{
    listen(false);
}

// Looks up the x offset by player count and one-based rank: 3 players and rank 2 read
// s_offsets[2][1], which is 10. The range test keeps the zero padding of the shorter rows out of
// reach.
f32 QK_UIWidgetGroupHUD_Raceline::beaconOffset(s32 players, s32 rank)
{
    if (players < 1 || players > 4 || rank < 1 || rank > players)
        return 0.0f;
    return QK_UIWidgetGroupHUD_RacelineImpl::s_offsets[players - 1][rank - 1];
}

// Without a HUD manager the flag stays as it was, so a later call can still register or
// unregister.
void QK_UIWidgetGroupHUD_Raceline::listen(bool on)
{
    QK_HUDManager* hud = QK_HUDManager::getptr();
    if (on == m_listening || !hud)
        return;
    if (on)
    {
        hud->registerEvent(QK_EventStarUpdate::GetClassCRCStatic(), this);
        hud->registerEvent(QK_EventScoreUpdate::GetClassCRCStatic(), this);
    }
    else
    {
        hud->unregisterEvent(QK_EventStarUpdate::GetClassCRCStatic(), this);
        hud->unregisterEvent(QK_EventScoreUpdate::GetClassCRCStatic(), this);
    }
    m_listening = on;
}

void QK_UIWidgetGroupHUD_Raceline::linkElement(const QK_UIWidgetElementSpawnInfo& info)
{
    QK_UIWidgetGroupHUD::linkElement(info);
    using QK_UIWidgetGroupHUD_RacelineImpl::s_slots;
    // An element whose reference no longer resolves is stored as null, and updatePlayersBeacon
    // then skips that slot.
    Actor* element = info.m_ref.getObject() ? info.m_UIElementActor : nullptr;
    for (u32 i = 0; i < PLAYER_MAX; ++i)
    {
        if (info.m_flag == s_slots[i].beacon)
        {
            RacelinePlayer& beacon = m_playersAdvance[i];
            beacon.m_actor = element;
            // The per-frame update reuses y and z from here and replaces x with the offset for the
            // current number of players.
            beacon.m_currentPos = element ? element->getBoundLocalPos() : Vec3d(0.0f, 0.0f, 0.0f);
            beacon.m_tapeName = s_slots[i].tape;
            beacon.m_currentScore = 0.0f;
            return;
        }
        if (info.m_flag == s_slots[i].top)
        {
            m_playersAdvance[i].m_actorTop = element;
            return;
        }
    }
    // Reached by elements that match no slot name; once the tape case is found, the lookup is not
    // repeated.
    if (!m_tapeCase && GetActor())
        m_tapeCase = GetActor()->GetComponent<TapeCase_Component>();
}

void QK_UIWidgetGroupHUD_Raceline::onEvent(Event* event)
{
    QK_UIWidgetGroupHUD::onEvent(event);
    if (const auto* stars = DynamicCast<QK_EventStarUpdate>(event))
    {
        // Only a count above the best so far is animated. With 3 stars showing, an event for 2
        // asks for the players' best instead: if another player still has 3 nothing changes,
        // otherwise the count drops silently and a later third star is announced again.
        if (stars->m_stars > m_nbStarsCurrent)
        {
            m_nbStarsCurrent = stars->m_stars;
            showNewStar();
        }
        else
        {
            checkPlayersStars();
        }
    }
}

void QK_UIWidgetGroupHUD_Raceline::showNewStar()
{
    static const char* const labels[] = {"HUD_Star_1", "HUD_Star_2", "HUD_Star_3", "HUD_Star_4", "HUD_Star_5"};
    if (m_nbStarsCurrent >= 1 && m_nbStarsCurrent <= 5)
        play(labels[m_nbStarsCurrent - 1]);
}

// Can lower the count but not raise it, leaving increases to onEvent, which also plays the star.
// Without a HUD manager the best is 0 and the count is cleared.
void QK_UIWidgetGroupHUD_Raceline::checkPlayersStars()
{
    const QK_HUDManager* hud = QK_HUDManager::getptr();
    const u32 best = hud ? hud->getBestStarsFromPlayers() : 0;
    if (best < m_nbStarsCurrent)
        m_nbStarsCurrent = best;
}

void QK_UIWidgetGroupHUD_Raceline::updateBackground(f32 ratio)
{
    m_backgroundShown = ratio < MIN_BACKGROUND ? MIN_BACKGROUND : ratio;
    if (m_tapeCase)
        m_tapeCase->setCustomProgressionRatioByFilename(m_backgroundShown, "show_bg.tape");
}

// Works in two passes, because the offset of the first beacon already depends on how many players
// there are. Easing example: a beacon at 0.3 with a score of 0.8 and a frame of 0.1 seconds moves
// by 0.5 * 0.1 to 0.35.
void QK_UIWidgetGroupHUD_Raceline::updatePlayersBeacon(f32 dt)
{
    using namespace QK_UIWidgetGroupHUD_RacelineImpl;
    if (!m_beaconInitalized)
    {
        for (const Slot& slot : s_slots)
            play(slot.setup);
        play("SET_BG");
        m_beaconInitalized = 1;
    }
    s32 players = 0;
    for (u32 i = 0; i < PLAYER_MAX; ++i)
        players += inGamePlayer(i) ? 1 : 0;
    // A long frame must not carry a beacon past its score (nor swing it
    // around the score above a factor of 2).
    const f32 factor = dt < 0.0f ? 0.0f : (dt > 1.0f ? 1.0f : dt);
    f32 best = 0.0f;
    s32 rank = 0;
    for (u32 i = 0; i < PLAYER_MAX; ++i)
    {
        RacelinePlayer& beacon = m_playersAdvance[i];
        if (!beacon.m_actor)
            continue;
        const QK_Player* player = inGamePlayer(i);
        if (!player)
        {
            // The eased score is left alone, so a player who returns during the same activation
            // continues from where the beacon stood.
            if (loadGame())
                beacon.m_actor->setBoundLocalPos(Vec3d(ABSENT_X, 0.0f, 0.0f));
            continue;
        }
        // Rank follows slot order, not score: with only the first and third players in game they
        // get ranks 1 and 2 of 2, hence offsets 0 and 20.
        ++rank;
        const f32 score = player->m_songScore > 1.0f ? 1.0f : player->m_songScore;
        best = score > best ? score : best;
        // The beacon closes the gap smoothly, one second's worth per second.
        beacon.m_currentScore += (score - beacon.m_currentScore) * factor;
        if (m_tapeCase)
            m_tapeCase->setCustomProgressionRatioByFilename(beacon.m_currentScore, beacon.m_tapeName.cStr());
        // Storing the count at the first beacon handled makes the layout label play once per
        // change rather than once per beacon.
        if (m_nbPlayerLocal != players)
        {
            m_nbPlayerLocal = players;
            if (players == 1 || players == 2)
                play("HUD_SET_2P");
            else if (players == 3)
                play("HUD_SET_3P");
            else if (players == 4)
                play("HUD_SET_4P");
        }
        beacon.m_actor->setBoundLocalPos(
            Vec3d(beaconOffset(players, rank), beacon.m_currentPos.m_y, beacon.m_currentPos.m_z));
    }
    // Receives the best real score, not an eased one, so the background can run ahead of the
    // beacons. With nobody in game it gets 0 and falls to the minimum.
    updateBackground(best);
}

void QK_UIWidgetGroupHUD_Raceline::Update(f32 dt)
{
    QK_UIWidgetGroupHUD::Update(dt);
    updatePlayersBeacon(dt);
}

void QK_UIWidgetGroupHUD_Raceline::onBecomeActive()
{
    QK_UIWidgetGroupHUD::onBecomeActive();
    listen(true);
    // Clearing both fields makes the next update replay the setup labels and, once a beacon is
    // handled, the layout label.
    m_beaconInitalized = 0;
    m_nbPlayerLocal = 0;
    play("INIT");
}

void QK_UIWidgetGroupHUD_Raceline::onBecomeInactive()
{
    QK_UIWidgetGroupHUD::onBecomeInactive();
    listen(false);
    // Otherwise the next song would stay silent until a player beat the star count of this one.
    m_nbStarsCurrent = 0;
    for (RacelinePlayer& beacon : m_playersAdvance)
        beacon.m_currentScore = 0.0f;
    play("INIT");
}

} // namespace QAN
