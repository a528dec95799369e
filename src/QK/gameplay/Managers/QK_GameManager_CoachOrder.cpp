// The game manager's coach orders and the players joining and leaving a song
// or a lobby on their own (drop-in, drop-out).
#include "QK/gameplay/Events/QK_UIEventCoachSelection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachSelection.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Lobby.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"

namespace QAN
{

namespace QK_GameManagerCoachOrder
{

// Sends one coach change to the game modules, or nothing while their manager does not exist. The
// event lives on this stack frame, so a receiver must copy what it needs rather than keep the
// pointer.
void broadcastSelection(QK_UIEventCoachSelection::ECoachSelection mode, QK_PlayerId player, QK_CoachId coach,
                        int position)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    QK_UIEventCoachSelection event;
    event.m_mode = mode;
    event.m_playerID = player;
    event.m_coachID = coach;
    event.m_coachOrderPos = position;
    modules->broadcastEvent(&event);
}

void computeHudPosition()
{
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->computeHudPosition();
}

EGameModule currentModule()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules ? modules->getCurrentGameModule() : EGameModule_Max;
}

// The active screen shown by the current active module, tested by `accept`.
template <typename Accept>
bool currentScreenIs(Accept accept)
{
    // Both the module and the screen must be active, so a screen still opening or closing does not
    // count. Nodes of another kind and nodes without a screen are skipped, which means `accept` is
    // never handed a null pointer.
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const QK_GameModule* module = modules ? modules->getGameModule(modules->getCurrentGameModule()) : nullptr;
    if (!module || module->getStatus() != EGMStatus_Active)
        return false;
    for (u32 i = 0; i < module->getFlowNodeCount(); ++i)
    {
        auto* node = DynamicCast<QK_GM_FlowNodeScreen>(module->getFlowNode(i));
        QK_GameScreen* screen = node ? node->m_screen : nullptr;
        if (screen && screen->getStatus() == EGSStatus_Active && accept(screen))
            return true;
    }
    return false;
}

} // namespace QK_GameManagerCoachOrder

void QK_GameManager::coachsOrderAdd(QK_CoachId coach, QK_PlayerId player)
{
    using namespace QK_GameManagerCoachOrder;
    // The lower bound is tested on the signed value before the cast. A refused coach or player
    // leaves the lists alone and sends no event, but the HUD is still laid out again below.
    if (coach != COACH_NONE && player != PLAYER_NONE && coach >= COACH_0 && u32(coach) < COACH_MOVE_COUNTS)
    {
        // Leaving first keeps a player in one list at most, and it sends a Remove event before the
        // Add. Taking the same coach again moves the player to the back: {0, 1} with player 0
        // added again becomes {1, 0}.
        coachsOrderDelete(player);
        m_coachsOrder[coach].push_back(player);
        QAN_LOG_VERBOSE("coaches: player %d takes coach %d, place %u", s32(player), s32(coach),
                        m_coachsOrder[coach].size() - 1);
        broadcastSelection(QK_UIEventCoachSelection::CoachSelection_Add, player, coach, -1);
    }
    computeHudPosition();
}

void QK_GameManager::coachsOrderDelete(QK_PlayerId player)
{
    using namespace QK_GameManagerCoachOrder;
    for (u32 coach = 0; coach < COACH_MOVE_COUNTS; ++coach)
    {
        vector<QK_PlayerId>& order = m_coachsOrder[coach];
        for (u32 i = 0; i < order.size(); ++i)
        {
            if (order[i] != player)
                continue;
            // The last one takes the hole: the others' order is not kept.
            order[i] = order[order.size() - 1];
            // Removing player 0 from {0, 1, 2} leaves {2, 1}. When the player is already last, the
            // copy above changes nothing and this alone removes him.
            order.pop_back();
            QAN_LOG_VERBOSE("coaches: player %d leaves coach %u", s32(player), coach);
            computeHudPosition();
            // The position is looked up after the removal, so a player who was listed once is
            // reported at -1, the same value an Add sends.
            broadcastSelection(QK_UIEventCoachSelection::CoachSelection_Remove, player, QK_CoachId(coach),
                               coachOrderGetPlayerPosition(QK_CoachId(coach), player));
        }
    }
}

// Empties the lists silently: no event, no HUD update, and the players' own m_coachId stays as it
// was.
void QK_GameManager::coachsOrderClear()
{
    for (vector<QK_PlayerId>& order : m_coachsOrder)
        order.clear();
}

u32 QK_GameManager::coachsOrderCount(QK_CoachId coach) const
{
    const vector<QK_PlayerId>* order = getCoachsOrder(coach);
    return order ? order->size() : 0u;
}

