#include "gameplay/Managers/GameManager.h"

#include "engine/tapes/TapeMetronome.h"

namespace QAN
{

GameManager* GameManager::s_instance = nullptr;

GameManager::GameManager()
{
    for (u32 i = 0; i < MaxLocalPlayers; ++i)
        m_players[i].m_index = i;
    s_instance = this;
}

GameManager::~GameManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void GameManager::update(f32 dt)
{
    ++m_updates;
    // After the game modes: the engine-clock tapes play the frame's state.
    TapeMetronome::get().update(dt);
}

Player* GameManager::getLocalPlayerFromControllerId(u32 controllerId)
{
    if (controllerId == Player::NoController)
        return nullptr;
    for (Player& player : m_players)
        if (player.m_controllerId == controllerId)
            return &player;
    return nullptr;
}

void GameManager::changePlayerConnection(bool connect, u32 playerIndex, u32 controllerId, s32)
{
    if (playerIndex >= MaxLocalPlayers)
        return;
    m_players[playerIndex].m_controllerId = connect ? controllerId : Player::NoController;
}

int GameManager::pause(GamePauseLevel level, int, u32)
{
    if (level <= getCurrentPauseLevel() || level >= GamePauseLevel_MAX || m_pauseDepth >= GamePauseLevel_MAX)
        return 0;
    m_pauseStack[m_pauseDepth++] = level;
    m_isInPause = 1;
    return 1;
}

int GameManager::resume(GamePauseLevel level, int, u32)
{
    if (m_pauseDepth == 0 || m_pauseStack[m_pauseDepth - 1] != level)
        return 0;
    --m_pauseDepth;
    m_isInPause = m_pauseDepth != 0 ? 1 : 0;
    return 1;
}

GamePauseLevel GameManager::getCurrentPauseLevel() const
{
    return m_pauseDepth != 0 ? m_pauseStack[m_pauseDepth - 1] : GamePauseLevel_NONE;
}

void GameManager::setMainIndexPlayer(u32 playerIndex, u32 controllerId)
{
    m_mainIndexPlayer = playerIndex;
    m_mainIndexPlayerControllerId = controllerId;
}

} // namespace QAN
