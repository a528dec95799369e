#pragma once

#include "QK/gameplay/Managers/EBootSequenceStep.h"
#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

class QK_GameManagerConfig_Template;
class QK_PlayerJourney;

// The game's central manager. Songs, players and flow join it with the game
// layer; it turns the remotes into input devices when the game starts, and
// each frame runs the generic manager's update, then the conductor (Menu
// score, then Gameplay score), then the move ratings and the karaoke scoring.
class QK_GameManager : public GameManager
{
public:
    static constexpr u32 COACH_MOVE_COUNTS = 6;

    // Makes the player-tracking manager, which lives as long as the game.
    QK_GameManager();
    ~QK_GameManager() override;

    // The one game manager, null while there is none.
    static QK_GameManager* getptr() { return s_qkInstance; }
    // A new manager in GameManager::s_instance (the game interface's start-up).
    static void create();
    // Releases the manager's data, deletes it and clears GameManager::s_instance;
    // without a manager nothing happens.
    static void destroy();

    // Starts the move ratings and the karaoke scoring, and gives the gesture
    // adapter the configured scoring thresholds.
    void init() override;
    void update(f32 dt) override;
    // The game decides itself when its Start button may pause: its screens
    // always let it.
    void updatePauseMode() override;
    int canDisplayTRCMessages() override { return 1; }
    // The save adapter has started: the game's save checks or creates its
    // files, then reads the save; update hands it to the savables once read.
    void onSaveGameInit() override;
    // The result of handing the save read at start-up to the savables, -1
    // while it is not read yet (or there is no save system).
    int getStartupLoadResult() const { return m_startupLoadResult; }
    QK_PlayerJourney* getPlayerJourney() const { return m_playerJourney; }

    // A remote that connects plays as the player of its own index. One that
    // goes away keeps its player: the system message about the lost remote
    // asks whether the player stays.
    void updatePadConnections();

    void unloadGameResources() override;

    // The loaded configuration, or the built-in defaults while none is.
    const QK_GameManagerConfig_Template& getConfigTemplate() const;
    void setConfigTemplate(const QK_GameManagerConfig_Template* config);

    // Players: records stay once made, a player who leaves keeps his.
    u32 getPlayerCount() const { return m_players.size(); }
    // `index` below getPlayerCount().
    QK_Player& getPlayerByIndex(u32 index) { return m_players[index]; }
    const QK_Player& getPlayerByIndex(u32 index) const { return m_players[index]; }
    // The first record with that id, or null.
    QK_Player* getPlayerById(QK_PlayerId id);
    const QK_Player* getPlayerById(QK_PlayerId id) const;
    // Id of the first player whose device of that type is `device`, else PLAYER_NONE.
    QK_PlayerId getPlayerId(QK_Player::DeviceType type, u64 device) const;
    // The same, matching either device slot.
    QK_PlayerId getPlayerId(u64 device) const;
    // Adds a copy of the record, kept in player-id order; PLAYER_NONE is ignored.
    void connectPlayer(const QK_Player& player);

    // The song being danced: its progress and the moves of each coach.
    void resetGameplaySession();
    void setGameplayProgressRatio(f32 ratio) { m_gameplayProgressRatio = ratio; }
    f32 getGameplayProgressRatio() const { return m_gameplayProgressRatio; }
    // Ignored for a coach past the sixth.
    void addCoachMaxMoves(QK_CoachId coach, u32 count);
    // 0 for a coach past the sixth.
    u32 getCoachMaxMoves(QK_CoachId coach) const;

    // The map name of the song being played; empty while none is chosen
    // (then the first loaded timeline stands for the song).
    void setCurrentSongMapName(const String8& name) { m_currentSongMapName = name; }
    const String8& getCurrentSongMapName() const { return m_currentSongMapName; }
    bool hasCurrentSong() const { return !m_currentSongMapName.isEmpty(); }

    // The queue of gameplay modules to play; the first is the current one
    // and the queue is never empty.
    void setCurrentGameplayModule(EGameModule module);
    EGameModule getCurrentGameplayModule() const { return m_gameplayModules[0]; }

    // Runs every boot step after the last one run, up to `step` (Max: all);
    // a step at or below the last one run does nothing.
    void bootSequenceInit(EBootSequenceStep step);
    EBootSequenceStep getBootSequenceStep() const { return m_bootSequenceStep; }

private:
    void sortPlayers();
    // Hands the save to the savables once the adapter has read it.
    void updateStartupLoad();

    static QK_GameManager* s_qkInstance;

    vector<QK_Player> m_players;
    const QK_GameManagerConfig_Template* m_qkConfigTemplate = nullptr;
    f32 m_gameplayProgressRatio = 0.0f;
    u32 m_coachMaxMoves[COACH_MOVE_COUNTS] = {};
    bool m_moveInterfaceCreated = false;
    bool m_karaokeCreated = false;
    String8 m_currentSongMapName;
    bool m_saveManagerCreated = false;
    bool m_highScoresCreated = false;
    bool m_qktvTrackerCreated = false;
    bool m_clipSlotsCreated = false;
    QK_PlayerJourney* m_playerJourney = nullptr;
    bool m_startupLoadPending = false;
    int m_startupLoadResult = -1;
    vector<EGameModule> m_gameplayModules;
    EBootSequenceStep m_bootSequenceStep = EBootSequence_NA;
    bool m_flowManagersCreated = false;
};

} // namespace QAN