QK_PlayerId QK_GameManager::coachsOrderGetPlayer(QK_CoachId coach, u32 position) const
{
    const vector<QK_PlayerId>* order = getCoachsOrder(coach);
    return (order && position < order->size()) ? (*order)[position] : PLAYER_NONE;
}

// Gives the zero-based place in the coach's list, or -1 both for a coach without a list and for a
// player who is not in it.
int QK_GameManager::coachOrderGetPlayerPosition(QK_CoachId coach, QK_PlayerId player) const
{
    const vector<QK_PlayerId>* order = getCoachsOrder(coach);
    if (!order)
        return -1;
    for (u32 i = 0; i < order->size(); ++i)
        if ((*order)[i] == player)
            return int(i);
    return -1;
}

int QK_GameManager::getNbCoachs() const
{
    // The current song's description gives the count; without one, the
    // count set by hand (0 unless a caller set it).
    const QK_SongDescTemplate* song = getCurrentSongDescTemplate();
    const int coaches = song ? song->m_nbCoach : m_currentSongNbCoach;
    // Tested before the one-coach modes below, so a mash-up with neither a song nor a count set by
    // hand still reports 0, which the joining code takes as "nobody can join".
    if (coaches <= 0)
        return 0;
    const EGameModule module = getCurrentGameplayModule();
    if (module == EGameModule_GP_MashUp || module == EGameModule_GP_PartyMaster)
        return 1;
    // A running workout outside free mode shows one coach whatever the song holds: a song for four
    // gives 1 here, and 4 in free mode.
    if (const QK_SweatManager* workout = QK_SweatManager::getptr())
        if (workout->isActive() && !workout->isFreeMode())
            return 1;
    return coaches;
}

bool QK_GameManager::inGameCoachIsAvailable(QK_CoachId coach) const
{
    // Places are counted from the order lists, not from the players' m_coachId, so the answer is
    // right only while the lists are up to date. One coach takes four players, two coaches take
    // two each, three or more take one each, apart from the trio's exception below.
    const int coaches = getNbCoachs();
    if (coaches <= 0 || coach < COACH_0 || int(coach) >= coaches)
        return false;
    // Every coach takes at least one player: with five or six coaches the
    // plain 4 / n would let nobody dance.
    u32 capacity = 4u / u32(coaches);
    if (capacity == 0)
        capacity = 1;
    const u32 count = coachsOrderCount(coach);
    if (count < capacity)
        return true;
    // In a trio, 4 / 3 rounds down to one place each, which would seat three players. The second
    // place on coach 1 makes it 1 + 2 + 1 = 4.
    return coaches == 3 && coach == COACH_1 && count < 2;
}

void QK_GameManager::inGameAutoAssignCoach(QK_Player* player)
{
    const int coaches = getNbCoachs();
    if (coaches <= 0 || !player)
        return;
    // The search keeps the first coach with the fewest players, since only a strictly smaller
    // count replaces the candidate. Counts of 1, 0, 0 pick coach 1. In OSC a tie goes to coach 1
    // instead of coach 0: with 1, 1, 1 in a trio, that is the coach with a second place.
    QK_CoachId candidate = getCurrentGameplayModule() == EGameModule_GP_OSC ? COACH_1 : COACH_0;
    for (int coach = 0; coach < coaches; ++coach)
        if (coachsOrderCount(QK_CoachId(coach)) < coachsOrderCount(candidate))
            candidate = QK_CoachId(coach);
    if (inGameCoachIsAvailable(candidate))
        player->setCoachId(candidate);
}

void QK_GameManager::inGameAddPlayer(QK_PlayerId id, int dancing, int isIntoLobby)
{
    QK_Player* player = getPlayerById(id);
    // The state test makes repeated calls harmless: the drop-in update can run again and again
    // without giving a player a second coach or replaying the sound.
    if (getNbCoachs() <= 0 || !player || player->m_state == QK_Player::PLAYER_INGAME)
        return;
    player->setState(QK_Player::PLAYER_INGAME);
    // In a lobby, joining changes the state and nothing else; no coach is assigned and no sound is
    // played.
    if (isIntoLobby)
        return;
    if (getNbCoachs() == 1)
        player->setCoachId(COACH_0);
    else if (player->m_coachId != COACH_NONE)
    {
        // m_coachId already names this coach, so the player only has to be put back in the order
        // list. If the place has gone, he gets the least filled coach instead.
        if (inGameCoachIsAvailable(player->m_coachId))
            coachsOrderAdd(player->m_coachId, id);
        else
            inGameAutoAssignCoach(player);
    }
    else if (dancing)
        inGameAutoAssignCoach(player);
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        if (QK_UIWidgetGroupHUD_Player* widget = hud->getPlayerHud(id))
            widget->playIngameJoinSound();
}

