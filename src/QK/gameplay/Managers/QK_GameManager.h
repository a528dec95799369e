#pragma once

#include "QK/gameplay/Managers/EBootSequenceStep.h"
#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"
#include "gameplay/Managers/GameManager.h"

#include <random>

namespace QAN
{

class QK_SongDatabaseEntry;
class QK_SongDescTemplate;

class Actor;
class QK_MenuAsset;
class QK_BlockFlowComponent;
class QK_DebugTriggerPlayer;
class QK_GameManagerConfig_Template;
class QK_PlayerJourney;
class SoundDictionary;
class StringID;
class TapePlayer;
class TRCMessage_Base;
class World;
enum SoundChannel : u32;

// The class of a move rating: 4 from 5.0, 3 from 0.75, 2 from 0.5, 1 from
// 0.01, else 0.
u32 getFeedBackFromScore(f32 rating);

// A song asked for from outside the menus; the module manager hands it to
// the main menu (its configuration 2) once the catalogue is ready.
struct QK_DirectLaunchSong
{
    String8 m_songName;
    EGameModule m_gameMode = EGameModule_GP_Classic;
    int m_startBeat = 0;
    int m_useLobby = 0;
};

// A console user signed in on a profile slot, locally or online.
struct TSignedUserInfo
{
    int signed_local = 0;
    int signed_online = 0;
    String8 name;
};

// The game's central manager: it owns the players, what is played (the song
// and gameplay-module queues), the pause counter and the move counters,
// creates every game-side manager in a fixed order, and drives them each
// frame. Main thread only, but for the pause-disable counter's lock.
class QK_GameManager : public GameManager, public ISavable
{
public:
    static constexpr u32 COACH_MOVE_COUNTS = 6;
    static constexpr u32 RATING_CLASSES = 5;
    // Seconds a song must run before a pause request is heard.
    static constexpr f64 PAUSE_HOLD_OFF = 3.0;
    // Seconds without shaking that take a dancing player out of the song.
    static constexpr f32 INACTIVITY_TIMEOUT = 30.0f;
    // Squared acceleration (g^2) from which a remote counts as shaken.
    static constexpr f32 SHAKE_THRESHOLD = 2.0f;
    static constexpr s32 SHAKE_MOVED_LEVEL = 10;
    static constexpr s32 SHAKE_MAX_LEVEL = 50;

    // A song and the beat it starts at.
    struct SongStartConfig
    {
        const QK_SongDatabaseEntry* m_songEntry = nullptr;
        int m_startBeat = 0;
    };

    struct OptionSettings
    {
        int m_pictoOption = 1;
        int m_feedbackOption = 1;
        int m_helpScreensOption = 1;
        int m_autoDanceOption = 1;
    };

    // Told the name of each start-up, frame and tear-down step as it runs.
    using StepObserver = void (*)(const char* step, void* context);

    QK_GameManager();
    ~QK_GameManager() override;

    // The one game manager, null while there is none.
    static QK_GameManager* getptr() { return s_qkInstance; }
    static QK_GameManager* get() { return s_qkInstance; }
    // A new manager in GameManager::s_instance (the game interface's start-up).
    static void create();
    // Releases the manager's data, deletes it and clears GameManager::s_instance;
    // without a manager nothing happens.
    static void destroy();
    static void setStepObserver(StepObserver observer, void* context);

    // ---- life cycle
    GameManagerConfig_Template* loadConfig(const Path& path) override;
    // The start-up order; called once by the game interface's start-up.
    void init() override;
    void postLoadInit() override { GameManager::postLoadInit(); }
    void update(f32 dt) override;
    void render() override {}
    void unloadGameResources() override;
    void destroyInternal() override;
    void onEvent(Event* event) override;
    int canDisplayTRCMessages() override;
    // The save adapter has started: the game's save checks or creates its
    // files, then reads the save; update hands it to the savables once read.
    void onSaveGameInit() override;
    // The result of handing the save read at start-up to the savables, -1
    // while it is not read yet (or there is no save system).
    int getStartupLoadResult() const { return m_startupLoadResult; }
    QK_PlayerJourney* getPlayerJourney() const { return m_playerJourney; }
    // This console signs no user in on its profile slots: every slot answers
    // signed out with no name (tests set their own).
    TSignedUserInfo getSignedInUserInfo(u32 slot) const { return slot < 4 ? m_signedUsers[slot] : TSignedUserInfo(); }
    TSignedUserInfo m_signedUsers[4];

