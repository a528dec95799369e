#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectPath.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorRef.h"
#include "engine/events/Event.h"
#include "gameplay/Player.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class CSerializerObject;
class EventBroadcaster;
class GameManagerConfig_Template;
class GameModeController;
class GameModeParameters;
class GameScreen;
class Pickable;
class SceneConfig;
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

enum GameOperation : u32
{
    GAMEOPERATION_NONE = 0,
    GAMEOPERATION_LOADMAP = 1,
    GAMEOPERATION_LOADCHECKPOINT = 2,
    GAMEOPERATION_SAVECHECKPOINT = 3,
    GAMEOPERATION_RESTARTCHECKPOINT = 4,
};

// Told when a map's world is activated or deactivated.
class Interface_GameManagerEventListener
{
public:
    virtual ~Interface_GameManagerEventListener() = default;
    virtual void onMapEnabled(World* world) = 0;
    virtual void onMapDisabled(World* world) = 0;
};

// The game-independent base of the game's central manager, reached through
// s_instance: players and their controllers, the stack of pause levels, one
// pending checkpoint operation, menu worlds and the player world, map-load
// requests, checkpoints, game-mode controllers and the current game screen.
// Main thread only.
class GameManager : public IEventListener
{
public:
    static constexpr u32 NoIndex = 0xFFFFFFFFu;
    static constexpr u32 AnyOwner = 0xFFFFFFFFu;
    // The camera controllers the generic game layer drives.
    static constexpr u32 CameraMask = 3;
    static constexpr u32 StartButton = 7;
    static constexpr u32 PadButtonCount = 32;

    GameManager();
    ~GameManager() override;
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // ---- listener
    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    // Checkpoint state: an object group around SerializeImpl, which writes
    // nothing in the base.
    virtual void Serialize(CSerializerObject* serializer, u32 flags);
    virtual void SerializeImpl(CSerializerObject*, u32) {}

    // ---- start-up and shut-down
    // "gameconfig" through the alias table, loaded with loadConfig.
    void loadTemplate();
    virtual GameManagerConfig_Template* loadConfig(const Path& path);
    // Player array and free controllers, players, then postLoadInit.
    virtual void init();
    // An empty, always-active player world when there is none.
    virtual void postLoadInit();
    virtual void destroyInternal();
    virtual Player* allocPlayer();
    virtual void unloadGameResources();
    bool hasGameScreen() const { return m_theGameScreen != nullptr; }

    // ---- per frame
    // The pending operation, the pause buttons, menu loading, the game
    // modes, then the engine-clock tapes.
    virtual void update(f32 dt);
    virtual void render() {}
    virtual void onSaveGameInit() {}
    virtual World* getCameraWorld() const { return nullptr; }

    // ---- maps and menus
    virtual int loadMap(const Path& path);
    int getLoadMapRequested() const { return m_loadMapRequested; }
    const Path& getNextMapToLoad() const { return m_nextMapToLoad; }
    void invalidateMapLoadRequest();
    virtual void loadMenus();
    virtual void updateLoading() { updateMenuLoading(); }
    void updateMenuLoading();
    void unloadMenus();
    // One more menu world, loaded elsewhere (a demo map given on the command
    // line); unloaded with the others.
    void addMenuWorld(World* world);
    bool isMenu(const World* world) const;
    bool areMenusLoaded() const { return m_areMenuLoaded != 0; }
    virtual void reloadMap();
    // Drops every actor's kept checkpoint state and the tutorial message.
    virtual void emptyCurrentLevelGameState();
    // Shows (or hides) the save notice of m_saveNotificationActor when the
    // platform allows it, if it is hidden or `force` is set.
    virtual void displaySaveNotification(int visible, int force);
    void setSaveNotificationActor(ObjectRef actor) { m_saveNotificationActor = actor; }
    ObjectRef getSaveNotificationActor() const { return m_saveNotificationActor; }
    // Once a save is over: hides the shown save notice when it has been on
    // screen for at least `minimumSeconds`, so that a quick save is still
    // seen and a finished one never reads as still saving.
    void endSaveNotification(f64 minimumSeconds);
    void broadcastMapEnabled(World* world);
    void broadcastMapDisabled(World* world);
    void addListener(Interface_GameManagerEventListener* listener);
    void removeListener(Interface_GameManagerEventListener* listener);
    int isLoadingVisible() const { return m_loadingScreenActive; }
    virtual f32 getFadeDuration(const StringID&) { return 0.0f; }
    World* getPlayerWorld() const { return m_rPlayerWorld; }

