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

} // namespace QAN
