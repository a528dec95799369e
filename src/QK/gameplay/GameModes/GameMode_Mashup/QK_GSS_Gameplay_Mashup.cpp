/*
 * Plays a mash-up: the main song's timeline, with some blocks danced by coaches taken from other
 * songs. init lays the whole song out in advance as bricks on the conductor, covering blocks,
 * tapes, fades and events. As those bricks come due, the onHarlequinBrick callbacks find a scene
 * batch for the block, show its coach and release the batch. process watches for player input and
 * the end of the music, and m_endedNormally tells terminate whether to record the statistics.
 */
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GSS_Gameplay_Mashup.h"

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Conductor/Common/QK_TapePlayBrick.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GS_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "engine/musicband/Conductor.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QK_GSS_Gameplay_Mashup::QK_GSS_Gameplay_Mashup()
{
    setBatchPoolSize(QK_GS_Gameplay_Mashup::BATCH_COUNT);
}

// Also needed before a new layout: setupGameplay adds to m_AbsoluteSequenceStart and appends to
// m_colorSequence, so leftovers from the last song would shift the beats and the colours.
void QK_GSS_Gameplay_Mashup::reset()
{
    m_coachIsMain = 0;
    m_musicIsStarted = 0;
    m_lastWasAltCoach = 0;
    m_AbsoluteSequenceStart = 0;
    m_sequenceDuration = 0;
    m_localSequenceStart = 0;
    m_curBlock = 0;
    m_mainScenesBatch = nullptr;
    m_colorSequence.clear();
    m_endedNormally = false;
    clearBatchPool();
}

EGSState_ReturnValue QK_GSS_Gameplay_Mashup::init()
{
    QK_GSS_Gameplay_Base_Harlequin::init();
    reset();
    // Fetched after reset, which clears this pointer.
    m_mainScenesBatch = batchAt(QK_GS_Gameplay_Mashup::MAIN_SONG_BATCH);
    m_mainSongSceneId = m_mainScenesBatch ? m_mainScenesBatch->getSceneUID() : ObjectRef();
    // The song opens on the main coach, so the first main block counts as following a main one.
    m_coachIsMain = 1;
    m_gameScreenMashup = DynamicCast<QK_GS_Gameplay_Mashup>(m_gameScreen);
    m_blockFlowComponent = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_blockFlowComponent : nullptr;
    const s32 prepareOffset = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_prepareOffset : 0;
    setupGameplay(m_blockFlowComponent, prepareOffset,
                  m_gameScreenHarlequin ? m_gameScreenHarlequin->m_firstBlockDuration : 0);
    const QK_BlockFlowTemplate* flow = m_blockFlowComponent ? m_blockFlowComponent->getTemplate() : nullptr;
    // The opening block is already under way before the first brick of the layout, so its scoring
    // data is computed here, from beat 0 to the prepare offset.
    if (const QK_BlockReplacements* first = flow ? flow->getBlockReplacements(0) : nullptr)
        computeBlockScoringData(first->m_baseBlock.getSongName(), 0, prepareOffset);
    evaluateMoveValue();
    return EGSState_ReturnSuccess;
}

