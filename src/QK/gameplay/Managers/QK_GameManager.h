#pragma once

#include "gameplay/Managers/GameManager.h"

namespace QAN
{

// The game's central manager. Songs, players and flow join it with the game
// layer; for now it is the generic manager under the game's name, which
// turns the remotes into input devices when the game starts.
class QK_GameManager : public GameManager
{
public:
    QK_GameManager();
    ~QK_GameManager() override = default;
};

} // namespace QAN
