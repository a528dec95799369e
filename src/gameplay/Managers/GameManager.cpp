#include "gameplay/Managers/GameManager.h"

namespace QAN
{

GameManager* GameManager::s_instance = nullptr;

GameManager::GameManager()
{
    s_instance = this;
}

GameManager::~GameManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void GameManager::update(f32)
{
    ++m_updates;
}

} // namespace QAN
