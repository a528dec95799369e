#pragma once

#include "gameplay/Managers/GameManager.h"

namespace QAN
{

// The game's central manager. Songs, players and flow join it with the game
// layer; for now it is the generic manager under the game's name.
class QK_GameManager : public GameManager
{
public:
    QK_GameManager() = default;
    ~QK_GameManager() override = default;
};

} // namespace QAN