// Lays out the blocks from the one at prepareOffset to the end. Each starts where the previous one
// stopped: with a first block of 32 beats and a next one of 16, the bricks start at beats 32 and
// 48. Without a flow template nothing is laid out.
void QK_GSS_Gameplay_Mashup::setupGameplay(QK_BlockFlowComponent* blockFlow, s32 prepareOffset,
                                           s32 firstBlockDuration)
{
    const QK_BlockFlowTemplate* flow = blockFlow ? blockFlow->getTemplate() : nullptr;
    if (!flow)
        return;
    const u32 count = flow->getBlockReplacementsCount();
    const int firstIndex = flow->getBlockReplacementsIndex(prepareOffset);
    u32 scoringBlocks = 0;
    u32 blockNumber = 0;
    if (const QK_BlockReplacements* next = firstIndex >= 0 ? flow->getBlockReplacements(u32(firstIndex)) : nullptr)
    {
        m_localSequenceStart = next->m_baseBlock.getFrstBeat() - firstBlockDuration;
        // The loop below starts at firstIndex, so the opening block is counted for the score here,
        // and the numbering goes on from 1.
        const QK_BlockDescriptor& first = flow->getBlockReplacements(0)->m_baseBlock;
        if (countMovesInBlock(first.getSongName(), first.getFrstBeat(), first.getLastBeat()))
            scoringBlocks = 1;
        blockNumber = 1;
        m_AbsoluteSequenceStart += m_sequenceDuration;
        m_sequenceDuration = firstBlockDuration;
    }
    // One colour for each block, so m_colorSequence[i] is valid throughout the loop; entry 0
    // colours the opening part.
    buildColorSequence(count);
    String8 tape;
    if (!m_colorSequence.empty())
    {
        tape.setTextFormat("color_%u", m_colorSequence[0]);
        addTapePlayBrick(0, tape, 0, 0);
    }
    for (u32 i = firstIndex >= 0 ? u32(firstIndex) : count; i < count; ++i)
    {
        const QK_BlockReplacements* block = flow->getBlockReplacements(i);
        if (!block)
            continue;
        const s32 start = m_AbsoluteSequenceStart + m_sequenceDuration;
        // A block with alternatives is danced by the first of them; the others are not used here.
        const bool alternative = !block->m_altBlocks.empty();
        if (alternative)
            addHarlequinBrick(Block_Candidate, &block->m_altBlocks[0], BLOCK_PREFETCH, start);
        else
            addHarlequinBrick(Block_Main, &block->m_baseBlock, BLOCK_PREFETCH, start);
        // The base block's length is used even when an alternative is shown, because the timeline
        // follows the main song.
        const s32 duration = block->m_baseBlock.getDuration();
        addGamplayBricks(start, duration, alternative ? 1 : 0, blockNumber);
        tape.setTextFormat("coach_move_%u", i % MOVE_NAME_TAPES);
        // The move name and the "FX" tape start one beat early, the colour on the block's own
        // first beat.
        addTapePlayBrick(start - 1, tape, 0, 0);
        tape.setTextFormat("color_%u", m_colorSequence[i]);
        addTapePlayBrick(start, tape, 0, 0);
        addTapePlayBrick(start - 1, String8("FX"), 0, 0);
        m_sequenceDuration += duration;
        const QK_BlockDescriptor& base = block->m_baseBlock;
        // Only blocks that can earn points share the score. An alternative is taken to have moves
        // without counting them.
        if (alternative || countMovesInBlock(base.getSongName(), base.getFrstBeat(), base.getLastBeat()))
            ++scoringBlocks;
        ++blockNumber;
    }
    // With 4 scoring blocks each is worth a quarter of the sequence's maximum. With none the value
    // is left alone, which also avoids a division by zero.
    if (scoringBlocks)
        m_blockMaxScore = m_sequenceMaxScore / f32(scoringBlocks);
    addSequenceBrick(m_AbsoluteSequenceStart, m_sequenceDuration, count);
    // The sequence covers its start beat up to but not including start plus duration, so its last
    // beat is one less: 0 for 48 beats ends on 47.
    addTransitionEndBrick(m_AbsoluteSequenceStart + m_sequenceDuration - 1);
    if (TapeCase_Component* stage = m_gameScreenHarlequin ? m_gameScreenHarlequin->m_genericStageTCC : nullptr)
        stage->playOnBrick(String8("Tape_Mashup"), MusicScoreType_Gameplay, m_AbsoluteSequenceStart,
                           m_sequenceDuration);
}