void QK_GameManager::inGameUpdatePlayer(QK_PlayerId id, QK_CoachId coach)
{
    QK_Player* player = id == PLAYER_NONE ? nullptr : getPlayerById(id);
    if (!player)
        return;
    // Works as a toggle: choosing the coach already held gives it up. Choosing a full coach
    // changes nothing, so the player keeps the one he had.
    if (player->m_coachId == coach)
        player->setCoachId(COACH_NONE);
    else if (inGameCoachIsAvailable(coach))
        player->setCoachId(coach);
}

// Also true when nobody is in the game, so a caller that needs at least one dancer must check that
// separately.
bool QK_GameManager::inGameAllPlayersReady() const
{
    for (const QK_Player& player : m_players)
        if (player.m_state == QK_Player::PLAYER_INGAME && player.m_coachId == COACH_NONE)
            return false;
    return true;
}

bool QK_GameManager::inGamePlayerHasCoach(QK_PlayerId id) const
{
    const QK_Player* player = getPlayerById(id);
    return player && player->m_coachId != COACH_NONE;
}

bool QK_GameManager::isLobbyIsCurrentGS() const
{
    return QK_GameManagerCoachOrder::currentScreenIs([](QK_GameScreen* screen) {
        return DynamicCast<QK_GS_Lobby>(screen) || DynamicCast<QK_GS_GVX_CoachSelection>(screen);
    });
}

bool QK_GameManager::isLobbyGVXIsCurrentGS() const
{
    return QK_GameManagerCoachOrder::currentScreenIs(
            [](QK_GameScreen* screen) { return DynamicCast<QK_GS_GVX_CoachSelection>(screen) != nullptr; });
}

// Lets waiting players in by one of three routes: a direct start into a map, a running gameplay
// module, or a lobby. The Gavelox coach selection is excluded from the second route so that it
// reaches the third, where players join without a coach and choose one themselves.
void QK_GameManager::inGameDropInDropOut(f32 dt)
{
    using namespace QK_GameManagerCoachOrder;
    const XMLConfig* config = Singletons::get()->m_Config;
    const EGameModule module = currentModule();
    if (config && !config->m_loadGame)
    {
        // Started straight into a map: whoever is connected dances.
        for (u32 i = 0; i < m_players.size(); ++i)
            if (m_players[i].m_state == QK_Player::PLAYER_CONNECTED)
                inGameAddPlayer(m_players[i].m_playerId, 1, 0);
    }
    else if (module >= EGameModule_GP_Classic && module <= EGameModule_GP_OSC && !isLobbyGVXIsCurrentGS())
    {
        for (u32 i = 0; i < m_players.size(); ++i)
        {
            const QK_Player& player = m_players[i];
            // A connected player joins at once, while an inactive one has to shake his device
            // first. Both come in as dancing, so they are given a coach if the least filled one
            // has room.
            const bool shaken = player.m_state == QK_Player::PLAYER_INACTIVE &&
                                padIsShakedSqrNorm(player.getDeviceId(QK_Player::DEVICE_MAIN), SHAKE_THRESHOLD);
            if (player.m_state == QK_Player::PLAYER_CONNECTED || shaken)
                inGameAddPlayer(player.m_playerId, 1, 0);
        }
    }
    else if (isLobbyIsCurrentGS())
    {
        InputAdapter* input = InputAdapter::getptr();
        for (u32 i = 0; i < m_players.size(); ++i)
        {
            const QK_Player& player = m_players[i];
            bool pressed = false;
            if (player.m_state == QK_Player::PLAYER_INACTIVE && input)
            {
                // Cleared on each pass, so the test below reads a defined value even if the
                // adapter fills nothing in, and one player's press cannot carry over to the next.
                PressStatus buttons[32] = {};
                input->getGamePadButtons(3, u32(player.getDeviceId(QK_Player::DEVICE_MAIN)), buttons, 32);
                pressed = buttons[0] == JustPressed;
            }
            if (player.m_state == QK_Player::PLAYER_CONNECTED || pressed)
                inGameAddPlayer(player.m_playerId, 0, 1);
        }
    }
    // Runs after the joins whichever route was taken, even none, so a player let in during this
    // update is already in the game when activity is checked.
    if (m_allowAutoDeconnection)
        checkPlayersStillActive(dt);
}

} // namespace QAN
