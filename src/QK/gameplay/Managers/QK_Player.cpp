/*
 * Changes a player's state, coach and on-fire bar, and passes coach changes on to the game
 * manager's coach orders; setState reaches those orders only through setCoachId.
 */
#include "QK/gameplay/Managers/QK_Player.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

namespace QAN
{

QK_Player::QK_Player(QK_PlayerId playerId, QK_CoachId coachId, u64 device, bool fake)
    : m_devices{device, device}, m_playerId(playerId), m_coachId(coachId), m_isFakePlayer(fake ? 1 : 0)
{
}

void QK_Player::setCoachId(QK_CoachId coach)
{
    m_coachId = coach;
    QK_GameManager* game = QK_GameManager::getptr();
    // The coach is already stored here, so without a game manager the player still has it and only
    // the orders stay unchanged.
    if (!game)
        return;
    if (coach == COACH_NONE)
        game->coachsOrderDelete(m_playerId);
    else
        game->coachsOrderAdd(coach, m_playerId);
}

void QK_Player::setState(playerState state)
{
    m_state = state;
    if (state == PLAYER_DISCONNECTED || state == PLAYER_INACTIVE)
    {
        const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        const EGameModule current = modules ? modules->getCurrentGameModule() : EGameModule_Max;
        const bool inSong = current >= EGameModule_GP_Classic && current <= EGameModule_GP_OSC;
        if (!inSong)
            setCoachId(COACH_NONE);
    }
    m_nonActivityTimer = 0.0f;
}

void QK_Player::alterOnFireBar(f32 rating)
{
    if (rating >= 0.75f)
        m_onFireBar += 2;
    else if (rating >= 0.5f)
        m_onFireBar += 1;
    else if (rating >= 0.01f)
        m_onFireBar -= 2;
    else
        m_onFireBar -= 4;
    // The bar is bounded after the step: 19 rated 0.8 becomes 21 and then 20, and 3 rated 0
    // becomes -1 and then 0.
    if (m_onFireBar < 0)
        m_onFireBar = 0;
    else if (m_onFireBar > ON_FIRE_BAR_MAX)
        m_onFireBar = ON_FIRE_BAR_MAX;
}

} // namespace QAN