void QK_GSS_Gameplay_Mashup::addGamplayBricks(s32 absoluteStart, s32 duration, int isAltBlock, u32 blockNumber)
{
    if (QK_EventLauncherBrick* launcher = addEventLauncherBrick(absoluteStart, duration, -1))
    {
        // The begin and end events carry the same number, so a listener can pair them.
        if (auto* begin = launcher->addEvent<QK_GameModuleEvent_PartyMaster_BeginBlock>(OnStart))
            begin->m_blockNumber = blockNumber;
        if (auto* end = launcher->addEvent<QK_GameModuleEvent_PartyMaster_EndBlock>(OnStop))
            end->m_blockNumber = blockNumber;
    }
    // A fade is added when this block or the one before is an alternative. In main, alternative,
    // main the second and third blocks fade; two main blocks in a row play on without one.
    if (isAltBlock || m_lastWasAltCoach)
        addFadeBricks(absoluteStart, duration, FADE_OFFSET, FADE_OFFSET);
    m_lastWasAltCoach = isAltBlock;
}

// The brick's length comes from the tape, converted from ticks to beats. A missing tape gives a
// length of 0, but the brick is still added.
void QK_GSS_Gameplay_Mashup::addTapePlayBrick(s32 startBeat, const String8& tapeName, int randomSeek, int loop)
{
    if (!m_gameScreenHarlequin)
        return;
    TapeCase_Component* stage = m_gameScreenHarlequin->m_genericStageTCC;
    const Tape* tape = stage ? stage->getTape(tapeName) : nullptr;
    Conductor* conductor = nullptr;
    const u32 blockId = newScoreBlock(conductor);
    // newScoreBlock hands the conductor back through its argument; without one there is nowhere to
    // put the brick.
    if (!conductor)
        return;
    const BrickDescriptor span = beatSpan(startBeat, 0, tape ? tape->getDuration() / TAPE_TICKS_PER_BEAT : 0);
    if (auto* brick = conductor->addBrick<QK_TapePlayBrick>(MusicScoreType_Gameplay, blockId, span))
        brick->setup(stage, tapeName, randomSeek, loop);
}

void QK_GSS_Gameplay_Mashup::fillColorChoice(vector<u32>& colours)
{
    colours.clear();
    for (u32 colour = 0; colour < COLOR_COUNT; ++colour)
        colours.push_back(colour);
}

// Draws colours like cards from a bag: each comes up once before any returns. COLOR_COUNT must be
// at least 2, since a bag holding only the last colour would be redrawn for ever.
void QK_GSS_Gameplay_Mashup::buildColorSequence(u32 count)
{
    // The last colour taken is never in the bag (it left when taken, and the
    // bag is refilled only once empty) except for the starting 0, so each
    // draw that repeats it is followed by one that does not.
    vector<u32> bag;
    u32 last = 0;
    Seeder& seeder = Seeder::getSharedSeeder();
    for (u32 added = 0; added < count;)
    {
        if (bag.empty())
            fillColorChoice(bag);
        const u32 position = u32(seeder.GetFloat() * f32(bag.size()));
        // A draw of exactly 1.0 would give an index one past the end, so it is drawn again. The
        // second test matters right after a refill, when the last colour is back in the bag and
        // could follow itself.
        if (position >= bag.size() || bag[position] == last)
            continue;
        last = bag[position];
        m_colorSequence.push_back(last);
        bag.erase(bag.begin() + position);
        ++added;
    }
}

// The song's name is the key: chooseBatch writes it into a batch when claiming one, and empty pool
// slots are skipped.
QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_Mashup::getExistingScenebatch(const String8& songName) const
{
    for (u32 i = 0; i < QK_GS_Gameplay_Mashup::BATCH_COUNT; ++i)
        if (QK_ScenesBatch_Gameplay* batch = batchAt(i); batch && batch->m_name == songName)
            return batch;
    return nullptr;
}

QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_Mashup::getFreeSceneBatch()
{
    return findFreeBatch(m_mainScenesBatch);
}

