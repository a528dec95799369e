#pragma once

#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Gameplay_Base_Harlequin.h"
#include "core/strings/String8.h"

namespace QAN
{

class QK_BlockReplacements;
class QK_GS_Gameplay_Mashup;

// The running state of a mash-up. The preparation has put the first block
// on the gameplay score; `init` lays out every other block of the song's
// flow at once as one sequence: a harlequin brick per block (its coach's
// song comes from the block's first alternative when it has one), the block
// marks, fades around alternative coaches, a colour and tapes per block and
// the sequence's end. While the song plays it hands the bricks their scene
// batches (the main song's, or one of the six others named after the song),
// activates a candidate's batch once loaded, adds each block's coach and
// scoring values, and takes batches back when no brick holds them.
//
// A request finding all six batches held is refused (logged) and the brick
// waits: it is asked again each frame until a batch frees up or the brick
// stops. A batch two blocks of one song share goes back only when both
// bricks are done with it.
class QK_GSS_Gameplay_Mashup : public QK_GSS_Gameplay_Base_Harlequin
{
public:
    static constexpr s32 BLOCK_PREFETCH = 16;
    static constexpr u32 COLOR_COUNT = 4;
    static constexpr u32 MOVE_NAME_TAPES = 18;
    static constexpr f32 FADE_OFFSET = 0.75f;
    static constexpr s32 TAPE_TICKS_PER_BEAT = 24;

    QK_GSS_Gameplay_Mashup();
    ~QK_GSS_Gameplay_Mashup() override = default;

    String8 getName() const override { return String8("QK_GSS_Gameplay_Mashup"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;
    EGSState_ReturnValue terminate() override;

    void onHarlequinBrickFinish(QK_HarlequinBrick* brick) override;
    void onHarlequinBrickScenebatchRequest(QK_HarlequinBrick* brick) override;
    void onHarlequinBrickReady(QK_HarlequinBrick* brick) override;
    void onHarlequinBrickAddCoach(QK_HarlequinBrick* brick) override;
    // The first batch of the pool (not the stage's, not the main song's)
    // that holds nothing; null when all are in use.
    virtual QK_ScenesBatch_Gameplay* getFreeSceneBatch();

    // Lays out the blocks of the flow that follow the one containing
    // `prepareOffset` (the first block's end).
    void setupGameplay(QK_BlockFlowComponent* blockFlow, s32 prepareOffset, s32 firstBlockDuration);
    // The block's begin and end marks, and fades when this block or the
    // previous one shows an alternative coach.
    void addGamplayBricks(s32 absoluteStart, s32 duration, int isAltBlock, u32 blockNumber);
    // A stage tape on the gameplay score for its own length.
    void addTapePlayBrick(s32 startBeat, const String8& tapeName, int randomSeek, int loop);
    // `count` colours from a bag of four, never the same twice in a row
    // (nor 0 first); the draws come from the shared generator.
    void buildColorSequence(u32 count);
    static void fillColorChoice(vector<u32>& colours);
    void setMainSceneBatch(QK_ScenesBatch_Gameplay* batch) { m_mainScenesBatch = batch; }
    QK_ScenesBatch_Gameplay* getExistingScenebatch(const String8& songName) const;
    void reset();
    QK_ScenesBatch_Gameplay* chooseBatch(QK_HarlequinBrick* brick) override;

    String8 m_currentSongName;
    s32 m_AbsoluteSequenceStart = 0;
    s32 m_sequenceDuration = 0;
    s32 m_localSequenceStart = 0;
    const QK_BlockReplacements* m_lastSequenceBlock = nullptr;
    QK_ScenesBatch_Gameplay* m_mainScenesBatch = nullptr;
    QK_GS_Gameplay_Mashup* m_gameScreenMashup = nullptr;
    int m_lastWasAltCoach = 0;
    vector<u32> m_colorSequence;
    int m_coachIsMain = 0;
    // The song played out (as opposed to being left through the pause
    // menu): only then does it count in the statistics.
    bool m_endedNormally = false;
};

} // namespace QAN
