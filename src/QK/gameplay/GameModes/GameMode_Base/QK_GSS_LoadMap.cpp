/*
 * Collects the scene files of the current song, moves them into the gameplay batch and waits for
 * the batch to load. init() runs addSongLayers(), fillSceneBatch() and loadSceneBatch() in that
 * order, with m_scenesPath as the list between the first two. The wait ends through onLoadDone(),
 * which sets the flag that process() checks each frame; until then process() adds up the time for
 * the single slow-load report.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMap.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "core/Log.h"
#include "engine/scene/SubSceneActor.h"

namespace QAN
{

int QK_GSS_LoadMap::addScenePath(const Path& path)
{
    // A linear search is enough for the handful of paths a song lists.
    for (const Path& listed : m_scenesPath)
        if (listed == path)
            return 0;
    m_scenesPath.push_back(path);
    return 1;
}

int QK_GSS_LoadMap::addSongLayers(const QK_SongDatabaseEntry* entry)
{
    if (!entry)
        return 0;
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (songs)
        for (const char* layer : {"audio", "video", "timeline", "cine"})
            addScenePath(songs->getFullPath(entry, layer, nullptr));
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    const QK_SongDescTemplate* desc = entry->getDescriptor();
    // The first match wins, so a song of difficulty 4 that also has a sweat description gets the
    // "extreme" stage. Only a song that matches none of the three brings its own "graph" scene
    // instead of a generic stage.
    const char* stage = nullptr;
    if (desc && desc->getGameModeDesc(SongGameMode_OnStage))
        stage = "onstage";
    else if (desc && desc->m_difficulty == 4)
        stage = "extreme";
    else if (desc && desc->getGameModeDesc(SongGameMode_Sweat))
        stage = "sweat";
    if (stage)
    {
        if (config)
            addScenePath(config->getGenericStage(stage));
    }
    else if (songs)
        addScenePath(songs->getFullPath(entry, "graph", nullptr));
    return 1;
}

void QK_GSS_LoadMap::fillSceneBatch()
{
    if (!m_sceneBatch)
        return;
    // The batch still holds the previous song's scenes, which must go before the new ones are
    // added.
    m_sceneBatch->release(1);
    for (const Path& path : m_scenesPath)
        m_sceneBatch->addScene(path);
    // The batch has the paths now; an emptied list keeps them from being added again for the next
    // song.
    m_scenesPath.clear();
}

void QK_GSS_LoadMap::loadSceneBatch()
{
    if (m_sceneBatch)
        m_sceneBatch->load();
}

EGSState_ReturnValue QK_GSS_LoadMap::init()
{
    // Cleared before the load starts, so that a completion reported from then on is not lost.
    m_sceneBatchLoaded = 0;
    m_waited = 0.0f;
    m_slowLoadReported = false;
    const QK_GameManager* game = QK_GameManager::getptr();
    const auto* entry = game ? game->getCurrentSongEntry() : nullptr;
    // The only failure here is having no current song entry.
    if (addSongLayers(entry) != 1)
        return EGSState_ReturnFailure;
    fillSceneBatch();
    loadSceneBatch();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_LoadMap::process(f32 dt)
{
    if (m_sceneBatchLoaded)
        return EGSState_ReturnSuccess;
    m_waited += dt;
    // The flag keeps the report to one, although the time stays above the limit on every later
    // frame.
    if (!m_slowLoadReported && m_waited >= LOAD_REPORT_SECONDS)
    {
        m_slowLoadReported = true;
        reportSlowLoad();
    }
    return EGSState_ReturnRunning;
}

void QK_GSS_LoadMap::reportSlowLoad() const
{
    if (!m_sceneBatch)
        return;
    QAN_LOG_ERROR("map loading: batch \"%s\" not loaded after %.0f s; still waiting", m_sceneBatch->m_name.cStr(),
                  double(LOAD_REPORT_SECONDS));
    for (u32 i = 0; i < m_sceneBatch->getSubSceneActorCount(); ++i)
    {
        const SubSceneActor* actor = m_sceneBatch->getSubSceneActorAt(i);
        // Names just the scenes that have not finished loading, which are the ones holding the
        // batch up.
        if (actor && !actor->isOnFinalizeLoadedDone())
            QAN_LOG_ERROR("map loading: scene '%s' missing", actor->getScenePath().toString8().cStr());
    }
}

EGSState_ReturnValue QK_GSS_LoadMap::cancel()
{
    if (m_sceneBatch)
        m_sceneBatch->release(1);
    QK_GSState::cancel();
    return EGSState_ReturnSuccess;
}

void QK_GSS_LoadMap::onLoadDone(QK_ScenesBatch* batch)
{
    // Completions of other batches must not end this wait.
    if (batch != m_sceneBatch)
        return;
    m_sceneBatchLoaded = 1;
    // With a status set, the finished load also moves the screen on; the default of -1 leaves it
    // where it is.
    if (m_statusOnLoad != EGSStatus(-1))
    {
        if (m_gameScreen)
            m_gameScreen->changeStatus(m_statusOnLoad);
        m_scenesPath.clear();
    }
}

} // namespace QAN
