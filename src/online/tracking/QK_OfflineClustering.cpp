/*
 * Sorts the player into a profile from dancing over several sessions: the share of time spent
 * solo, sweat sessions and the best score. startTimers() and stopTimers() bracket a dance and feed
 * the stopwatches and the score, while update() switches the solo watch in between. process()
 * applies the rule for the current session number, from 3 up, and each later rule starts from the
 * profile already held. Control group players have their sessions counted but are neither timed
 * nor classified. Counters, profile, history and watches are saved as one fixed-order record.
 */
#include "online/tracking/QK_OfflineClustering.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/strings/StringID.h"

namespace QAN
{

namespace
{

using C = QK_OfflineClustering::Cluster;

// A range test, so the four profiles must stay next to each other in the enum, with Cluster_None
// outside them.
bool known(C c) { return c >= QK_OfflineClustering::Cluster_CasualPlayer && c <= QK_OfflineClustering::Cluster_Sweater; }

// "Ratio at most the threshold" picks the first, otherwise the second.
C atMost(f32 ratio, f32 threshold, C atMostCluster, C aboveCluster)
{
    return ratio <= threshold ? atMostCluster : aboveCluster;
}

// The bound itself does not reach performer: with bound 8869, a best score of 8869 gives casual
// and 8870 gives performer.
C byScore(u32 best, u32 bound) { return best > bound ? QK_OfflineClustering::Cluster_DancePerformer : QK_OfflineClustering::Cluster_CasualPlayer; }

constexpr C CASUAL = QK_OfflineClustering::Cluster_CasualPlayer;
constexpr C PERFORMER = QK_OfflineClustering::Cluster_DancePerformer;
constexpr C COMPLETE = QK_OfflineClustering::Cluster_CompletePlayer;
constexpr C SWEATER = QK_OfflineClustering::Cluster_Sweater;
constexpr C NONE = QK_OfflineClustering::Cluster_None;

} // namespace

QK_OfflineClustering::QK_OfflineClustering() : m_clusterHistory(HISTORY_SIZE, Cluster_None) {}

void QK_OfflineClustering::init()
{
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_OfflineClustering").getId(), this);
}

u32 QK_OfflineClustering::dancersInGame()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return 0;
    u32 count = 0;
    for (u32 i = 0; i < game->getPlayerCount(); ++i)
        if (game->getPlayerByIndex(i).m_state == QK_Player::PLAYER_INGAME)
            ++count;
    return count;
}

bool QK_OfflineClustering::sweatSessionUnderWay()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    return sweat && sweat->isActive();
}

f32 QK_OfflineClustering::computePlayTimeRatio(const StopWatch& watch) const
{
    const f64 total = m_totalDanceTime.getSeconds();
    // Avoids dividing by zero before there is any dance time. With 30 s on the watch and 120 s in
    // total the ratio is 0.25.
    if (total < 0.001)
        return 0.0f;
    return static_cast<f32>(watch.getSeconds() / total);
}

f32 QK_OfflineClustering::computeSweatSessionsRatio() const
{
    // Guards the unsigned subtraction and the division below. debugResetData() sets the number to
    // 1, so number minus one is the sessions counted since: number 5 with 2 sweat sessions gives 2
    // / 4 = 0.5.
    if (m_sessionNumber <= 1)
        return 0.0f;
    return static_cast<f32>(m_sessionsWithSweat) / static_cast<f32>(m_sessionNumber - 1);
}

void QK_OfflineClustering::startTimers()
{
    if (!m_isActive)
        return;
    // Counted once while the flag stays set, so several dances add one session. This comes before
    // the control group test because those players' sessions are counted too.
    if (!m_hasIncrementedSession)
    {
        m_hasIncrementedSession = 1;
        ++m_sessionNumber;
    }
    if (m_isControlGroup)
        return;
    if (m_isSolo)
        m_soloDanceTime.start();
    if (sweatSessionUnderWay())
    {
        if (!m_hasIncrementedSweat)
        {
            m_hasIncrementedSweat = 1;
            ++m_sessionsWithSweat;
        }
        m_sweatDanceTime.start();
    }
    m_totalDanceTime.start();
}

