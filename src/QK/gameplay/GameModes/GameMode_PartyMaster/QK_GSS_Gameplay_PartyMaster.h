#pragma once

#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Gameplay_Base_Harlequin.h"
#include "core/container/map.h"
#include "core/math/Seeder.h"
#include "core/strings/String8.h"

namespace QAN
{

class QK_BlockFlowTemplate;
class QK_BlockReplacements;
class QK_GS_Gameplay_PartyMaster;

// The running state of the party-master mode. The map is cut into
// sequences: runs of blocks up to the first one whose alternatives may
// switch song. Each sequence is laid out on the gameplay score a sequence
// ahead: per block its main coach's brick, its candidates (the block's
// alternatives, one of which the party master may put in its place), the
// next block's previews played while this block is danced, and the choice
// window's marks. The master's choice, arriving from the remote screen,
// decides which coach dances the block and, for the last block of a
// sequence, lays out the next one.
//
// Candidates and previews take their scene batches from a pool of 30 (the
// screen's 32 less the stage's and the main song's), shared by name and
// counted per brick. A request finding the pool empty is refused (logged)
// and the brick waits, asked again each frame until a batch frees up or
// the brick stops.
class QK_GSS_Gameplay_PartyMaster : public QK_GSS_Gameplay_Base_Harlequin
{
public:
    static constexpr s32 BLOCK_PREFETCH = 16;
    static constexpr s32 CANDIDATE_PREFETCH = 12;
    // Candidates of this edition load earlier, one beat apart.
    static constexpr s32 EDITION_CANDIDATE_PREFETCH = 15;
    static constexpr s32 CHOICE_PREFETCH = 7;
    static constexpr u32 CANDIDATE_SLOTS = 4;
    static constexpr u32 SEQUENCE_COUNT = 5;
    static constexpr u32 STAGE_COLORS = 5;
    static constexpr f32 FADE_OFFSET = 0.75f;
    static constexpr s32 TAPE_TICKS_PER_BEAT = 24;

    QK_GSS_Gameplay_PartyMaster();
    ~QK_GSS_Gameplay_PartyMaster() override = default;

    String8 getName() const override { return String8("QK_GSS_Gameplay_PartyMaster"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;

    void onBlockStart(u32 blockNumber) override;
    void onSequenceStart(u32 sequenceNumber, u32 blockMaxNumber) override;
    void onHarlequinBrickFinish(QK_HarlequinBrick* brick) override;
    void onHarlequinBrickScenebatchRequest(QK_HarlequinBrick* brick) override;
    void onHarlequinBrickReady(QK_HarlequinBrick* brick) override;
    void onHarlequinBrickAddCoach(QK_HarlequinBrick* brick) override;
    // The first batch of the pool holding nothing; null when all are used.
    virtual QK_ScenesBatch_Gameplay* getFreeSceneBatch();

    void reset();
    // The first choice window: previews of block 1's alternatives ending
    // with block 0, or a window without choice over block 0.
    void setupFirstPreviews(QK_BlockFlowComponent* blockFlow);
    // Lays out one sequence from the block containing the song-local
    // `beat`; `duration` beats of the score are already behind its start.
    void setupGameplay(QK_BlockFlowComponent* blockFlow, s32 beat, s32 duration);
    // The choice window, block marks and next-move hiding of one block.
    void addGamplayBricks(s32 start, s32 duration, int hasChoice, u32 blockNumber);
    void addTapePlayBrick(s32 start, const String8& label, int randomSeek, int loop);
    void addLastChoiceBrick(s32 start);
    // Each call flips the side the stage effect crosses the screen from.
    String8 getGenericStageBokehSide();
    String8 getGenericStageBallsSide();
    // A stage colour per song (any letter case), five different ones first.
    String8 getGenericStageColor(const String8& songName);
    static void checkDataValidity(const QK_BlockDescriptor& block);

    // The master's choice for the coming block: a ready candidate slot, or
    // -1 (or a slot without candidate) for the main coach.
    void setPartyMasterChoice(int choice);
    void sendNextMoveWidget(u32 slot, const String8& name, bool isSongSwitch);
    void showNextMoveWidget(bool show, bool isSongSwitch);
    static QK_BlockFlowComponent* getBlockflow(const QK_HarlequinBrick* brick);
    QK_ScenesBatch_Gameplay* getExistingScenebatch(const String8& name);
    QK_ScenesBatch_Gameplay* chooseBatch(QK_HarlequinBrick* brick) override;
    void PlaySoundTransition();
    static bool isChoiceValue(int choice) { return choice >= -1 && choice < s32(CANDIDATE_SLOTS); }

    QK_ScenesBatch_Gameplay* m_mainScenesBatch = nullptr;
    String8 m_currentSongName;
    int m_RemoteReady = 0;
    int m_isTransitionHasChoices = 0;
    int m_coachIsMain = 1;
    int m_genericStageBokehSide = 0;
    int m_genericStageBallsSide = 0;
    int m_delayedChoice = -1;
    int m_isLastSequence = 0;
    s32 m_AbsoluteSequenceStart = 0;
    s32 m_sequenceDuration = 0;
    s32 m_localSequenceStart = 0;
    s32 m_lastPreviewAbsoluteBeat = 0;
    QK_HarlequinBrick* m_mainHarlequinBrick = nullptr;
    // The main bricks ready and not yet ended: a choice decides the next
    // one to start, whichever reported ready last.
    vector<QK_HarlequinBrick*> m_readyMainBricks;
    QK_HarlequinBrick* m_candidateHarlequinBricks[CANDIDATE_SLOTS] = {};
    String8 m_nextMoveName;
    const QK_BlockReplacements* m_lastSequenceBlock = nullptr;
    QK_GS_Gameplay_PartyMaster* m_gameScreenPartyMaster = nullptr;
    map<String8, String8> m_songColor;
    vector<u32> m_colorPool;
    int m_nextMoveVisible = 0;
    // The draws of the stage colours (the console's rand()): seeded, so a
    // run repeats; tests seed their own.
    Seeder m_random{1};
    // The map played out: only then does it count in the statistics.
    bool m_endedNormally = false;

private:
    QK_HarlequinBrick* decidedMainBrick() const;
    void addPreviewBricks(const QK_BlockReplacements* next, s32 blockEnd, s32& previewStart);
    void playStageTransition(s32 beat, bool fxFirst);
};

} // namespace QAN
