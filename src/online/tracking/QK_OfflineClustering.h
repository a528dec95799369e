#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "core/TemplateSingleton.h"
#include "core/misc/StopWatch.h"

#include <vector>

namespace QAN
{

// Sorts the console's player into one of four profiles during the first ten
// play sessions of a save, from local statistics only: the share of play
// time spent in workouts and danced alone, how many sessions had a workout,
// and the best song score. About one save in ten is drawn into a control
// group and never classified. The result of each session goes into a history
// kept in the save; the content advisor and the tracking read it. A session
// is a run of the game in which at least one song started; the profile is
// recomputed once per run, on the title screen, before anything is played.
class QK_OfflineClustering : public TemplateSingleton<QK_OfflineClustering>, public ISavable
{
public:
    // The player's profile.
    enum Cluster : int
    {
        Cluster_None = 0,
        Cluster_CasualPlayer = 1,
        Cluster_DancePerformer = 2,
        Cluster_CompletePlayer = 3,
        Cluster_Sweater = 4,
        Cluster_ControlGroup = 5,
        Cluster_MAX = 6,
    };
    // The loaded save counts once it held at least two counted sessions.
    static constexpr u32 CLUSTER_SET_SESSIONS = 3;
    static constexpr u32 LAST_SESSION = 10;
    static constexpr u32 HISTORY_SIZE = 8;
    static constexpr u32 RECORD_VERSION = 5;
    static constexpr u32 RECORD_SIZE = 84;
    // Best scores are kept on this scale.
    static constexpr f32 SCORE_SCALE = 13333.0f;
    static constexpr f32 CONTROL_GROUP_SHARE = 0.1f;

    QK_OfflineClustering();
    ~QK_OfflineClustering() override = default;

    // Registers the record under the StringID of "QK_OfflineClustering".
    void init();
    // The run's evaluation, once per run on the title screen.
    void process();
    // A song starts or stops (a pause stops it too).
    void startTimers();
    void stopTimers();
    // Every frame: the solo watch follows the number of dancers.
    void update();

    int isClusterSet() const { return m_initialSessionNumber >= CLUSTER_SET_SESSIONS ? 1 : 0; }
    int isActive() const { return m_isActive; }
    Cluster getCurrentCluster() const { return m_currentCluster; }
    // Entry k: the cluster found at session k + 3.
    const std::vector<Cluster>& getClusterHistory() const { return m_clusterHistory; }
    void refreshActive() { m_isActive = m_sessionNumber <= LAST_SESSION ? 1 : 0; }

    f32 computePlayTimeRatio(const StopWatch& watch) const;
    f32 computeSweatSessionsRatio() const;
    Cluster processSession03() const;
    Cluster processSession04() const;
    Cluster processSession05() const;
    Cluster processSession06() const;
    Cluster processSession07() const;
    Cluster processSession08() const;
    Cluster processSession09() const;
    Cluster processSession10() const;

    void debugSetCluster(Cluster cluster);
    void debugSetSession(u32 session);
    void debugResetData();

    int onSaving(ArchiveMemory* archive) override;
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return RECORD_SIZE; }

    int m_isActive = 0;
    int m_isSolo = 1;
    int m_hasIncrementedSweat = 0;
    int m_hasIncrementedSession = 0;
    int m_isLoaded = 0;
    u32 m_sessionNumber = 1;
    u32 m_initialSessionNumber = 1;
    int m_isControlGroupInitialized = 0;
    int m_isControlGroup = 0;
    std::vector<Cluster> m_clusterHistory;
    Cluster m_currentCluster = Cluster_None;
    StopWatch m_sweatDanceTime;
    StopWatch m_soloDanceTime;
    StopWatch m_totalDanceTime;
    u32 m_bestScore = 0;
    u32 m_sessionsWithSweat = 0;

private:
    // The players dancing now, and whether a workout is under way: the game
    // manager's and the sweat manager's, answered 0 and false without them.
    static u32 dancersInGame();
    static bool sweatSessionUnderWay();
};

} // namespace QAN
