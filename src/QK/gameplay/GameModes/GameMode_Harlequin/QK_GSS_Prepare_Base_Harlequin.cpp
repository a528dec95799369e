/*
 * Gets an alternating-block song ready to play: loads the main song's scenes, finds its block flow
 * and fills the gameplay score with the opening block. init() resets the flags and starts the
 * load, then process(), called with each frame's time, passes a series of gates and stays running
 * until the last one opens. The block flow has to be found before setFirstGameplayBlock() can
 * choose a block, and the scenes have to be loaded before bricks can refer to them. The results
 * are left on the harlequin screen (block flow, prepare offset, first block duration) and in the
 * conductor's score. cancel() undoes the score and the load, while terminate() leaves both in
 * place.
 */
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Prepare_Base_Harlequin.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Unprepare_Base.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Gameplay_Base_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GS_Gameplay_Base_Harlequin.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"
#include "core/Log.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

namespace QK_GSS_Prepare_Base_HarlequinImpl
{

// Indices into the screen's scene batches. The song's batch is filled and loaded here; the stage's
// is only polled and updated, so its load must be started elsewhere.
constexpr u32 MAIN_SONG_BATCH = 1;
constexpr u32 STAGE_BATCH = 0;

BrickDescriptor span(s32 absoluteStart, s32 localStart, s32 duration)
{
    return QK_GSS_Gameplay_Base_Harlequin::beatSpan(absoluteStart, localStart, duration);
}

} // namespace QK_GSS_Prepare_Base_HarlequinImpl

EGSState_ReturnValue QK_GSS_Prepare_Base_Harlequin::init()
{
    using namespace QK_GSS_Prepare_Base_HarlequinImpl;
    m_gameScreenHarlequin = DynamicCast<QK_GS_Gameplay_Base_Harlequin>(m_gameScreen);
    m_firstBlockSet = 0;
    m_isDataReady = false;
    m_waited = 0.0f;
    m_waitReported = false;
    if (m_gameScreenHarlequin)
    {
        // Cleared so that process() looks up the flow of the current song instead of keeping the
        // one from a previous run.
        m_gameScreenHarlequin->m_blockFlowComponent = nullptr;
        m_gameScreenHarlequin->m_prepareOffset = 0;
    }
    m_mainsSceneMapPath.clear();
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabaseEntry* entry = game ? game->getCurrentSongEntry() : nullptr;
    if (songs && entry)
    {
        m_mainsSceneMapPath.push_back(songs->getFullPath(entry, "audio", nullptr));
        m_mainsSceneMapPath.push_back(songs->getFullPath(entry, "timeline", nullptr));
        // The coach with its own transparency when the song has one.
        const Path alpha = songs->getFullPath(entry, "videoalpha", nullptr);
        // The alpha scene is used only when its path is set and its file exists; otherwise the
        // plain video is taken, so one coach scene at most is loaded.
        m_mainsSceneMapPath.push_back(!alpha.isEmpty() && QK_BlockDescriptor::sceneFileExists(alpha)
                                              ? alpha
                                              : songs->getFullPath(entry, "video", nullptr));
    }
    if (QK_ScenesBatch* batch = m_gameScreen ? m_gameScreen->getSceneBatchAt(MAIN_SONG_BATCH) : nullptr)
    {
        for (const Path& path : m_mainsSceneMapPath)
            if (!path.isEmpty())
                batch->addScene(path);
        batch->load();
    }
    return EGSState_ReturnSuccess;
}

// Null until process() has found the flow component, so callers must accept null: the sequence
// duration then becomes 0 and no first block is set.
const QK_BlockFlowTemplate* QK_GSS_Prepare_Base_Harlequin::flowTemplate() const
{
    const QK_BlockFlowComponent* flow = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_blockFlowComponent : nullptr;
    return flow ? flow->getTemplate() : nullptr;
}

void QK_GSS_Prepare_Base_Harlequin::reportWait(const char* what)
{
    // m_waited adds up over all the gates since init() and is not restarted at each one. The
    // single message therefore names whichever gate is closed once the total reaches the limit,
    // and later gates stay silent.
    if (m_waitReported || m_waited < WAIT_REPORT_SECONDS)
        return;
    m_waitReported = true;
    const QK_GameManager* game = QK_GameManager::getptr();
    QAN_LOG_ERROR("alternating blocks: song \"%s\" still waiting for %s after %.0f s",
                  game ? game->getCurrentSongMapName().cStr() : "", what, double(WAIT_REPORT_SECONDS));
}