void QK_OfflineClustering::stopTimers()
{
    if (!m_isActive || m_isControlGroup)
        return;
    if (const QK_GameManager* game = QK_GameManager::getptr())
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            // Goes over each player the manager lists, whatever their state. The fraction is
            // dropped on storing: 8870.6 becomes 8870.
            const f32 candidate = game->getPlayerByIndex(i).m_songScore * SCORE_SCALE;
            if (candidate > static_cast<f32>(m_bestScore))
                m_bestScore = static_cast<u32>(candidate);
        }
    m_soloDanceTime.stop();
    m_sweatDanceTime.stop();
    m_totalDanceTime.stop();
}

void QK_OfflineClustering::update()
{
    if (!m_isActive)
        return;
    // No dancer at all, or no game manager, gives 0 and counts as solo too.
    const int solo = dancersInGame() < 2 ? 1 : 0;
    if (solo == m_isSolo)
        return;
    m_isSolo = solo;
    // The total watch tells whether a dance is running. Outside one only the flag changes, and
    // startTimers() reads it later to decide whether the solo watch runs.
    if (!m_totalDanceTime.isStarted())
        return;
    if (!solo)
        m_soloDanceTime.stop();
    else
        m_soloDanceTime.start();
}

// Gives the first profile, without looking at the current one. A sweat share of 0.2 with half the
// time solo gives the complete player; the same share danced wholly solo (1.0) gives the sweater.
QK_OfflineClustering::Cluster QK_OfflineClustering::processSession03() const
{
    const f32 S = computePlayTimeRatio(m_sweatDanceTime);
    const f32 O = computePlayTimeRatio(m_soloDanceTime);
    if (S <= 0.01f)
        return byScore(m_bestScore, 8869);
    return atMost(O, 0.99f, COMPLETE, SWEATER);
}

QK_OfflineClustering::Cluster QK_OfflineClustering::processSession04() const
{
    const f32 S = computePlayTimeRatio(m_sweatDanceTime);
    const f32 O = computePlayTimeRatio(m_soloDanceTime);
    switch (m_currentCluster)
    {
    case Cluster_CasualPlayer:
        // Comparing with exact zero works because no sweat sessions means 0 divided by the count.
        // With any, a solo share of 0.3 leads to complete player and 0.5 to sweater.
        return computeSweatSessionsRatio() == 0.0f ? CASUAL : atMost(O, 0.407f, COMPLETE, SWEATER);
    case Cluster_DancePerformer:
        return atMost(S, 0.001f, PERFORMER, SWEATER);
    case Cluster_CompletePlayer:
        return S <= 0.244f ? COMPLETE : atMost(O, 0.562f, COMPLETE, SWEATER);
    case Cluster_Sweater:
        return SWEATER;
    default:
        return NONE;
    }
}

QK_OfflineClustering::Cluster QK_OfflineClustering::processSession05() const
{
    const f32 O = computePlayTimeRatio(m_soloDanceTime);
    const bool sweated = computeSweatSessionsRatio() > 0.0f;
    switch (m_currentCluster)
    {
    case Cluster_CasualPlayer:
        // The score bound depends on the profile already held: without sweat sessions, a best of
        // 9200 keeps a casual player casual and a performer a performer.
        return sweated ? SWEATER : byScore(m_bestScore, 9458);
    case Cluster_DancePerformer:
        return sweated ? SWEATER : byScore(m_bestScore, 9079);
    case Cluster_CompletePlayer:
        return atMost(O, 0.555f, COMPLETE, SWEATER);
    case Cluster_Sweater:
        // Stricter than the line for the complete player, so a solo share of 0.4 leaves either
        // profile unchanged.
        return atMost(O, 0.287f, COMPLETE, SWEATER);
    default:
        return NONE;
    }
}

QK_OfflineClustering::Cluster QK_OfflineClustering::processSession06() const
{
    const f32 S = computePlayTimeRatio(m_sweatDanceTime);
    const f32 O = computePlayTimeRatio(m_soloDanceTime);
    switch (m_currentCluster)
    {
    case Cluster_CasualPlayer:
        return computeSweatSessionsRatio() > 0.0f ? SWEATER : byScore(m_bestScore, 9635);
    case Cluster_DancePerformer:
        // Judged by sweat time, not by sessions as for the casual player, so a sweat share of up
        // to 0.001 keeps the performer.
        return atMost(S, 0.001f, PERFORMER, SWEATER);
    case Cluster_CompletePlayer:
        return atMost(O, 0.551f, COMPLETE, SWEATER);
    case Cluster_Sweater:
        return atMost(O, 0.304f, COMPLETE, SWEATER);
    default:
        return NONE;
    }
}

