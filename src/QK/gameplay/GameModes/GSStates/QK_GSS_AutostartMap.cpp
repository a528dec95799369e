/*
 * Turns a finished map load into one block on the gameplay score, and takes it off when another
 * map is requested or the state ends. onLoadDone builds the block and sets m_useConductor, process
 * then resumes the conductor on each call, and tearDown undoes both. m_blockId has a meaning only
 * while m_useConductor is set.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_AutostartMap.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Unprepare_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

void QK_GSS_AutostartMap::onLoadDone(QK_ScenesBatch*)
{
    Scene* root = QK_GameplayMusicScore::getRootScene(m_gameScreen, 0);
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(root);
    Conductor* conductor = Conductor::getptr();
    // A scene without a music track, or a missing conductor, adds no block and leaves the flag as
    // it was.
    if (!track || !conductor)
        return;
    BlockDescriptor block;
    block.m_autoRemove = false;
    m_blockId = conductor->addBlock(MusicScoreType_Gameplay, block);
    BrickDescriptor song;
    song.m_duration = track->m_structure.getDuration();
    const QK_GameManager* game = QK_GameManager::getptr();
    QK_GameplayMusicScore::addSongBricks(MusicScoreType_Gameplay, m_blockId, root->getUID(), song,
                                         game ? game->getPictoTrackOffset() : 0, game ? game->getLyricTrackOffset() : 0);
    // Set last, so that process and tearDown deal only with a block that has its bricks.
    m_useConductor = 1;
}

void QK_GSS_AutostartMap::tearDown()
{
    // The block is removed while m_blockId still names it; the id is cleared further down.
    if (Conductor* conductor = Conductor::getptr())
        conductor->removeBlock(MusicScoreType_Gameplay, m_blockId);
    QK_GSS_Gameplay_Unprepare_Base::resetGameplayScore();
    m_blockId = 0;
    m_useConductor = 0;
    if (m_gameScreen)
        m_gameScreen->waitUnusedbyConductor();
}

EGSState_ReturnValue QK_GSS_AutostartMap::process(f32)
{
    if (m_useConductor && m_gameScreen)
        m_gameScreen->resumeConductor(MusicScoreType_Gameplay);
    const GameManager* game = GameManager::s_instance;
    // The request is only read here. QK_GSS_AutoloadMap clears it in its own process, so this
    // state has to run while it is still pending. tearDown resets m_useConductor, so a request
    // that lasts several frames tears down once.
    if (game && game->getLoadMapRequested() && m_useConductor && m_gameScreen && m_gameScreen->getWorld())
        tearDown();
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_AutostartMap::terminate()
{
    if (m_useConductor && m_gameScreen && m_gameScreen->getWorld())
        tearDown();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