// Main blocks share the main song's batch. Another song reuses the batch that already bears its
// name, or else claims a free one; the result is null when none is free.
QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_Mashup::chooseBatch(QK_HarlequinBrick* brick)
{
    if (brick->m_brickType == Block_Main)
        return m_mainScenesBatch;
    if (!brick->m_blockDescriptor)
        return nullptr;
    const String8& song = brick->m_blockDescriptor->getSongName();
    QK_ScenesBatch_Gameplay* batch = getExistingScenebatch(song);
    if (!batch && (batch = getFreeSceneBatch()) != nullptr)
        batch->m_name = song;
    return batch;
}

void QK_GSS_Gameplay_Mashup::onHarlequinBrickScenebatchRequest(QK_HarlequinBrick* brick)
{
    requestBatch(brick, "mash-up");
}

void QK_GSS_Gameplay_Mashup::onHarlequinBrickReady(QK_HarlequinBrick* brick)
{
    // Only an alternative's batch is switched on here; a main block's is left as it is.
    if (brick && brick->m_brickType == Block_Candidate && brick->m_scenesBatch)
        brick->m_scenesBatch->activate(1);
}

void QK_GSS_Gameplay_Mashup::onHarlequinBrickFinish(QK_HarlequinBrick* brick)
{
    if (!brick)
        return;
    // Done while the brick still points at its batch; cleared first, nothing would tell which
    // batch has lost a user.
    dropBatchUser(brick, m_mainScenesBatch);
    if (brick->m_scenesBatch != m_mainScenesBatch)
        brick->setScenesBatch(nullptr);
}

void QK_GSS_Gameplay_Mashup::onHarlequinBrickAddCoach(QK_HarlequinBrick* brick)
{
    if (!brick || (brick->m_brickType != Block_Main && brick->m_brickType != Block_Candidate))
        return;
    const QK_BlockDescriptor* block = brick->m_blockDescriptor;
    if (!block || !brick->m_scenesBatch || !showsBlockCoach(block->getSongName()))
        return;
    const bool main = brick->m_brickType == Block_Main;
    // The last argument is 1 only when this block and the one shown before are both main. For
    // main, alternative, main, main it is 1, 0, 0, 1.
    addBlockCoach(brick->m_absoluteStartBeat, block->getFrstBeat(), block->getDuration(),
                  brick->m_scenesBatch->getSceneUID(), block->getCoachOffset(), block->getVideoCoachScale(),
                  m_coachIsMain && main ? 1 : 0);
    computeBlockScoringData(block->getSongName(), block->getFrstBeat(), block->getLastBeat());
    // Updated after addBlockCoach, which needs the previous block's value.
    m_coachIsMain = main ? 1 : 0;
    QAN_LOG_INFO("blocks: %s's coach on the main channel from beat %d for %d beats", block->getSongName().cStr(),
                 brick->m_absoluteStartBeat, block->getDuration());
}

EGSState_ReturnValue QK_GSS_Gameplay_Mashup::process(f32)
{
    deleteScenebatchWaitingConductor();
    retryWaitingBricks();
    // Input is looked at before the music, so a song left by the player returns here with
    // m_endedNormally still false and records no statistics.
    if (m_inputReturnValue != EGSState_ReturnNA)
        return m_inputReturnValue;
    if (updateSongMusic())
    {
        m_endedNormally = true;
        return EGSState_ReturnSuccess;
    }
    checkSystemPause();
    computeGameplayProgressRatio();
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_Gameplay_Mashup::terminate()
{
    // Copied now because reset clears the flag.
    const bool record = m_endedNormally;
    reset();
    // The base stops the gameplay timer: recorded before it, the mode's time
    // would be the previous song's.
    const EGSState_ReturnValue result = QK_GSS_Gameplay_Base_Harlequin::terminate();
    if (record)
        if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
            stats->setMashupStats();
    return result;
}

// Clears the same state as terminate but never records statistics, even if the song had ended.
EGSState_ReturnValue QK_GSS_Gameplay_Mashup::cancel()
{
    reset();
    return QK_GSS_Gameplay_Base_Harlequin::cancel();
}

} // namespace QAN
