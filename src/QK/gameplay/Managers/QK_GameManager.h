#pragma once

#include "gameplay/Managers/GameManager.h"

namespace QAN
{

// The game's central manager. Songs, players and flow join it with the game
// layer; it turns the remotes into input devices when the game starts, and
// each frame runs the generic manager's update, then the conductor (Menu
// score, then Gameplay score).
class QK_GameManager : public GameManager
{
public:
    // Makes the player-tracking manager, which lives as long as the game.
    QK_GameManager();
    ~QK_GameManager() override;

    void update(f32 dt) override;
    // The game decides itself when its Start button may pause: its screens
    // always let it.
    void updatePauseMode() override;
    int canDisplayTRCMessages() override { return 1; }

    // A remote that connects plays as the player of its own index. One that
    // goes away keeps its player: the system message about the lost remote
    // asks whether the player stays.
    void updatePadConnections();
};

} // namespace QAN