QK_OfflineClustering::Cluster QK_OfflineClustering::processSession07() const
{
    const f32 O = computePlayTimeRatio(m_soloDanceTime);
    const bool sweated = computeSweatSessionsRatio() > 0.0f;
    switch (m_currentCluster)
    {
    case Cluster_CasualPlayer:
        return sweated ? SWEATER : byScore(m_bestScore, 9635);
    case Cluster_DancePerformer:
        // From this session on, the score no longer sends a performer back to casual.
        return sweated ? SWEATER : PERFORMER;
    case Cluster_CompletePlayer:
        return atMost(O, 0.551f, COMPLETE, SWEATER);
    case Cluster_Sweater:
        return atMost(O, 0.432f, COMPLETE, SWEATER);
    default:
        return NONE;
    }
}

QK_OfflineClustering::Cluster QK_OfflineClustering::processSession08() const
{
    const f32 O = computePlayTimeRatio(m_soloDanceTime);
    const bool sweated = computeSweatSessionsRatio() > 0.0f;
    switch (m_currentCluster)
    {
    case Cluster_CasualPlayer:
        return sweated ? SWEATER : CASUAL;
    case Cluster_DancePerformer:
        return sweated ? SWEATER : PERFORMER;
    case Cluster_CompletePlayer:
    case Cluster_Sweater:
        // One threshold for both, so it does not matter which of the two was held: 0.43 gives
        // complete player, 0.44 gives sweater.
        return atMost(O, 0.438f, COMPLETE, SWEATER);
    default:
        return NONE;
    }
}

QK_OfflineClustering::Cluster QK_OfflineClustering::processSession09() const
{
    const f32 O = computePlayTimeRatio(m_soloDanceTime);
    const bool sweated = computeSweatSessionsRatio() > 0.0f;
    switch (m_currentCluster)
    {
    case Cluster_CasualPlayer:
        return sweated ? SWEATER : CASUAL;
    case Cluster_DancePerformer:
        return sweated ? SWEATER : PERFORMER;
    case Cluster_CompletePlayer:
        return COMPLETE;
    case Cluster_Sweater:
        return atMost(O, 0.443f, COMPLETE, SWEATER);
    default:
        return NONE;
    }
}

QK_OfflineClustering::Cluster QK_OfflineClustering::processSession10() const
{
    const f32 O = computePlayTimeRatio(m_soloDanceTime);
    switch (m_currentCluster)
    {
    case Cluster_CasualPlayer:
        // Only the score counts here: sweat sessions are not looked at, and a best above 9755
        // makes a performer.
        return byScore(m_bestScore, 9755);
    case Cluster_DancePerformer:
        return computeSweatSessionsRatio() > 0.0f ? SWEATER : PERFORMER;
    case Cluster_CompletePlayer:
    case Cluster_Sweater:
        return atMost(O, 0.448f, COMPLETE, SWEATER);
    default:
        return NONE;
    }
}

void QK_OfflineClustering::process()
{
    // The draw is made once and both flags are saved, so a player keeps their side across runs
    // until debugResetData() clears them.
    if (!m_isControlGroupInitialized)
    {
        m_isControlGroup = Seeder::getSharedSeeder().GetFloat() < CONTROL_GROUP_SHARE ? 1 : 0;
        m_isControlGroupInitialized = 1;
    }
    refreshActive();
    if (m_isControlGroup)
        m_currentCluster = Cluster_ControlGroup;
    if (m_sessionNumber < 3 || m_sessionNumber > LAST_SESSION)
        return;
    // Session 3 maps to entry 0 and session 10 to entry 7. The rule table below has eight entries,
    // so raising LAST_SESSION past 10 needs a further rule and room in the history.
    Cluster& entry = m_clusterHistory[m_sessionNumber - 3];
    if (m_isControlGroup)
    {
        entry = Cluster_ControlGroup;
        return;
    }
    using Rule = Cluster (QK_OfflineClustering::*)() const;
    static constexpr Rule rules[] = {
        &QK_OfflineClustering::processSession03, &QK_OfflineClustering::processSession04,
        &QK_OfflineClustering::processSession05, &QK_OfflineClustering::processSession06,
        &QK_OfflineClustering::processSession07, &QK_OfflineClustering::processSession08,
        &QK_OfflineClustering::processSession09, &QK_OfflineClustering::processSession10,
    };
    // The rule reads m_currentCluster as the previous profile, so a second call in the same
    // session would start from the first call's result. From session 4 on, a profile outside the
    // four comes back as Cluster_None.
    m_currentCluster = (this->*rules[m_sessionNumber - 3])();
    entry = m_currentCluster;
    // A chain that lost its profile starts the whole clustering over.
    if (!known(m_currentCluster))
        debugResetData();
}