    // Runs the boot steps up to `step` that have not run yet.
    void bootSequenceInit(EBootSequenceStep step);
    // The configured song-database scene (the editor's in editor mode), for
    // the configuration's edition.
    void initSongDatabase();
    EBootSequenceStep getBootSequenceStep() const { return m_bootSequenceStep; }
    // Polled by the boot flow: every start-up database and cache is ready.
    bool isReadyToStart();
    // The on-disc albums' covers, asked for once while the game starts.
    void fillCoverMenuAsset();
    void releaseCoverMenuAsset();
    bool checkForCoverLoaded() const;
    void eventsRegistration();
    void eventsUnregistration();

    // The configuration loadConfig kept, null before.
    const QK_GameManagerConfig_Template* getConfigTemplate() const { return m_qkConfigTemplate; }
    // A configuration made by the caller (tests, tools), kept as if loaded.
    void setConfigTemplate(const QK_GameManagerConfig_Template* config);

    // ---- players (records stay once made: a player who leaves keeps his)
    u32 getPlayerCount() const { return m_players.size(); }
    // `index` below getPlayerCount().
    QK_Player& getPlayerByIndex(u32 index) { return m_players[index]; }
    const QK_Player& getPlayerByIndex(u32 index) const { return m_players[index]; }
    // The records themselves, for the camera managers' seating.
    vector<QK_Player>& getPlayerVector() { return m_players; }
    QK_Player* getPlayerById(QK_PlayerId id);
    const QK_Player* getPlayerById(QK_PlayerId id) const;
    u32 getPlayerCountByState(QK_Player::playerState state) const;
    // Records not disconnected.
    u32 getNbPlayersConnected() const;
    // -1 for no such player.
    QK_CoachId getCoachId(QK_PlayerId id) const;
    u64 getDeviceId(QK_Player::DeviceType type, QK_PlayerId id) const;
    QK_PlayerId getPlayerId(QK_Player::DeviceType type, u64 device) const;
    QK_PlayerId getPlayerId(u64 device) const;
    // Index of the first record using the device in either slot, else -1.
    int checkPadExist(u64 device) const;
    void resetPlayerScores();
    // The in-game player with the best song score (ties drawn); PLAYER_0
    // when the best is 0 or nobody dances.
    QK_PlayerId computeWinnerIndex();
    // The generator of every draw among players; seeded for reproducible runs.
    void seedRandom(u32 seed) { m_random.seed(seed); }
    String8 getPlayerName(QK_PlayerId id) const;
    void allowAutoDeconnection(int allow);
    // Routes a player-relative channel of the tape's sound sets to the
    // speaker of the player's remote.
    void useSoundDictionnary(SoundChannel channel, QK_PlayerId id, TapePlayer* tapePlayer);
    // Adds a copy of the record, kept in player-id order; PLAYER_NONE is ignored.
    void connectPlayer(const QK_Player& player);
    void disconnectPlayer(u32 index);
    void checkNewDevices();
    void checkDevicesStillConnected();
    void updatePadMoved(f32 dt);
    void checkPlayersStillActive(f32 dt);
    // A dancing player taken out of the song: inactive, out of every coach order.
    void inGameDeletePlayer(QK_PlayerId id);
    bool padIsShakedSqrNorm(u64 device, f32 threshold) const;
    bool padIsMoved(u64 device) const;
    bool padAnyStickTriggered(u64 device) const;
    s32 getPadShakeLevel(u32 pad) const { return pad < m_playerAccelBuffer.size() ? m_playerAccelBuffer[pad] : 0; }
    // Players dancing a coach, in joining order (a coach past the sixth has none).
    void coachsOrderAdd(QK_CoachId coach, QK_PlayerId player);
    void coachsOrderDelete(QK_PlayerId player);
    const vector<QK_PlayerId>* getCoachsOrder(QK_CoachId coach) const;
    // Empties every coach order, telling nobody.
    void coachsOrderClear();
    // Players dancing the coach; 0 for a coach outside 0 to 5.
    u32 coachsOrderCount(QK_CoachId coach) const;
    // PLAYER_NONE past the end of the order (or for no such coach).
    QK_PlayerId coachsOrderGetPlayer(QK_CoachId coach, u32 position) const;
    // -1 when the player does not dance that coach.
    int coachOrderGetPlayerPosition(QK_CoachId coach, QK_PlayerId player) const;
    // Coaches of the current song in the current mode: 0 without a song,
    // 1 in the mash-up and party-master modes and in a fitness programme.
    int getNbCoachs() const;
    // The coach count of the current song's description, 0 while there is
    // no current song description.
    void setCurrentSongNbCoach(int count) { m_currentSongNbCoach = count; }
    int getCurrentSongNbCoach() const { return m_currentSongNbCoach; }

