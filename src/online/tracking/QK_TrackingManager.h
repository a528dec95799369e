#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "online/tracking/QK_OfflineClustering.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "online/tracking/TrackingManager.h"

namespace QAN
{

// The game's tracking manager: the one place the game's actions become
// tracking tags. The game interface makes it at start-up, before the game
// manager starts, and destroys it at shutdown; the actions it records arrive
// with the tracking client; the tags go out through the engine side's
// sendTag.
class QK_TrackingManager : public TemplateSingleton<QK_TrackingManager>, public TrackingManager
{
public:
    QK_TrackingManager() = default;
    ~QK_TrackingManager() override = default;

    // One avatar emote played, counted for the next tracking report.
    void processAvatarLaunchAnim() { ++m_avatarLaunchAnimCount; }
    u32 getAvatarLaunchAnimCount() const { return m_avatarLaunchAnimCount; }

    // The song's pause menu: opened (the pause time starts), left back to the
    // song (it stops), left by quitting or restarting the song, and the end
    // of a fitness session; the spans and counts go into the next report.
    void processLevelPause()
    {
        m_levelPaused = true;
        ++m_levelPauseCount;
        stopGameplayTimers();
    }
    void processLevelStart()
    {
        m_levelPaused = false;
        startGameplayTimers();
    }
    void processLevelPauseQuitOrRestart()
    {
        m_levelPaused = false;
        ++m_levelQuitOrRestartCount;
    }
    void sendSweatStop() { ++m_sweatStopCount; }

    // A song's life: the gameplay starts it (its level starts with it) and
    // ends it, the score recap fills the song-end report and the map's end
    // sends it; the counts go into the next report.
    void processMapStart()
    {
        ++m_mapStartCount;
        m_levelRunning = true;
        processLevelStart();
    }
    void processLevelEnd()
    {
        m_levelRunning = false;
        m_levelPaused = false;
        stopGameplayTimers();
    }
    // The play-time timers that run while a song plays: the offline
    // clustering's so far.
    void startGameplayTimers()
    {
        if (QK_OfflineClustering* clustering = QK_OfflineClustering::getptr())
            clustering->startTimers();
    }
    void stopGameplayTimers()
    {
        if (QK_OfflineClustering* clustering = QK_OfflineClustering::getptr())
            clustering->stopTimers();
    }
    void processScoreRecap() { ++m_scoreRecapCount; }
    // Sending the song-end report clears its attributes for the next song.
    void processMapEnd()
    {
        ++m_mapEndCount;
        if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
            tags->tagLevelStop.reset();
    }
    // The first title of a power-on reports the player's recap, the game's
    // start and, once the offline clustering knows it, the player's cluster.
    void sendPlayerRecap() { ++m_playerRecapCount; }
    void sendGameStart() { ++m_gameStartCount; }
    void sendGameCluster() { ++m_gameClusterCount; }
    u32 getPlayerRecapCount() const { return m_playerRecapCount; }
    u32 getGameStartCount() const { return m_gameStartCount; }
    u32 getGameClusterCount() const { return m_gameClusterCount; }

    // A battle's life: its start, each new round, the computer taking or
    // leaving a side (with which sides are free) and its end (normal or
    // not), counted for the next report.
    void processBattleStart() { ++m_battleStartCount; }
    void processBattleNewRound() { ++m_battleRoundCount; }
    void processBattleAIAssignmentChange(bool freeCoach0, bool freeCoach1)
    {
        ++m_battleAIChangeCount;
        m_battleFreeSides = (freeCoach0 ? 1u : 0u) | (freeCoach1 ? 2u : 0u);
    }
    void processBattleEnd(int normal) { ++m_battleEndCount[normal ? 1 : 0]; }
    u32 getBattleStartCount() const { return m_battleStartCount; }
    u32 getBattleRoundCount() const { return m_battleRoundCount; }
    u32 getBattleAIChangeCount() const { return m_battleAIChangeCount; }
    // Bit 0: the first side was free at the last change, bit 1: the second.
    u32 getBattleFreeSides() const { return m_battleFreeSides; }
    u32 getBattleEndCount(int normal) const { return m_battleEndCount[normal ? 1 : 0]; }

    bool isLevelRunning() const { return m_levelRunning; }
    u32 getMapStartCount() const { return m_mapStartCount; }
    u32 getScoreRecapCount() const { return m_scoreRecapCount; }
    u32 getMapEndCount() const { return m_mapEndCount; }
    bool isLevelPaused() const { return m_levelPaused; }
    u32 getLevelPauseCount() const { return m_levelPauseCount; }
    u32 getLevelQuitOrRestartCount() const { return m_levelQuitOrRestartCount; }
    u32 getSweatStopCount() const { return m_sweatStopCount; }

private:
    u32 m_avatarLaunchAnimCount = 0;
    bool m_levelPaused = false;
    u32 m_levelPauseCount = 0;
    u32 m_levelQuitOrRestartCount = 0;
    u32 m_sweatStopCount = 0;
    bool m_levelRunning = false;
    u32 m_mapStartCount = 0;
    u32 m_scoreRecapCount = 0;
    u32 m_mapEndCount = 0;
    u32 m_playerRecapCount = 0;
    u32 m_gameStartCount = 0;
    u32 m_gameClusterCount = 0;
    u32 m_battleStartCount = 0;
    u32 m_battleRoundCount = 0;
    u32 m_battleAIChangeCount = 0;
    u32 m_battleFreeSides = 0;
    u32 m_battleEndCount[2] = {};
};

} // namespace QAN
