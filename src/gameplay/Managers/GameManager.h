#pragma once

#include "core/Types.h"
#include "gameplay/Player.h"

namespace QAN
{

class GameManagerConfig_Template;
class World;

// Pause levels, lowest first: a level pauses everything a lower one does.
enum GamePauseLevel : s32
{
    GamePauseLevel_NONE = 0,
    GamePauseLevel_CUTSCENE = 1,
    GamePauseLevel_MENU = 2,
    GamePauseLevel_TRC = 3,
    GamePauseLevel_BINK = 4,
    GamePauseLevel_MAX = 5,
};

// The generic game manager: players, pause levels and the game's menus. The
// game's own manager derives from it; s_instance is null until it exists.
class GameManager
{
public:
    static constexpr u32 MaxLocalPlayers = 4;

    GameManager();
    virtual ~GameManager();

    virtual void update(f32 dt);
    virtual void render() {}
    virtual void onSaveGameInit() {}
    // Creates and loads one world per menu of the game configuration; the
    // menus come with the game's configuration, so there are none yet.
    virtual void loadMenus() { ++m_menuLoads; }
    virtual void unloadGameResources() {}

    // The world whose scenes are searched for objects by name; the game's
    // manager names it, the generic one has none.
    virtual World* getCameraWorld() const { return nullptr; }

    u32 getMenuLoadCount() const { return m_menuLoads; }
    u32 getUpdateCount() const { return m_updates; }

    // The controller that owns the pause, -1 when nobody does.
    s32 getIndexPauseOwner() const { return m_indexPauseOwner; }
    void setIndexMainPauseOwner(u32 controllerIndex) { m_indexPauseOwner = s32(controllerIndex); }
    // The local player playing with that controller, or null.
    Player* getLocalPlayerFromControllerId(u32 controllerId);
    // Connects the player of that index to the controller, or (connect
    // false) leaves the player without one. An index out of range does nothing.
    virtual void changePlayerConnection(bool connect, u32 playerIndex, u32 controllerId, s32 flag);

    // Pushes `level` when it is above the current one (1), else 0. The
    // system messages pause with menu flag 0 and owner -1.
    virtual int pause(GamePauseLevel level, int displayMenu, u32 controllerId);
    // Pops `level` when it is the current one (1), else 0.
    virtual int resume(GamePauseLevel level, int hideMenu, u32 controllerId);
    GamePauseLevel getCurrentPauseLevel() const;
    // Whether the running flow lets system messages show. Nothing gates them
    // until game screens say otherwise.
    virtual int canDisplayTRCMessages() { return 1; }
    virtual void setMainIndexPlayer(u32 playerIndex, u32 controllerId);

    s32 m_isInPause = 0;
    // Set while the loading screen shows: only urgent system messages appear.
    s32 m_loadingScreenActive = 0;
    u32 m_mainIndexPlayer = 0;
    // The main player's controller, which the statistics are read for.
    u32 m_mainIndexPlayerControllerId = 0;
    // The game's configuration; null until the game has loaded it.
    const GameManagerConfig_Template* m_configTemplate = nullptr;

    static GameManager* s_instance;

private:
    u32 m_menuLoads = 0;
    u32 m_updates = 0;
    s32 m_indexPauseOwner = -1;
    GamePauseLevel m_pauseStack[GamePauseLevel_MAX] = {};
    u32 m_pauseDepth = 0;
    Player m_players[MaxLocalPlayers];
};

} // namespace QAN