    // ---- joining and leaving a song or a lobby (drop-in, drop-out)
    void inGameAddPlayer(QK_PlayerId id, int dancing, int isIntoLobby);
    // Choosing one's own coach again leaves it; a full coach changes nothing.
    void inGameUpdatePlayer(QK_PlayerId id, QK_CoachId coach);
    bool inGameAllPlayersReady() const;
    bool inGamePlayerHasCoach(QK_PlayerId id) const;
    // At most max(1, 4 / coaches) players a coach; the middle one of three
    // takes two.
    bool inGameCoachIsAvailable(QK_CoachId coach) const;
    // The least followed coach, from coach 1 in the on-stage modes.
    void inGameAutoAssignCoach(QK_Player* player);
    // Every frame: connected (and shaking or pressing) players join the song
    // or the lobby on screen; idle dancers leave.
    void inGameDropInDropOut(f32 dt);
    // The current module is active and shows a lobby (a camera-less lobby
    // or the dance floor's coach choice) in an active screen.
    bool isLobbyIsCurrentGS() const;
    bool isLobbyGVXIsCurrentGS() const;
    // Players of the generic layer follow the pads.
    void updatePadConnections();

    // ---- the song being danced
    void resetGameplaySession();
    void setGameplayProgressRatio(f32 ratio) { m_gameplayProgressRatio = ratio; }
    f32 getGameplayProgressRatio() const { return m_gameplayProgressRatio; }
    // Ignored for a coach past the sixth.
    void addCoachMaxMoves(QK_CoachId coach, u32 count);
    void addCoachMaxGoldMoves(QK_CoachId coach, u32 count);
    // 0 for a coach past the sixth.
    u32 getCoachMaxMoves(QK_CoachId coach) const;
    u32 getCoachMaxGoldMoves(QK_CoachId coach) const;
    // Ignored for PLAYER_NONE and ids past the table.
    void addPlayerMoveEval(QK_PlayerId player, f32 rating);
    u32 getPlayerMoveEval(QK_PlayerId player, u32 ratingClass) const;

    // The map name of the song being played; empty while none is chosen
    // (then the first loaded timeline stands for the song).
    void setCurrentSongMapName(const String8& name) { m_currentSongMapName = name; }
    const String8& getCurrentSongMapName() const { return m_currentSongMapName; }
    bool hasCurrentSong() const { return !m_currentSongMapName.isEmpty(); }

    // ---- song queue: the first entry is the current song, and it is only
    // dropped for a successor
    void setCurrentSongEntry(const QK_SongDatabaseEntry* entry, int startBeat);
    void pushSongEntry(const QK_SongDatabaseEntry* entry, int startBeat);
    bool popNextSongEntry();
    bool isNextSongQueued() const { return m_songStartConfigs.size() > 1; }
    const QK_SongDatabaseEntry* getCurrentSongEntry() const;
    // The current song entry's description; null without one.
    const QK_SongDescTemplate* getCurrentSongDescTemplate() const;
    int getSongStartBeat() const;

    // ---- gameplay-module queue, the same way; never empty
    void setCurrentGameplayModule(EGameModule module);
    void pushGameModule(EGameModule module);
    bool popNextGameModule();
    EGameModule getCurrentGameplayModule() const { return m_gameplayModules[0]; }
    u32 getGameplayModuleCount() const { return m_gameplayModules.size(); }
    static SongGameMode gameplayModuleToSongGameMode(EGameModule module);
    int getPictoTrackOffset() const { return m_pictoTrackOffset; }
    int getLyricTrackOffset() const { return m_lyricTrackOffset; }
    // This game's root for its own version, the song database's otherwise.
    String8 getRootMapPath(int version) const;
    const QK_DirectLaunchSong* getDirectLaunch() const { return m_directLaunch; }
    // The manager keeps its own copy until the tear-down.
    void setDirectLaunch(const QK_DirectLaunchSong& request);