    // ---- pause (owners are controller ids, AnyOwner matching every owner)
    // Pushes `level` above the current top (1), else 0. The system messages
    // pause with menu flag 0 and owner -1.
    virtual int pause(GamePauseLevel level, int displayMenu, u32 controllerId);
    // Pops `level` when it is the top and the owners match (1), else 0.
    virtual int resume(GamePauseLevel level, int hideMenu, u32 controllerId);
    GamePauseLevel getCurrentPauseLevel() const;
    u32 getIndexPauseOwner() const;
    // The top level's owner becomes the main player's controller.
    void setIndexMainPauseOwner(u32 unused);
    void setPause(GamePauseLevel level);
    virtual void enterPause();
    virtual void leavePause();
    virtual void displayPauseMenu(int show);
    virtual void updatePauseMode();
    void checkPlayerPadDisconnected();
    int canPause() const;
    virtual int canDisplayTRCMessages();
    u32 getPauseDepth() const { return m_pauseStack.size(); }

    // ---- pending operation and checkpoints
    void resetToLastCheckpoint(int ignorePlayer);
    void processNextOperation();
    GameOperation getNextOperation() const { return m_nextOperation; }
    virtual void checkpointSave();
    virtual void checkpointLoad(int load);
    virtual void onCheckpointLoaded(Pickable* checkpoint);
    virtual void onReachedCheckpoint(ObjectRef checkpoint, int force);
    // Checkpoint actors of a world (a loader registers them as they load).
    void registerCheckpoint(ObjectRef world, ObjectRef checkpoint);
    void unregisterCheckpoint(ObjectRef checkpoint);
    Actor* getCheckpointFromPath(const ObjectPath& path) const;
    Actor* getCheckpointFromIndex(ObjectRef world, u32 index, int forward) const;
    Actor* getFirstCheckpoint(ObjectRef world) const;
    Actor* getNextCheckpoint(int forward) const;
    Actor* getCurrentCheckpoint() const;
    void setCurrentCheckpoint(Pickable* pickable);
    int canTeleportToNextCheckpoint(int forward) const;
    virtual void requestTeleportToNextCheckpoint(int forward);
    virtual void requestTeleportToCurWorldFirstCheckpoint(int save);
    void teleportToFirstCheckpoint(ObjectRef world, int save);
    void teleportToCheckpoint(Actor* target);
    void teleportPlayer(u32 playerIndex, const Vec2d& pos, f32 sceneZ, f32 angle, int teleportCamera,
                        int resetPlayer);
    const ArchiveMemory* getCheckpointData() const { return m_checkpointData; }

    // ---- game modes
    // Null for a mode without a controller.
    GameModeController* getGameModeController(u32 mode) const;
    // The manager owns the controller from now on; it replaces any other of
    // the same mode.
    void setGameModeController(u32 mode, GameModeController* controller);
    void updateGameModes();
    void playerGameModeHasChanged(Player* player);
    void registerAllGameModeParameters(const vector<GameModeParameters*>& list, const StringID& gameScreen);
    void changePlayerGameMode(Player* player, u32 mode, int sendEvent);
    void changePlayerGameModeWithControllers(Player* player, u32 mode, int sendEvent);

    // ---- game screen
    const StringID& getCurrentGameScreenID() const { return m_currentGameScreenID; }
    void setCurrentGameScreenID(const StringID& id) { m_currentGameScreenID = id; }
    GameScreen* getGameScreen() const { return m_theGameScreen; }
    void setGameScreen(GameScreen* screen) { m_theGameScreen = screen; }