void QK_OfflineClustering::debugSetCluster(Cluster cluster)
{
    m_currentCluster = cluster;
    // Keeps the flag in step with the cluster; with the flag still set, process() would put
    // Cluster_ControlGroup back on its next call.
    m_isControlGroup = cluster == Cluster_ControlGroup ? 1 : 0;
    refreshActive();
}

void QK_OfflineClustering::debugSetSession(u32 session)
{
    m_sessionNumber = session;
    refreshActive();
}

void QK_OfflineClustering::debugResetData()
{
    m_isSolo = 1;
    // Makes the next process() draw for the control group again.
    m_isControlGroupInitialized = 0;
    m_isControlGroup = 0;
    m_bestScore = 0;
    m_sessionsWithSweat = 0;
    m_sweatDanceTime.reset();
    m_soloDanceTime.reset();
    m_totalDanceTime.reset();
    debugSetSession(1);
    debugSetCluster(Cluster_None);
    for (Cluster& entry : m_clusterHistory)
        entry = Cluster_None;
}

int QK_OfflineClustering::onSaving(ArchiveMemory* archive)
{
    // The order of these calls is the record's layout. onLoading() reads the same fields in the
    // same order, so both must change together, along with RECORD_VERSION and RECORD_SIZE.
    u32 version = RECORD_VERSION;
    archive->serialize(version);
    archive->serialize(m_sessionNumber);
    archive->serialize(m_isControlGroupInitialized);
    archive->serialize(m_isControlGroup);
    s32 current = m_currentCluster;
    archive->serialize(current);
    archive->serialize(m_bestScore);
    archive->serialize(m_sessionsWithSweat);
    for (Cluster entry : m_clusterHistory)
    {
        s32 value = entry;
        archive->serialize(value);
    }
    m_sweatDanceTime.serialize(*archive);
    m_soloDanceTime.serialize(*archive);
    m_totalDanceTime.serialize(*archive);
    return archive->hasError() ? 0 : 1;
}

int QK_OfflineClustering::onLoading(ArchiveMemory* archive)
{
    s32 version = 0;
    // Takes the record's first four bytes, which is why the size test below subtracts 4.
    archive->serialize(version);
    // A foreign or cut record keeps every value: nothing is read before all
    // of its bytes are known to be there.
    if (archive->hasError() || version != static_cast<s32>(RECORD_VERSION) ||
        archive->getBytesLeft() < RECORD_SIZE - 4)
        return 0;
    archive->serialize(m_sessionNumber);
    archive->serialize(m_isControlGroupInitialized);
    archive->serialize(m_isControlGroup);
    s32 current = 0;
    archive->serialize(current);
    m_currentCluster = static_cast<Cluster>(current);
    archive->serialize(m_bestScore);
    archive->serialize(m_sessionsWithSweat);
    // No count is stored, so the history's length is part of the format.
    for (Cluster& entry : m_clusterHistory)
    {
        s32 value = 0;
        archive->serialize(value);
        entry = static_cast<Cluster>(value);
    }
    m_sweatDanceTime.serialize(*archive);
    m_soloDanceTime.serialize(*archive);
    m_totalDanceTime.serialize(*archive);
    if (archive->hasError())
        return 0;
    m_isLoaded = 1;
    m_initialSessionNumber = m_sessionNumber;
    return 1;
}

} // namespace QAN