    // ---- block flows by lower-case song name
    void registerBlockFlow(QK_BlockFlowComponent* component);
    // Drops every flow of the component's song.
    void unRegisterBlockFlow(QK_BlockFlowComponent* component);
    QK_BlockFlowComponent* getBlockFlow(const String8& mapName, int partyMasterMode);

    // ---- cameras world
    void initCamerasWorld();
    void destroyCamerasWorld();
    // The online floor's two cameras lead (main, always active), or the
    // default two, back at their initial places.
    void switchToGVXCameras();
    void switchToDefaultCameras();
    // The cameras named "Camera_QK_GVX" and "Camera_QK_GVX_Remote" (online)
    // or the others become the main and always-active ones; actors without
    // a camera component are left alone.
    static void switchCameras(const vector<Actor*>& cameras, bool online);
    World* getCameraWorld() const override { return m_camerasWorld; }
    const vector<Actor*>& getCamerasActors() const { return m_camerasActors; }

    // ---- pause
    // 0 disables, anything else enables; requests nest.
    void setPauseEnable(int active);
    bool isPauseEnable() const { return m_disablePauseCounter == 0; }
    // Starts the hold-off after a song launch.
    void initDelayPause();
    // True during the hold-off; the first call after it clears the time stamp.
    bool isDelayPause();
    // System pauses (the HOME menu) become a pause of the game at the top level.
    void updatePauseMode() override;

    // ---- how-to popups
    // The first time a kind of play is met (help screens on), its how-to
    // popup is asked for: true when one was newly due.
    bool displayHowTo(SongGameMode mode);
    bool isDisplayingHowTo() const { return m_displayingHowTo != 0; }
    u32 getHowToFlags() const { return m_howToFlags; }
    // The close callback of a how-to popup; `userData` is the manager.
    static void howToPopupCallback(const StringID& id, TRCMessage_Base* message, void* userData);

    // ---- game-wide flags
    void setRequiresNetworkConnection(int on) { m_requiresNetworkConnection = on; }
    int requiresNetworkConnection() const { return m_requiresNetworkConnection; }
    void setAutodanceRecorded(int on) { m_autodanceRecorded = on; }
    int isAutodanceRecorded() const { return m_autodanceRecorded; }
    void setAutodanceAborted(int on) { m_autodanceAborted = on; }
    int isAutodanceAborted() const { return m_autodanceAborted; }
    void setLiveControlRegulationActive(int on) { m_liveControlRegActive = on; }
    int isLiveControlRegulationActive() const { return m_liveControlRegActive; }
    void setOnlineInteraction(int on) { m_onlineInteractionEnabled = on; }
    // False whenever the console forbids network communication: the
    // console's restriction wins over the game's own flag.
    bool isOnlineInteractionEnabled() const;
    int isPublicCheatCodeEnabled() const { return m_publicCheatCodeEnabled; }
    int isHiddenCheatCodeEnabled() const { return m_hiddenCheatCodeEnabled; }
    String8 getRelatedAlbumPrelobby() const { return m_relatedAlbumNamePrelobby; }
    void setRelatedAlbumPrelobby(const String8& name) { m_relatedAlbumNamePrelobby = name; }
    // The month's mash-ups and their avatars become available.
    void activatePublicCheatCode();
    // Saving stops; every hidden or locked mode of every song (but the maps
    // the configuration keeps back) becomes available.
    void activateHiddenCheatCode();

    // ---- options
    const OptionSettings& getOptionSettings() const { return m_optionSettings; }
    bool isShopPausedByGameManager() const { return m_ShopIsPausedByGameManager != 0; }

    // ---- dancer cards (ids grow along the list)
    // A card with the next id (the last card's + 1, 0 for the first); its id.
    int createNewDancercard(const String8& _name, u32 _country, const String8& _countryCode,
                            const String8& _ageBracket, const String8& _gender, u64 _avatarId, bool _autoGenerated);
    // The first card with that id, else null.
    QK_Dancercard* getDancercard(int id);
    // The player's slot card takes him back; nothing for PLAYER_NONE or a
    // slot without its card.
    void linkPlayerToDefaultDancercard(QK_PlayerId player);
    // Loads the avatar scene of the configuration (boot step Secondary).
    void initAvatarDatabase();
    // The record version last written or read; the cards' encodings follow it.
    u32 getSaveVersion() const { return m_saveVersion; }

