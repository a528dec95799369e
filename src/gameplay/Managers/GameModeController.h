#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"

namespace QAN
{

class GameModeParameters;
class Player;

// The referee of one game mode: which players may enter it, and the
// parameters of the current game screen for it. Games derive their modes.
class GameModeController
{
public:
    explicit GameModeController(u32 gameMode) : m_gameMode(gameMode) {}
    virtual ~GameModeController();
    GameModeController(const GameModeController&) = delete;
    GameModeController& operator=(const GameModeController&) = delete;

    virtual void update() {}
    virtual void playerGameModeHasChanged(Player*) {}
    virtual void onCheckpointLoaded(ObjectRef /*checkpoint*/) {}
    virtual void playerActivationChanged(Player*, int /*active*/) {}
    virtual void onPlayerActorsSpawned(const StringID& /*gameScreen*/) {}
    virtual int isTeleportToNextCheckpointLocked(int /*forward*/) { return 0; }
    virtual void onMapRestart() {}
    // Accepts (non-zero) or refuses the parameters just copied in.
    virtual int initParameters() { return 1; }
    virtual void onParametersDestroyed() {}

    // Keeps a copy of the parameters for the screen; the first registration
    // for a screen wins, one for another screen replaces the copy.
    void registerGameModeParameters(const GameModeParameters* params, const StringID& gameScreen);
    int isPlayerCanChangeToCurMode(Player* player) const;
    int requestPlayerModeChange(Player* player, int registerIfNot);
    void removePlayerModeChangeRequest(Player* player);
    void destroyParameters();

    u32 getGameMode() const { return m_gameMode; }
    const GameModeParameters* getParameters() const { return m_parameters; }
    const vector<Player*>& getPlayerModeChangeRequests() const { return m_PlayerModeChangeRequests; }

protected:
    u32 m_gameMode;
    bbool m_active = 0;
    GameModeParameters* m_parameters = nullptr;
    StringID m_parametersGameScreen;
    vector<Player*> m_PlayerModeChangeRequests;
};

} // namespace QAN