EGSState_ReturnValue QK_GSS_Prepare_Base_Harlequin::process(f32 dt)
{
    using namespace QK_GSS_Prepare_Base_HarlequinImpl;
    // Success comes one call after the data became ready, since the call that sets the flag still
    // returns running.
    if (m_isDataReady)
        return EGSState_ReturnSuccess;
    m_waited += dt;
    if (!m_gameScreenHarlequin)
        return EGSState_ReturnRunning;
    if (!m_gameScreenHarlequin->m_blockFlowComponent)
    {
        QK_GameManager* game = QK_GameManager::getptr();
        const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
        // The lookup is repeated every frame until it yields a flow. The second argument selects
        // the flow: 0 for a mashup, 1 otherwise.
        if (game && song)
            m_gameScreenHarlequin->m_blockFlowComponent = game->getBlockFlow(song->getMapName(), m_isMashup ? 0 : 1);
        if (!m_gameScreenHarlequin->m_blockFlowComponent)
            reportWait("its block flow");
        return EGSState_ReturnRunning;
    }
    // m_gameScreen needs no null check here: m_gameScreenHarlequin was cast from it in init() and
    // is not null at this point.
    QK_ScenesBatch* stage = m_gameScreen->getSceneBatchAt(STAGE_BATCH);
    QK_ScenesBatch* main = m_gameScreen->getSceneBatchAt(MAIN_SONG_BATCH);
    if (!stage || !main || stage->getStatus() != EGSLoadingStatus_Loaded || main->getStatus() != EGSLoadingStatus_Loaded)
    {
        reportWait("its stage and song scenes");
        return EGSState_ReturnRunning;
    }
    // Once per init(): a second pass would add the same bricks to the score again.
    if (!m_firstBlockSet)
    {
        setFirstGameplayBlock();
        m_firstBlockSet = 1;
    }
    // Both batches are updated on every frame spent waiting, before the conductor is asked whether
    // the score with the new bricks is ready.
    stage->updateResourceLoadings();
    main->updateResourceLoadings();
    const Conductor* conductor = Conductor::getptr();
    if (!conductor || !conductor->isReady(MusicScoreType_Gameplay))
    {
        reportWait("its music score");
        return EGSState_ReturnRunning;
    }
    // Asked again every frame until the stage answers.
    m_gameScreenHarlequin->askForComponentsRegistration();
    if (m_gameScreenHarlequin->isNeededElementReady())
        m_isDataReady = true;
    else
        reportWait("the stage's registration");
    return EGSState_ReturnRunning;
}

// Adds up the base blocks' beats until an entry offers a song switch among its alternatives; that
// entry is not counted. With base blocks of 16, 16 and 8 beats and a switch in the third, the
// result is 32; with no switch it is 40.
s32 QK_GSS_Prepare_Base_Harlequin::firstSequenceDuration(const QK_BlockFlowTemplate* flow)
{
    if (!flow)
        return 0;
    s32 beats = 0;
    for (u32 i = 0; i < flow->getBlockReplacementsCount(); ++i)
    {
        const QK_BlockReplacements* replacements = flow->getBlockReplacements(i);
        if (!replacements)
            continue;
        for (const QK_BlockDescriptor& alternative : replacements->m_altBlocks)
            if (alternative.isSongSwitch())
                return beats;
        beats += replacements->m_baseBlock.getDuration();
    }
    return beats;
}

s32 QK_GSS_Prepare_Base_Harlequin::computeFirstSequenceDuration() const
{
    return firstSequenceDuration(flowTemplate());
}