    static constexpr u32 SAVE_VERSION = 15;
    static constexpr u32 USER_DANCERCARD_COUNT = 8;
    enum eOptionId : s32
    {
        PictoOption = 0,
        FeedbackOption = 1,
        HelpScreensOption = 2,
        AutoDanceOption = 3,
    };
    // The four slot cards, auto-generated, named after their slot.
    void createDefaultDancercard();
    // A card in the first free user slot; null when all eight are taken.
    QK_Dancercard* addNewUserDancerCard(const String8& _name, u32 _country, const String8& _countryCode,
                                        const String8& _ageBracket, const String8& _gender, u64 _avatarId,
                                        bool _autoGenerated);
    // The last card with the id goes, its user slots freed and its player
    // back on his slot card; nothing for an unknown id.
    void deleteDancercard(int id);
    bool isDancercardDefault(int id) const;
    // Never for a player past the fourth; a slot card only for its own
    // player; a linked user card for nobody.
    bool isDancercardAvailableForPlayer(const QK_Dancercard& card, QK_PlayerId player) const;
    // The next (or previous) card the current card's player may take,
    // wrapping round; the current card when none is free.
    QK_Dancercard* getAvailableDancercard(int id, int _findNext);
    QK_Dancercard* getPreviousDancercard(int id) { return getAvailableDancercard(id, 0); }
    QK_Dancercard* getNextDancercard(int id) { return getAvailableDancercard(id, 1); }
    u32 getDancercardCreatedNumbers() const;
    u32 getUserDancerCardsNumbers() const;
    vector<QK_Dancercard>::iterator beginDancercard() { return m_dancercards.begin(); }
    vector<QK_Dancercard>::iterator endDancercard() { return m_dancercards.end(); }
    u32 getDancercardCount() const { return m_dancercards.size(); }
    int getDefaultDancercardId(QK_PlayerId slot) const
    {
        return (slot >= PLAYER_0 && slot < PLAYER_MAX) ? m_defaultDancerCard[slot] : -1;
    }
    int getUserDancercardId(u32 slot) const { return slot < USER_DANCERCARD_COUNT ? m_userDancerCards[slot] : -1; }
    void setOptions(int picto, int feedback, int helpScreens, int autoDance);
    // 0 for an id that is no option.
    int getOption(int id) const;
    int isVortaTitleScreenActivated() const { return m_bVortaTitleScreenActivated; }
    void setVortaTitleScreenActivated(int on) { m_bVortaTitleScreenActivated = on; }
    // Whether the remote may record a dance clip of this song.
    int isAutodanceAllowed() const { return m_autodanceAllowed; }
    void setAutodanceAllowed(int allowed) { m_autodanceAllowed = allowed; }
    // Online interaction allowed for the session (a parental code typed).
    int isOnlineInteractionAllowed() const { return m_onlineInteraction; }
    void setOnlineInteractionAllowed(int allowed) { m_onlineInteraction = allowed; }
    // The choreography mode: 1 while an on-stage song is danced. Written by
    // the on-stage flow only; nothing in the game reads it back yet.
    int getChoreoMode() const { return m_choreoMode; }
    void setChoreoMode(int mode) { m_choreoMode = mode; }
    // Save data of an earlier edition exists for one of the game codes.
    bool isPreviousQKSavegameDetected(const char* const* ids, u32 count) const;
    // The game codes of the earlier editions, in three lists of 4, 5 and 8.
    static const char* const* getPreviousQKGameCodes(u32 list, u32& count);

    // ---- the game manager's save record: the cards and the options
    int onSaving(ArchiveMemory* archive) override;
    // A record that does not hold together (a version past ours, a count
    // past the bytes left or the eight user slots, a truncation) is refused
    // whole: cards and options stay as they were.
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return 40; }

private:
    void sortPlayers();
    // Hands the save to the savables once the adapter has read it.
    void updateStartupLoad();
    void updateShopConnectionPause();
    EGameModule currentModule() const;
    static void step(const char* name);
    static void alterOnFireBarOf(QK_Player& player, f32 rating) { player.alterOnFireBar(rating); }
    bool padConnected(u64 device) const;

    static QK_GameManager* s_qkInstance;
    static StepObserver s_stepObserver;
    static void* s_stepContext;

