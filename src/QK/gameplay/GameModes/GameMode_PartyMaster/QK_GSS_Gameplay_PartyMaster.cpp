/*
 * Runs a party-master song as a chain of sequences laid out on the gameplay score while it plays.
 * init lays out the first; its bricks then load candidates and previews, open the choice windows
 * and raise the events that processEvent turns into decisions. setPartyMasterChoice puts the
 * picked or the main coach on the next block and, when that block is the last one laid out, has
 * setupGameplay add the following sequence. Both depend on the shared sequence start, duration and
 * last block. Beats are either absolute, on the score, or local to a song.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_Gameplay_PartyMaster.h"

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Conductor/Common/QK_TapePlayBrick.h"
#include "QK/gameplay/Events/QK_EventChannelZapping.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowTemplate.h"
#include "QK/gameplay/components/blockFlow/QK_BlockReplacements.h"
#include "core/Log.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

namespace QK_GSS_Gameplay_PartyMasterImpl
{

// Turned off by init and back on by both terminate and cancel, so either way out of the state
// restores it.
void karaokeScoring(bool on)
{
    if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
        karaoke->enableKaraoke(on ? 1 : 0);
}

void broadcast(Event& event)
{
    QK_GameModulesManager::broadcastToModules(event);
}

// Without a song database the block's edition is compared with RUNNING_EDITION instead.
bool isCurrentEdition(u32 edition)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    return songs ? s32(edition) == songs->getEdition() : edition == QK_BlockDescriptor::RUNNING_EDITION;
}

// Accepts any game mode and version. The result is null without a database or an entry, so callers
// have to check it.
const QK_SongDescTemplate* songDescOf(const String8& songName)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* entry = songs ? songs->getSongEntry(songName, SongGameMode_Max, SongVersion_Any) : nullptr;
    return entry ? entry->getDescriptor() : nullptr;
}

s32 durationOf(const QK_BlockReplacements* block)
{
    return block ? block->m_baseBlock.getDuration() : 0;
}

bool switchesSong(const QK_BlockReplacements& block)
{
    for (const QK_BlockDescriptor& alternative : block.m_altBlocks)
        if (alternative.isSongSwitch())
            return true;
    return false;
}

} // namespace QK_GSS_Gameplay_PartyMasterImpl

QK_GSS_Gameplay_PartyMaster::QK_GSS_Gameplay_PartyMaster()
{
    setBatchPoolSize(QK_GS_Gameplay_PartyMaster::BATCH_COUNT);
}

// Shared by init, terminate and cancel. A delayed choice of -1 means none is pending, since 0 is a
// real slot. m_coachIsMain starts at 1 so that a first decision without a pick adds no fade or
// stage transition. The colour pool is refilled, letting each run draw its colours afresh.
void QK_GSS_Gameplay_PartyMaster::reset()
{
    m_nextMoveVisible = 0;
    m_mainHarlequinBrick = nullptr;
    m_readyMainBricks.clear();
    m_mainScenesBatch = nullptr;
    m_lastSequenceBlock = nullptr;
    m_isLastSequence = 0;
    m_AbsoluteSequenceStart = 0;
    m_sequenceDuration = 0;
    m_localSequenceStart = 0;
    m_coachIsMain = 1;
    m_RemoteReady = 0;
    m_musicIsStarted = 0;
    m_genericStageBokehSide = 0;
    m_delayedChoice = -1;
    m_nextMoveName = String8();
    m_songColor.clear();
    m_colorPool.clear();
    for (u32 colour = 0; colour < STAGE_COLORS; ++colour)
        m_colorPool.push_back(colour);
    for (QK_HarlequinBrick*& candidate : m_candidateHarlequinBricks)
        candidate = nullptr;
    m_endedNormally = false;
    clearBatchPool();
}

// ---------------------------------------------------------------- lifecycle

EGSState_ReturnValue QK_GSS_Gameplay_PartyMaster::init()
{
    QK_GSS_Gameplay_Base_Harlequin::init();
    QK_GSS_Gameplay_PartyMasterImpl::karaokeScoring(false);
    // Has to come before the lines below: it clears the main batch and the sequence beats that
    // they fill.
    reset();
    m_mainScenesBatch = batchAt(QK_GS_Gameplay_PartyMaster::MAIN_SONG_BATCH);
    m_mainSongSceneId = m_mainScenesBatch ? m_mainScenesBatch->getSceneUID() : ObjectRef();
    m_gameScreenPartyMaster = DynamicCast<QK_GS_Gameplay_PartyMaster>(m_gameScreen);
    m_blockFlowComponent = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_blockFlowComponent : nullptr;
    // Splits the score evenly over the sequences; setupGameplay then shares one part among its
    // scored blocks. For example, 12000 over 4 sequences gives 3000 each, and 6 scored blocks get
    // 500 apiece.
    m_sequenceMaxScore /= f32(SEQUENCE_COUNT);
    m_maxSequence = SEQUENCE_COUNT;
    addTapePlayBrick(0, getGenericStageBokehSide(), 1, 0);
    addTapePlayBrick(0, getGenericStageBallsSide(), 0, 0);
    // Played directly because showNextMoveWidget(false, ...) does nothing while m_nextMoveVisible
    // is 0, as reset has just left it.
    if (TapeCase_Component* nextMove = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_pmTCCNextMove : nullptr)
        nextMove->play(String8("HIDE_INIT"));
    const s32 prepareOffset = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_prepareOffset : 0;
    // Must run before setupGameplay, which moves the sequence start and duration that the first
    // previews are placed by.
    setupFirstPreviews(m_blockFlowComponent);
    setupGameplay(m_blockFlowComponent, prepareOffset,
                  m_gameScreenHarlequin ? m_gameScreenHarlequin->m_firstBlockDuration : 0);
    const QK_BlockFlowTemplate* flow = m_blockFlowComponent ? m_blockFlowComponent->getTemplate() : nullptr;
    // The first block has no choice before it, so its scoring values are set here; later blocks
    // get theirs in setPartyMasterChoice.
    if (const QK_BlockReplacements* first = flow ? flow->getBlockReplacements(0) : nullptr)
        computeBlockScoringData(first->m_baseBlock.getSongName(), 0, prepareOffset);
    evaluateMoveValue();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Gameplay_PartyMaster::process(f32)
{
    using QK_GSS_Gameplay_PartyMasterImpl::broadcast;
    deleteScenebatchWaitingConductor();
    retryWaitingBricks();
    // A pick that came before its candidate was ready is applied in the first frame its slot is
    // filled. If that does not happen before the next block starts, onBlockStart drops it.
    if (m_delayedChoice >= 0 && m_delayedChoice < s32(CANDIDATE_SLOTS) &&
        m_candidateHarlequinBricks[m_delayedChoice])
    {
        setPartyMasterChoice(m_delayedChoice);
        m_delayedChoice = -1;
    }
    // A result set from input ends the state here, ahead of the start and end tests below.
    if (m_inputReturnValue != EGSState_ReturnNA)
        return m_inputReturnValue;
    Conductor* conductor = Conductor::getptr();
    if (!m_musicIsStarted && conductor && conductor->isReady(MusicScoreType_Gameplay))
    {
        // StartMap goes out before the score resumes. Returning right after means the end test
        // below first runs a frame later, not in the frame of the resume.
        QK_GameModuleEvent_PartyMaster_StartMap start;
        broadcast(start);
        conductor->resume(MusicScoreType_Gameplay);
        m_musicIsStarted = 1;
        return EGSState_ReturnRunning;
    }
    if (m_musicIsStarted && conductor && !conductor->isPlaying(MusicScoreType_Gameplay) && isTransitionOver())
    {
        // Cleared here so that terminate knows the map played out.
        m_musicIsStarted = 0;
        m_endedNormally = true;
        QK_GameModuleEvent_PartyMaster_EndMap end;
        broadcast(end);
        return EGSState_ReturnSuccess;
    }
    checkSystemPause();
    computeGameplayProgressRatio();
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_Gameplay_PartyMaster::terminate()
{
    // Read before reset, which clears both flags. The pair holds only after process has seen the
    // score stop; a state left through cancel records nothing.
    const bool record = !m_musicIsStarted && m_endedNormally;
    reset();
    QK_GSS_Gameplay_PartyMasterImpl::karaokeScoring(true);
    // The base stops the gameplay timer, which the statistics read.
    const EGSState_ReturnValue result = QK_GSS_Gameplay_Base_Harlequin::terminate();
    if (record)
        if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
            stats->setPMStats();
    return result;
}

EGSState_ReturnValue QK_GSS_Gameplay_PartyMaster::cancel()
{
    reset();
    QK_GSS_Gameplay_PartyMasterImpl::karaokeScoring(true);
    return QK_GSS_Gameplay_Base_Harlequin::cancel();
}

// ---------------------------------------------------------------- events

void QK_GSS_Gameplay_PartyMaster::processEvent(Event* event)
{
    QK_GSS_Gameplay_Base_Harlequin::processEvent(event);
    if (auto* choice = DynamicCast<QK_GameModuleEvent_PartyMaster_SetChoice>(event))
    {
        // The master's pick reaches the remote screen, not this state.
        if (DynamicCast<QK_GameModuleEvent_PartyMaster_InputChoice>(event))
            return;
        const int value = choice->m_choice;
        if (!isChoiceValue(value))
        {
            QAN_LOG_WARNING("party master: choice %d is none of -1 to 3; ignored", value);
            return;
        }
        // -1 stands for no pick and is tested first, so it is not used as an index. A pick whose
        // candidate is not ready is kept for process to apply.
        if (value == -1 || m_candidateHarlequinBricks[value])
            setPartyMasterChoice(value);
        else
            m_delayedChoice = value;
    }
    else if (DynamicCast<QK_GameModuleEvent_PartyMaster_HideNextMove>(event))
    {
        showNextMoveWidget(false, false);
    }
}

// A block start ends the previous choice: its delayed pick and the
// candidates of blocks already begun go. Candidates of a block still to
// come stay: they may report ready before the start of the block whose
// window chooses among them (a disc took longer to load them than that
// lead; the host's files take a few frames), and dropping them would leave
// the master's pick nothing to apply to.
void QK_GSS_Gameplay_PartyMaster::onBlockStart(u32 blockNumber)
{
    m_delayedChoice = -1;
    const Conductor* conductor = Conductor::getptr();
    const s32 beat = conductor ? conductor->getCurrentAbsoluteIBeat(MusicScoreType_Gameplay) : 0;
    // At beat 64, a candidate starting at 64 is dropped and one starting at 80 stays.
    for (QK_HarlequinBrick*& candidate : m_candidateHarlequinBricks)
        if (candidate && candidate->m_absoluteStartBeat <= beat)
            candidate = nullptr;
    QK_GSS_Gameplay_Base_Harlequin::onBlockStart(blockNumber);
}

void QK_GSS_Gameplay_PartyMaster::onSequenceStart(u32 sequenceNumber, u32 blockMaxNumber)
{
    // The prefetched song switch belongs to the join between two sequences, so it goes as the new
    // one begins.
    if (m_gameScreenHarlequin)
        m_gameScreenHarlequin->deleteSongSwitch();
    QK_GSS_Gameplay_Base_Harlequin::onSequenceStart(sequenceNumber, blockMaxNumber);
}

// ---------------------------------------------------------------- laying out sequences

void QK_GSS_Gameplay_PartyMaster::addGamplayBricks(s32 start, s32 duration, int hasChoice, u32 blockNumber)
{
    // This brick ends CHOICE_PREFETCH beats before the block does, which closes the choice early
    // enough to prepare the next block. BeginChoice still carries the full duration.
    if (QK_EventLauncherBrick* choice = addEventLauncherBrick(start, duration - CHOICE_PREFETCH, CHOICE_PREFETCH))
    {
        if (hasChoice)
        {
            if (auto* begin = choice->addEvent<QK_GameModuleEvent_PartyMaster_BeginChoice>(OnStart))
            {
                begin->m_absoluteBeat = start;
                begin->m_duration = duration;
            }
            choice->addEvent<QK_GameModuleEvent_PartyMaster_EndChoice>(OnStop);
        }
        else
        {
            // With nothing to choose, the brick's end sends -1 itself. processEvent handles it
            // like a pick, and that is how the next block gets its main coach and scoring values.
            choice->addEvent<QK_GameModuleEvent_PartyMaster_NoChoice>(OnStart);
            if (auto* none = choice->addEvent<QK_GameModuleEvent_PartyMaster_SetChoice>(OnStop))
                none->m_choice = -1;
        }
    }
    if (QK_EventLauncherBrick* block = addEventLauncherBrick(start, duration, -1))
    {
        if (auto* begin = block->addEvent<QK_GameModuleEvent_PartyMaster_BeginBlock>(OnStart))
            begin->m_blockNumber = blockNumber;
        if (auto* end = block->addEvent<QK_GameModuleEvent_PartyMaster_EndBlock>(OnStop))
            end->m_blockNumber = blockNumber;
    }
    // Hides the next-move widget two beats before the block ends: a block from 32 lasting 16 beats
    // hides it at 46.
    if (QK_EventLauncherBrick* hide = addEventLauncherBrick(start + duration - 2, 1, -1))
        hide->addEvent<QK_GameModuleEvent_PartyMaster_HideNextMove>(OnStart);
}

void QK_GSS_Gameplay_PartyMaster::addLastChoiceBrick(s32 start)
{
    if (QK_EventLauncherBrick* last = addEventLauncherBrick(start, 1, 0))
        last->addEvent<QK_GameModuleEvent_PartyMaster_lastChoice>(OnStart);
}

// The brick lasts as long as the tape, converted from ticks to beats. An unknown label still gets
// a brick, with a length of 0. Nothing is added when the stage has no tape case or no conductor is
// obtained.
void QK_GSS_Gameplay_PartyMaster::addTapePlayBrick(s32 start, const String8& label, int randomSeek, int loop)
{
    TapeCase_Component* stage = m_gameScreenPartyMaster ? m_gameScreenPartyMaster->m_genericStageTCC : nullptr;
    if (!stage)
        return;
    const Tape* tape = stage->getTape(label);
    Conductor* conductor = nullptr;
    const u32 blockId = newScoreBlock(conductor);
    if (!conductor)
        return;
    const BrickDescriptor span = beatSpan(start, 0, tape ? tape->getDuration() / TAPE_TICKS_PER_BEAT : 0);
    if (auto* brick = conductor->addBrick<QK_TapePlayBrick>(MusicScoreType_Gameplay, blockId, span))
        brick->setup(stage, label, randomSeek, loop);
}

// The side flips on each call; after reset the first answer is Bokeh_Left_To_Right.
String8 QK_GSS_Gameplay_PartyMaster::getGenericStageBokehSide()
{
    m_genericStageBokehSide = m_genericStageBokehSide ? 0 : 1;
    return String8(m_genericStageBokehSide ? "Bokeh_Left_To_Right" : "Bokeh_Right_To_Left");
}

String8 QK_GSS_Gameplay_PartyMaster::getGenericStageBallsSide()
{
    m_genericStageBallsSide = m_genericStageBallsSide ? 0 : 1;
    return String8(m_genericStageBallsSide ? "Balls_Left_To_Right" : "Balls_Right_To_Left");
}

// A song keeps the colour of its first draw, whatever the letter case of its name. Draws remove
// the colour from the pool, so songs differ until it runs out; after that new songs get
// BG_Color_0. With 0, 1 and 3 left, a draw of position 2 gives BG_Color_3.
String8 QK_GSS_Gameplay_PartyMaster::getGenericStageColor(const String8& songName)
{
    String8 key = songName;
    key.toLower();
    String8& colour = m_songColor[key];
    if (colour.isEmpty())
    {
        if (m_colorPool.empty())
        {
            colour = String8("BG_Color_0");
        }
        else
        {
            const u32 drawn = m_random.GetU32() % m_colorPool.size();
            colour.setTextFormat("BG_Color_%u", m_colorPool[drawn]);
            m_colorPool.erase(m_colorPool.begin() + drawn);
        }
    }
    return colour;
}

void QK_GSS_Gameplay_PartyMaster::checkDataValidity(const QK_BlockDescriptor& block)
{
    // Builds the block's paths as a load would; nothing is reported.
    QK_BlockDescriptor copy = block;
    copy.generatePaths();
}

// Covers the first block, which setupGameplay counts but does not lay out. If the second block has
// alternatives, their previews and the choice window go into the first block; otherwise the first
// block gets marks without a choice. Relies on the sequence start and duration still being 0.
void QK_GSS_Gameplay_PartyMaster::setupFirstPreviews(QK_BlockFlowComponent* blockFlow)
{
    const QK_BlockFlowTemplate* flow = blockFlow ? blockFlow->getTemplate() : nullptr;
    const QK_BlockReplacements* first = flow ? flow->getBlockReplacements(0) : nullptr;
    if (!first || flow->getBlockReplacementsCount() == 0)
        return;
    const s32 firstEnd = m_AbsoluteSequenceStart + m_sequenceDuration + first->m_baseBlock.getDuration();
    const QK_BlockReplacements* second = flow->getBlockReplacements(1);
    if (second && !second->m_altBlocks.empty())
    {
        s32 previewStart = firstEnd;
        addPreviewBricks(second, firstEnd, previewStart);
        addGamplayBricks(previewStart, second->m_baseBlock.getDuration(), 1, 0);
    }
    else
    {
        addGamplayBricks(m_AbsoluteSequenceStart + m_sequenceDuration, first->m_baseBlock.getDuration(), 0, 0);
    }
}

// Each preview is placed to finish at blockEnd: with an end of 64, a 16-beat alternative starts at
// 48. previewStart is left at the start of the last alternative, and callers open the choice
// window there.
void QK_GSS_Gameplay_PartyMaster::addPreviewBricks(const QK_BlockReplacements* next, s32 blockEnd, s32& previewStart)
{
    for (u32 k = 0; k < next->m_altBlocks.size(); ++k)
    {
        const QK_BlockDescriptor& alternative = next->m_altBlocks[k];
        previewStart = blockEnd - alternative.getDuration();
        if (QK_HarlequinBrick* brick = addHarlequinBrick(Block_Preview, &alternative, PREVIEW_PREFETCH, previewStart))
            brick->m_brickSlot = k;
    }
}

// Lays out one sequence, from the block at local `beat` to the end of the flow or to the first
// block that can switch song. `duration` is the length of the block just before `beat`, whose
// coach is already decided; it opens the sequence. Later calls come from setPartyMasterChoice,
// once the pick has settled which flow goes on.
void QK_GSS_Gameplay_PartyMaster::setupGameplay(QK_BlockFlowComponent* blockFlow, s32 beat, s32 duration)
{
    using namespace QK_GSS_Gameplay_PartyMasterImpl;
    const QK_BlockFlowTemplate* flow = blockFlow ? blockFlow->getTemplate() : nullptr;
    if (!flow)
        return;
    // An index outside the flow, or an empty entry, returns before the sequence state is touched.
    const int index = flow->getBlockReplacementsIndex(beat);
    const u32 count = flow->getBlockReplacementsCount();
    if (index < 0 || u32(index) >= count || !flow->getBlockReplacements(u32(index)))
        return;
    m_isLastSequence = 1;
    bool songSwitch = false;
    u32 scoredBlocks = 0;
    u32 blockCounter = 0;
    const QK_BlockReplacements* from = flow->getBlockReplacements(u32(index));
    m_localSequenceStart = from->m_baseBlock.getFrstBeat() - duration;
    // A local start of 0 means the sequence opens with the song's first block. The loop does not
    // visit it, so it is counted here, and scored only if it has moves.
    if (m_localSequenceStart == 0)
    {
        if (const QK_BlockReplacements* first = flow->getBlockReplacements(0))
        {
            const QK_BlockDescriptor& block = first->m_baseBlock;
            if (countMovesInBlock(block.getSongName(), block.getFrstBeat(), block.getLastBeat()))
                scoredBlocks = 1;
        }
        blockCounter = 1;
    }
    // The new sequence starts where the previous one ended. On the first call 0 + 0 gives a start
    // of 0; with a 32-beat opening block the loop then places its first block at beat 32.
    m_AbsoluteSequenceStart += m_sequenceDuration;
    m_sequenceDuration = duration;
    addTapePlayBrick(m_AbsoluteSequenceStart, getGenericStageColor(from->m_baseBlock.getSongName()), 0, 0);
    s32 previewStart = m_AbsoluteSequenceStart;
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    for (u32 i = u32(index); i < count; ++i)
    {
        const QK_BlockReplacements* block = flow->getBlockReplacements(i);
        if (!block)
            continue;
        const QK_BlockDescriptor& base = block->m_baseBlock;
        const s32 start = m_AbsoluteSequenceStart + m_sequenceDuration;
        addHarlequinBrick(Block_Main, &base, BLOCK_PREFETCH, start);
        const u32 moves = countMovesInBlock(base.getSongName(), base.getFrstBeat(), base.getLastBeat());
        s32 currentEditionCount = 0;
        for (u32 k = 0; k < block->m_altBlocks.size(); ++k)
        {
            const QK_BlockDescriptor& alternative = block->m_altBlocks[k];
            checkDataValidity(alternative);
            s32 prefetch = CANDIDATE_PREFETCH;
            // Each further candidate of the running edition asks for its batch one beat later than
            // the one before, so their loads do not all start together.
            if (songs && s32(alternative.getQkVersion()) == songs->getEdition())
                prefetch = EDITION_CANDIDATE_PREFETCH - currentEditionCount++;
            if (QK_HarlequinBrick* candidate = addHarlequinBrick(Block_Candidate, &alternative, prefetch, start))
                candidate->m_brickSlot = k;
            if (alternative.isSongSwitch())
                songSwitch = true;
        }
        // The pick for a block is made during the one before it. With this block at 32 to 48 and
        // 16-beat alternatives next, previews and choice window start at 32. If this block can
        // itself switch song, its marks wait for setPartyMasterChoice, and
        // m_isTransitionHasChoices remembers whether they need a choice.
        if (const QK_BlockReplacements* next = i + 1 < count ? flow->getBlockReplacements(i + 1) : nullptr)
        {
            if (!next->m_altBlocks.empty())
            {
                addPreviewBricks(next, start + base.getDuration(), previewStart);
                if (!songSwitch)
                    addGamplayBricks(previewStart, next->m_baseBlock.getDuration(), 1, blockCounter);
                else
                    m_isTransitionHasChoices = 1;
            }
            else if (!songSwitch)
            {
                addGamplayBricks(start, base.getDuration(), 0, blockCounter);
            }
            else
            {
                m_isTransitionHasChoices = 0;
            }
        }
        // Ends up as the last block laid out. It is later compared by address to tell when the
        // next sequence is due.
        m_lastSequenceBlock = block;
        if (moves || !block->m_altBlocks.empty())
            ++scoredBlocks;
        ++blockCounter;
        // The length of a switching block is left out of the sequence. If the blocks before it end
        // at beat 96, the next sequence starts at 96, on this very block, and receives its length
        // as `duration`.
        if (songSwitch)
        {
            m_isLastSequence = 0;
            break;
        }
        m_sequenceDuration += base.getDuration();
    }
    // Blocks with neither moves nor alternatives take no share. With none scored, the previous
    // value stays.
    if (scoredBlocks)
        m_blockMaxScore = m_sequenceMaxScore / f32(scoredBlocks);
    if (m_lastSequenceBlock)
        m_currentSongName = m_lastSequenceBlock->m_baseBlock.getSongName();
    if (m_AbsoluteSequenceStart != 0)
    {
        // Audio runs one beat behind the sequence so that the pieces join. A 64-beat sequence from
        // 96 has audio from 97 to 161, exactly where the next sequence's audio begins. The last
        // one is a beat shorter and stops at 160, the sequence's end. A sequence starting at 0
        // adds no audio here.
        const s32 audio = m_isLastSequence ? m_sequenceDuration - 1 : m_sequenceDuration;
        addMainBlockAudio(m_AbsoluteSequenceStart + 1, m_localSequenceStart + 1, audio,
                          m_mainScenesBatch ? m_mainScenesBatch->getSceneUID() : ObjectRef());
        if (m_isLastSequence)
        {
            addLastChoiceBrick(previewStart);
            addTransitionEndBrick(m_AbsoluteSequenceStart + m_sequenceDuration - 1);
        }
    }
    if (TapeCase_Component* stage = m_gameScreenPartyMaster ? m_gameScreenPartyMaster->m_genericStageTCC : nullptr)
    {
        stage->playOnBrick(String8("pulse_glow"), MusicScoreType_Gameplay, m_AbsoluteSequenceStart,
                           m_sequenceDuration);
        stage->playOnBrick(String8("bumpball"), MusicScoreType_Gameplay, m_AbsoluteSequenceStart + 3,
                           m_sequenceDuration);
    }
    addSequenceBrick(m_AbsoluteSequenceStart, m_sequenceDuration, blockCounter);
    QAN_LOG_INFO("party master: sequence from beat %d for %d beats, %u blocks%s", m_AbsoluteSequenceStart,
                 m_sequenceDuration, blockCounter, m_isLastSequence ? ", the last" : "");
}

// ---------------------------------------------------------------- batches

QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_PartyMaster::getExistingScenebatch(const String8& name)
{
    for (u32 i = 0; i < QK_GS_Gameplay_PartyMaster::BATCH_COUNT; ++i)
    {
        QK_ScenesBatch_Gameplay* batch = batchAt(i);
        // A matching name is not enough: a batch with loading status None has nothing to share and
        // is passed over.
        if (!batch || batch->getStatus() == EGSLoadingStatus_None || batch->m_name != name)
            continue;
        // About to be released: it serves again with what it holds.
        for (u32 w = 0; w < m_scenesBatchWaitingCondutor.size(); ++w)
            if (m_scenesBatchWaitingCondutor[w]->m_name == name)
            {
                m_scenesBatchWaitingCondutor.erase(m_scenesBatchWaitingCondutor.begin() + w);
                break;
            }
        return batch;
    }
    return nullptr;
}

QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_PartyMaster::getFreeSceneBatch()
{
    return findFreeBatch(m_mainScenesBatch);
}

// Main bricks share the main song's batch, which changes after a song switch. Others go by name,
// so bricks wanting the same scenes share one batch. A candidate uses the song's name; a preview
// from beat 64 uses "<song>_64_preview" in the running edition and "<song>_preview" otherwise. The
// result is null when no batch is free.
QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_PartyMaster::chooseBatch(QK_HarlequinBrick* brick)
{
    QK_ScenesBatch_Gameplay* batch = nullptr;
    if (brick->m_brickType == Block_Main)
    {
        batch = m_mainScenesBatch;
    }
    else if (const QK_BlockDescriptor* block = brick->m_blockDescriptor)
    {
        String8 name = block->getSongName();
        if (brick->m_brickType == Block_Preview)
        {
            String8 suffix;
            if (QK_GSS_Gameplay_PartyMasterImpl::isCurrentEdition(block->getQkVersion()))
                suffix.setTextFormat("_%d", block->getFrstBeat());
            name += suffix;
            name += String8("_preview");
        }
        batch = getExistingScenebatch(name);
        if (!batch)
        {
            batch = getFreeSceneBatch();
            if (batch)
                batch->m_name = name;
        }
    }
    return batch;
}

void QK_GSS_Gameplay_PartyMaster::onHarlequinBrickScenebatchRequest(QK_HarlequinBrick* brick)
{
    requestBatch(brick, "party master");
}

void QK_GSS_Gameplay_PartyMaster::onHarlequinBrickReady(QK_HarlequinBrick* brick)
{
    if (!brick || !brick->m_blockDescriptor)
        return;
    const QK_BlockDescriptor& block = *brick->m_blockDescriptor;
    switch (brick->m_brickType)
    {
    case Block_Main:
        m_mainHarlequinBrick = brick;
        m_readyMainBricks.push_back(brick);
        // Compared by address, so another block with the same beats does not match. A last block
        // starting at local beat 64 prefetches from 65, the same one-beat shift that setupGameplay
        // gives the audio.
        if (m_lastSequenceBlock && &m_lastSequenceBlock->m_baseBlock == &block && m_gameScreenHarlequin)
            m_gameScreenHarlequin->prefetchSongSwitch(brick->m_scenesBatch, block.getFrstBeat() + 1);
        break;
    case Block_Candidate:
        // Filling the slot is what makes this candidate available to a pick, including a delayed
        // one waiting in process.
        if (brick->m_brickSlot < CANDIDATE_SLOTS)
            m_candidateHarlequinBricks[brick->m_brickSlot] = brick;
        if (brick->m_scenesBatch)
            brick->m_scenesBatch->activate(1);
        if (block.isSongSwitch() && m_gameScreenHarlequin)
            m_gameScreenHarlequin->prefetchSongSwitch(brick->m_scenesBatch, block.getFrstBeat() + 1);
        break;
    case Block_Preview:
        if (brick->m_scenesBatch)
            brick->m_scenesBatch->activate(1);
        break;
    default: break;
    }
}

// Adds coaches for previews only. Main and candidate coaches depend on the choice and are added by
// setPartyMasterChoice.
void QK_GSS_Gameplay_PartyMaster::onHarlequinBrickAddCoach(QK_HarlequinBrick* brick)
{
    using namespace QK_GSS_Gameplay_PartyMasterImpl;
    if (!brick || brick->m_brickType != Block_Preview || !brick->m_blockDescriptor || !brick->m_scenesBatch)
        return;
    const QK_BlockDescriptor& block = *brick->m_blockDescriptor;
    addPreviewBlockCoach(brick->m_brickSlot, brick->m_absoluteStartBeat, block.getDuration(),
                         brick->m_scenesBatch->getSceneUID(), block.getCoachOffset(), block.getVideoCoachScale());
    QAN_LOG_INFO("blocks: %s's beats %d to %d previewed on Preview%u from beat %d", block.getSongName().cStr(),
                 block.getFrstBeat(), block.getLastBeat(), brick->m_brickSlot, brick->m_absoluteStartBeat);
    QK_GameModuleEvent_PartyMaster_PreparePreview preview(m_gameScreen ? m_gameScreen->getCurrentGMAttach().m_gameModule : nullptr,
                                                          m_gameScreen);
    preview.m_previewSlot = brick->m_brickSlot;
    preview.m_absoluteBeat = brick->m_absoluteStartBeat;
    preview.m_duration = block.getDuration();
    preview.m_isSongSwitch = block.isSongSwitch() ? 1 : 0;
    preview.m_qkVersion = block.getQkVersion();
    String8 name;
    if (isCurrentEdition(block.getQkVersion()))
        name.setTextFormat("%s%d", block.getSongName().cStr(), block.getFrstBeat());
    else
        name = block.getSongName();
    preview.setPreviewName(name);
    // A preview that switches song is labelled with the song's title, the others with the dance
    // step's name.
    if (block.isSongSwitch())
    {
        const QK_SongDescTemplate* desc = songDescOf(block.getSongName());
        preview.setDanceStepName(desc ? desc->m_title : String8());
    }
    else
    {
        preview.setDanceStepName(block.getDanceStepName().isEmpty() ? String8("NoName|Jira>LD")
                                                                    : block.getDanceStepName());
    }
    broadcast(preview);
}

// The slots and the ready list hold plain pointers to bricks, so they are cleared before the brick
// is reset; otherwise a later choice could pick a finished brick. The batch is let go first, while
// the brick still refers to it.
void QK_GSS_Gameplay_PartyMaster::onHarlequinBrickFinish(QK_HarlequinBrick* brick)
{
    if (!brick)
        return;
    if (dropBatchUser(brick, m_mainScenesBatch))
        brick->setScenesBatch(nullptr);
    for (QK_HarlequinBrick*& candidate : m_candidateHarlequinBricks)
        if (candidate == brick)
            candidate = nullptr;
    if (m_mainHarlequinBrick == brick)
        m_mainHarlequinBrick = nullptr;
    for (u32 i = 0; i < m_readyMainBricks.size(); ++i)
        if (m_readyMainBricks[i] == brick)
        {
            m_readyMainBricks.erase(m_readyMainBricks.begin() + i);
            break;
        }
    brick->reset();
}

// ---------------------------------------------------------------- the choice

void QK_GSS_Gameplay_PartyMaster::playStageTransition(s32 beat, bool fxFirst)
{
    if (fxFirst)
        addTapePlayBrick(beat, String8("FX"), 0, 0);
    addTapePlayBrick(beat, getGenericStageBokehSide(), 0, 0);
    addTapePlayBrick(beat, getGenericStageBallsSide(), 1, 0);
    if (!fxFirst)
        addTapePlayBrick(beat, String8("FX"), 0, 0);
}

// The main bricks of a sequence all load a block ahead; on the host they
// report ready together (a disc took longer), so the last one to report is
// not the block a choice decides. That is the next block to start.
QK_HarlequinBrick* QK_GSS_Gameplay_PartyMaster::decidedMainBrick() const
{
    const Conductor* conductor = Conductor::getptr();
    const s32 beat = conductor ? conductor->getCurrentAbsoluteIBeat(MusicScoreType_Gameplay) : 0;
    // At beat 40 with ready bricks at 32, 48 and 64, this finds 48. With none ahead, the last one
    // that reported ready is used, which may be null.
    QK_HarlequinBrick* next = nullptr;
    for (QK_HarlequinBrick* brick : m_readyMainBricks)
        if (brick->m_absoluteStartBeat > beat && (!next || brick->m_absoluteStartBeat < next->m_absoluteStartBeat))
            next = brick;
    return next ? next : m_mainHarlequinBrick;
}

// Settles the next block. A ready candidate either moves the game to its song or lends its coach
// for one block; anything else, a pick without a usable candidate included, gives the block to the
// main coach. When that block ends the laid-out sequence, the next one is laid out here, so the
// score would run dry without this call.
void QK_GSS_Gameplay_PartyMaster::setPartyMasterChoice(int choice)
{
    QK_HarlequinBrick* main = decidedMainBrick();
    QK_HarlequinBrick* candidate =
            choice >= 0 && choice < s32(CANDIDATE_SLOTS) ? m_candidateHarlequinBricks[choice] : nullptr;
    const QK_BlockDescriptor* chosen = candidate ? candidate->m_blockDescriptor : nullptr;
    if (chosen && candidate->m_scenesBatch)
    {
        const s32 start = candidate->m_absoluteStartBeat;
        const QK_SongDescTemplate* desc = QK_GSS_Gameplay_PartyMasterImpl::songDescOf(chosen->getSongName());
        if (chosen->isSongSwitch())
        {
            m_coachIsMain = 1;
            PlaySoundTransition();
            // The flow and main batch are replaced before setupGameplay, which reads both to lay
            // out the new song's blocks and audio.
            m_blockFlowComponent = getBlockflow(candidate);
            m_mainScenesBatch = candidate->m_scenesBatch;
            m_mainSongSceneId = m_mainScenesBatch->getSceneUID();
            // setupGameplay left this block's marks out because it could switch song; they are
            // added now that the pick is known.
            if (main && main->m_blockDescriptor)
                addGamplayBricks(main->m_absoluteStartBeat, main->m_blockDescriptor->getDuration(), 0, 0);
            setupGameplay(m_blockFlowComponent, chosen->getLastBeat(), chosen->getDuration());
            addBlockCoach(start, chosen->getFrstBeat(), chosen->getDuration(), m_mainSongSceneId,
                          chosen->getCoachOffset(), chosen->getVideoCoachScale(), 0);
            computeBlockScoringData(chosen->getSongName(), chosen->getFrstBeat(), chosen->getLastBeat());
            if (desc)
                m_nextMoveName = desc->m_title;
            sendNextMoveWidget(u32(choice), m_nextMoveName, true);
        }
        else
        {
            m_coachIsMain = 0;
            addBlockCoach(start, chosen->getFrstBeat(), chosen->getDuration(), candidate->m_scenesBatch->getSceneUID(),
                          chosen->getCoachOffset(), chosen->getVideoCoachScale(), 0);
            const QK_BlockDescriptor* mainBlock = main ? main->m_blockDescriptor : nullptr;
            // The block could have switched song but the pick did not, so the current flow carries
            // on from the block's last beat.
            if (mainBlock && m_lastSequenceBlock && &m_lastSequenceBlock->m_baseBlock == mainBlock)
            {
                addGamplayBricks(main->m_absoluteStartBeat, mainBlock->getDuration(), m_isTransitionHasChoices, 0);
                setupGameplay(m_blockFlowComponent, mainBlock->getLastBeat(), mainBlock->getDuration());
            }
            m_nextMoveName = chosen->getDanceStepName();
            sendNextMoveWidget(u32(choice), m_nextMoveName, false);
            computeBlockScoringData(chosen->getSongName(), chosen->getFrstBeat(), chosen->getLastBeat());
        }
        QAN_LOG_INFO("party master: choice %d, %s's coach from beat %d", choice, chosen->getSongName().cStr(), start);
        playStageTransition(start - 1, false);
        addFadeBricks(start, chosen->getDuration(), FADE_OFFSET, FADE_OFFSET);
    }
    else if (main && main->m_blockDescriptor)
    {
        const QK_BlockDescriptor& block = *main->m_blockDescriptor;
        const s32 start = main->m_absoluteStartBeat;
        // The last argument still tells which coach was up before this decision; m_coachIsMain is
        // updated only further down.
        addBlockCoach(start, block.getFrstBeat(), block.getDuration(), m_mainSongSceneId, block.getCoachOffset(),
                      block.getVideoCoachScale(), m_coachIsMain ? 1 : 0);
        computeBlockScoringData(block.getSongName(), block.getFrstBeat(), block.getLastBeat());
        if (!m_isLastSequence && m_lastSequenceBlock && &m_lastSequenceBlock->m_baseBlock == &block)
        {
            addGamplayBricks(start, block.getDuration(), m_isTransitionHasChoices, 0);
            setupGameplay(m_blockFlowComponent, block.getLastBeat(), block.getDuration());
        }
        // Fades and stage tapes mark the return from another coach. A main block after a main
        // block runs on without them.
        if (!m_coachIsMain)
        {
            addFadeBricks(start, block.getDuration(), FADE_OFFSET, FADE_OFFSET);
            playStageTransition(start - 1, true);
        }
        m_coachIsMain = 1;
        QAN_LOG_INFO("party master: no choice, %s's main coach from beat %d", block.getSongName().cStr(), start);
    }
    // The slots served this one decision and are filled again as the next candidates report ready.
    // The bricks themselves stay in use until onHarlequinBrickFinish.
    for (QK_HarlequinBrick*& slot : m_candidateHarlequinBricks)
        slot = nullptr;
}

// Looks the flow up under the lower-case song name. A null result makes setupGameplay return
// without adding anything.
QK_BlockFlowComponent* QK_GSS_Gameplay_PartyMaster::getBlockflow(const QK_HarlequinBrick* brick)
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (!brick || !brick->m_blockDescriptor || !game)
        return nullptr;
    String8 name = brick->m_blockDescriptor->getSongName();
    name.toLower();
    return game->getBlockFlow(name, 1);
}

// Tunes the widget to the channel of the picked preview, so slot 2 becomes "Preview2", before it
// is labelled and shown.
void QK_GSS_Gameplay_PartyMaster::sendNextMoveWidget(u32 slot, const String8& name, bool isSongSwitch)
{
    QK_UIWidgetGroupHUD* widget = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_pmWdgNextMove : nullptr;
    if (!widget)
        return;
    QK_EventChannelZapping zapping;
    String8 channel;
    channel.setTextFormat("Preview%u", slot);
    zapping.setChannel(channel);
    QK_GSS_Gameplay_PartyMasterImpl::broadcast(zapping);
    widget->updateLabel(String8("next_move"), name);
    showNextMoveWidget(true, isSongSwitch);
}

// The flag keeps a tape from replaying when the widget is already in the wanted state. Both ways
// of showing it end with the same HIDE tape.
void QK_GSS_Gameplay_PartyMaster::showNextMoveWidget(bool show, bool isSongSwitch)
{
    TapeCase_Component* tapes = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_pmTCCNextMove : nullptr;
    if (!tapes)
        return;
    if (show && !m_nextMoveVisible)
    {
        tapes->play(String8(isSongSwitch ? "SHOW_SONG" : "SHOW"));
        m_nextMoveVisible = 1;
    }
    else if (!show && m_nextMoveVisible)
    {
        tapes->play(String8("HIDE"));
        m_nextMoveVisible = 0;
    }
}

// Asks every actor with a sound component, in all scenes of the stage's world, to play the
// transition sound, so the actor holding it need not be known here.
void QK_GSS_Gameplay_PartyMaster::PlaySoundTransition()
{
    QK_ScenesBatch* stage = m_gameScreen ? m_gameScreen->getSceneBatchAt(QK_GS_Gameplay_PartyMaster::STAGE_BATCH) : nullptr;
    World* world = stage ? stage->m_world : nullptr;
    for (u32 i = 0; world && i < world->getSceneCount(); ++i)
    {
        const Scene* scene = world->getSceneAt(i);
        if (!scene)
            continue;
        for (Pickable* pickable : scene->m_PickableList)
            if (Actor* actor = DynamicCast<Actor>(pickable))
                if (SoundComponent* sound = actor->GetComponent<SoundComponent>())
                    sound->playSound(StringID("TR_Common"), u32(-1), nullptr, StringID(), 1, 0);
    }
}

} // namespace QAN