void QK_GSS_Prepare_Base_Harlequin::setFirstGameplayBlock()
{
    using namespace QK_GSS_Prepare_Base_HarlequinImpl;
    const QK_BlockFlowTemplate* flow = flowTemplate();
    QK_ScenesBatch* main = m_gameScreen ? m_gameScreen->getSceneBatchAt(MAIN_SONG_BATCH) : nullptr;
    if (!m_gameScreenHarlequin || !flow || !main)
        return;
    const ObjectRef scene = main->getSceneUID();
    const QK_GameManager* game = QK_GameManager::getptr();
    const int startBeat = game ? game->getSongStartBeat() : 0;
    // The index is negative when the start beat falls in no block; nothing is then added to the
    // score.
    const int index = flow->getBlockReplacementsIndex(startBeat);
    const QK_BlockReplacements* replacements = index >= 0 ? flow->getBlockReplacements(u32(index)) : nullptr;
    if (!replacements)
    {
        QAN_LOG_ERROR("alternating blocks: song start beat %d lies in no block of the flow; no first block", startBeat);
        return;
    }
    Conductor* conductor = Conductor::getptr();
    // Looked up before the score block is created, so a song without track data leaves no empty
    // block behind.
    const MusicTrackData* track = conductor ? conductor->getSceneData<MusicTrackData>(scene) : nullptr;
    if (!track)
        return;
    // A mashup opens with the first alternative when there is one; every other case opens with the
    // base block.
    const QK_BlockDescriptor& block = m_isMashup && !replacements->m_altBlocks.empty() ? replacements->m_altBlocks[0]
                                                                                       : replacements->m_baseBlock;
    const s32 first = block.getFrstBeat();
    const s32 duration = block.getDuration();
    // The conductor is passed by reference and comes back null when no block could be made, hence
    // the second check.
    const u32 blockId = QK_GSS_Gameplay_Base_Harlequin::newScoreBlock(conductor);
    if (!conductor)
        return;
    // Party master's music runs a beat into its next sequence.
    const BrickDescriptor music = span(0, first, computeFirstSequenceDuration() + (m_isMashup ? 0 : 1));
    if (auto* brick = conductor->addBrick<MusicTrackBrick>(MusicScoreType_Gameplay, blockId, music))
        brick->setSceneUID(scene);
    if (m_isMashup)
    {
        // The lyrics start ahead by the lyric offset and run to the end of the track, not just of
        // the block: a track lasting 300 with a first beat of 20 gives 280.
        const BrickDescriptor lyrics =
                span(-(game ? game->getLyricTrackOffset() : 0), first, track->m_structure.getDuration() - first);
        QK_GSS_Gameplay_Base_Harlequin::addTimelineBrick(conductor, blockId, lyrics, scene, TimelineItemType_Lyric);
        QK_GSS_Gameplay_Base_Harlequin::addTimelineBrick(conductor, blockId, lyrics, scene,
                                                         TimelineItemType_EventKaraoke);
    }
    const bool coach = !m_isMashup || QK_GSS_Gameplay_Base_Harlequin::showsBlockCoach(block.getSongName());
    QAN_LOG_INFO("blocks: first block %s, its beats %d to %d%s", block.getSongName().cStr(), first,
                 block.getLastBeat(), coach ? ", its coach on the main channel" : "");
    if (coach)
    {
        const BrickDescriptor coach = span(0, first, duration);
        QK_GSS_Gameplay_Base_Harlequin::addCoachVideoBricks(conductor, blockId, coach, scene);
        QK_GSS_Gameplay_Base_Harlequin::addTimelineBrick(conductor, blockId, coach, scene, TimelineItemType_Move);
        // Same local beats as the coach, but started earlier: with an offset of 4 the brick starts
        // at -4, so each picto comes 4 beats before its move.
        const BrickDescriptor pictos = span(-(game ? game->getPictoTrackOffset() : 0), first, duration);
        QK_GSS_Gameplay_Base_Harlequin::addTimelineBrick(conductor, blockId, pictos, scene, TimelineItemType_Picto);
    }
    m_gameScreenHarlequin->m_prepareOffset = block.getLastBeat();
    m_gameScreenHarlequin->m_firstBlockDuration = duration;
    // The placement is added even when the block shows no coach.
    QK_GS_Gameplay_Base_Harlequin::addVideoModifierBricks(String8(QK_GSS_Gameplay_Base_Harlequin::MAIN_CHANNEL), 0,
                                                          duration, block.m_coachOffset, block.getVideoCoachScale(),
                                                          QK_GSS_Gameplay_Base_Harlequin::COACH_RENDER_RATIO);
}

EGSState_ReturnValue QK_GSS_Prepare_Base_Harlequin::cancel()
{
    using namespace QK_GSS_Prepare_Base_HarlequinImpl;
    // The score is reset before the batch is released, because its bricks refer to that batch's
    // scene.
    QK_GSS_Gameplay_Unprepare_Base::resetGameplayScore();
    if (QK_ScenesBatch* main = m_gameScreen ? m_gameScreen->getSceneBatchAt(MAIN_SONG_BATCH) : nullptr)
        main->release(1);
    m_mainsSceneMapPath.clear();
    QK_GSState::cancel();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Prepare_Base_Harlequin::terminate()
{
    m_mainsSceneMapPath.clear();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