    f64 m_pauseDelay = 0.0;
    const QK_GameManagerConfig_Template* m_qkConfigTemplate = nullptr;
    int m_pictoTrackOffset = 8;
    int m_lyricTrackOffset = 20;
    map<String8, vector<QK_BlockFlowComponent*>> m_blockFlowComponents;
    World* m_camerasWorld = nullptr;
    vector<Actor*> m_camerasActors;
    QK_DirectLaunchSong* m_directLaunch = nullptr;
    vector<SongStartConfig> m_songStartConfigs;
    vector<EGameModule> m_gameplayModules;
    vector<QK_Player> m_players;
    f32 m_gameplayProgressRatio = 0.0f;
    u32 m_coachMaxMoves[COACH_MOVE_COUNTS] = {};
    u32 m_coachMaxGoldMoves[COACH_MOVE_COUNTS] = {};
    u32 m_playerMoveEvals[PLAYER_ID_COUNT][RATING_CLASSES] = {};
    vector<QK_PlayerId> m_coachsOrder[COACH_MOVE_COUNTS];
    EBootSequenceStep m_bootSequenceStep = EBootSequence_NA;
    int m_askForAllCoverLoading = 0;
    vector<QK_MenuAsset*> m_coverAssetList;
    int m_allowAutoDeconnection = 1;
    SoundDictionary* m_soundDic = nullptr;
    u32 m_disablePauseCounter = 0;
    OSMutex m_csPause;
    vector<s32> m_playerAccelBuffer;
    f32 m_playerAccelTimer = 0.0f;
    OptionSettings m_optionSettings;
    QK_PlayerJourney* m_playerJourney = nullptr;
    int m_ShopIsPausedByGameManager = 0;
    int m_choreoMode = 0;
    u32 m_howToFlags = 0;
    int m_displayingHowTo = 0;
    bool m_eventsRegistered = false;
    std::minstd_rand m_random{1u};

    String8 m_currentSongMapName;
    bool m_moveInterfaceCreated = false;
    bool m_karaokeCreated = false;
    bool m_saveManagerCreated = false;
    bool m_highScoresCreated = false;
    bool m_qktvTrackerCreated = false;
    bool m_clipSlotsCreated = false;
    bool m_startupLoadPending = false;
    // The avatar database made here, and its catalogue logged once ready.
    void logAvatarDatabaseOnceReady();
    bool m_avatarDatabaseCreated = false;
    bool m_avatarDatabaseLogged = false;
    int m_startupLoadResult = -1;
    bool m_flowManagersCreated = false;
    // Plays the debug buttons' triggers of menu scenes.
    QK_DebugTriggerPlayer* m_debugTriggerPlayer = nullptr;
    bool m_menuAssetsCreated = false;
    bool m_coverWidgetFactoryCreated = false;
    int m_currentSongNbCoach = 0;
    bool m_hudManagerCreated = false;
    bool m_cameraManagersCreated = false;

    vector<QK_Dancercard> m_dancercards;
    int m_defaultDancerCard[PLAYER_MAX] = {-1, -1, -1, -1};
    u32 m_saveVersion = QK_Dancercard::HOROSCOPE_SAVE_VERSION;
    bool m_songDatabaseCreated = false;
    int m_userDancerCards[USER_DANCERCARD_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int m_bVortaTitleScreenActivated = 0;
    int m_requiresNetworkConnection = 0;
    int m_autodanceRecorded = 0;
    int m_autodanceAborted = 0;
    int m_liveControlRegActive = 0;
    int m_onlineInteractionEnabled = 0;
    int m_publicCheatCodeEnabled = 0;
    int m_hiddenCheatCodeEnabled = 0;
    String8 m_relatedAlbumNamePrelobby;
    int m_autodanceAllowed = 0;
    int m_onlineInteraction = 0;
    bool m_shopConnectionCreated = false;
    bool m_newsFeedCreated = false;
    bool m_playlistCreated = false;
    bool m_shopManagerCreated = false;
    bool m_unlockablesCreated = false;
    bool m_sdManagerCreated = false;
    bool m_sweatManagerCreated = false;
    bool m_mojoCreated = false;
    bool m_gameStatsCreated = false;
    // The content advisor made here, and its first suggestions built once
    // the catalogue and the save are in.
    void buildContentOnceReady();
    bool m_contentAdvisorCreated = false;
    bool m_contentBuilt = false;
};

} // namespace QAN