    // ---- players
    u32 getMaxPlayers() const;
    u32 getMaxLocalPlayers() const;
    void initPlayers();
    Player* getPlayer(u32 index) const;
    Actor* getActivePlayer(u32 index) const;
    u32 getPlayerControllerId(u32 index) const;
    Player* getPlayerFromActor(ObjectRef actor, int unused = 0) const;
    Player* getLocalPlayerFromControllerId(u32 controllerId) const;
    virtual int isPadConnected(u32 controllerId) const;
    void connectPlayer(u32 playerIndex, u32 controllerId, int startLevel, int unused);
    void disconnectPlayer(u32 playerIndex);
    virtual u32 changePlayerConnection(int connect, u32 playerIndex, u32 controllerId, int startLevel);
    void activatePlayer(u32 playerIndex);
    void deactivatePlayer(u32 playerIndex);
    u32 getNextAvailablePlayerConnectedController() const;
    virtual u32 getNextAvailablePlayerIndex(int needController);
    virtual void setMainIndexPlayer(u32 index, u32 controllerId);
    u32 getMainIndexPlayer() const { return m_mainIndexPlayer; }
    u32 m_mainIndexPlayer = NoIndex;
    virtual int userSignedInOut(u32 userIndex, int signedIn, int isOnlineChange);
    virtual void changePlayerIdInfoForPlayer(Player* player, const PlayerIDInfo* info);
    const PlayerIDInfo* getPlayerIDInfoFromPlayerIndex(u32 index) const;
    virtual void spawnPlayerActors(const SceneConfig* sceneConfig, const StringID& gameScreen);
    void spawnGameModePlayersActors(u32 gameMode, const StringID& gameScreen);
    const vector<u32>& getAvailablePlayerControllers() const { return m_availablePlayerControllers; }
    // Rich presence of a player; the network services take it when present.
    virtual void updateRichPresenceForPlayer(u32 presenceIndex, u32 userIndex);
    u32 getLastRichPresenceSent() const { return m_lastRichPresenceSent; }

    // Boot-time diagnostics.
    u32 getMenuLoadCount() const { return m_menuLoads; }
    u32 getUpdateCount() const { return m_updates; }

    s32 m_isInPause = 0;
    s32 m_pauseMenuRequested = 1;
    s32 m_cheatIgnoreNextPause = 0;
    u32 m_mainIndexPlayerControllerId = NoIndex;
    u32 m_deconnectedPlayerIndex = NoIndex;
    u32 m_inactiveRichPresenceIndex = 0;
    u32 m_lastRichPresenceIndex = 0;
    s32 m_loadingScreenActive = 0;
    ObjectPath m_firstCheckpointPath;
    ActorRef m_tutorialMsgActor;
    // The game's configuration; null until loadTemplate found it.
    const GameManagerConfig_Template* m_configTemplate = nullptr;

    static GameManager* s_instance;

protected:
    void disableTutorialActor();
    ObjectRef getPlayerWorldRootScene() const;
    // The pause handling of a frame: system pauses, then the Start buttons,
    // which pause only when `allowPause` (a screen that lets the game pause).
    void updatePauseModeImpl(int allowPause);
    void updateGameModesForActivation(Player* player, int active);

    StringID m_currentGameScreenID;
    GameScreen* m_theGameScreen = nullptr;
    vector<GamePauseLevel> m_pauseStack;
    vector<u32> m_pauseControllerStack;
    vector<World*> m_worldMenu;
    ObjectRef m_mainMenuWorld;
    s32 m_areMenuLoaded = 0;
    s32 m_backToTheMainMenuASAP = 0;
    World* m_rPlayerWorld = nullptr;
    s32 m_bIsPlaying = 0;
    s32 m_bInitDone = 0;
    vector<Player*> m_players;
    vector<u32> m_availablePlayerControllers;
    u32 m_availablePlayerLoopIndex = 0;
    struct CheckpointEntry
    {
        ObjectRef m_world;
        ObjectRef m_checkpoint;
    };
    vector<CheckpointEntry> m_checkpoints;
    ObjectRef m_currentCheckpoint;
    ObjectRef m_currentSceneRef;
    GameOperation m_nextOperation = GAMEOPERATION_NONE;
    s32 m_resetIgnorePlayer = 0;
    vector<GameModeController*> m_GameModeControllers;
    ArchiveMemory* m_checkpointData = nullptr;
    ObjectRef m_saveNotificationActor;
    vector<Interface_GameManagerEventListener*> m_listeners;
    s32 m_loadMapRequested = 0;
    Path m_nextMapToLoad;
    s32 m_demoUseMovieLoading = 0;

private:
    EventBroadcaster* m_eventsRegistered = nullptr;
    bool m_configFromDatabase = false;
    Path m_configPath;
    u32 m_menuLoads = 0;
    u32 m_updates = 0;
    u32 m_lastRichPresenceSent = 0;
};

} // namespace QAN
