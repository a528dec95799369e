#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "core/container/vector.h"
#include "core/file/Path.h"

namespace QAN
{

class QK_BlockDescriptor;
class QK_BlockFlowTemplate;
class QK_GS_Gameplay_Base_Harlequin;

// Prepares an alternating-block song: loads the main song's audio, timeline
// and coach video into the screen's batch 1, finds the song's block flow,
// puts the first block on the gameplay score once batches 0 (the stage) and
// 1 are loaded, and completes once the score is ready and the stage has
// registered its tape case. A wait that lasts is reported once in the log
// (which part is missing) and goes on.
class QK_GSS_Prepare_Base_Harlequin : public QK_GSState
{
public:
    // Console seconds of preparation after which a wait is reported.
    static constexpr f32 WAIT_REPORT_SECONDS = 10.0f;

    QK_GSS_Prepare_Base_Harlequin() = default;
    String8 getName() const override { return String8("QK_GSS_Prepare_Base_Harlequin"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;
    EGSState_ReturnValue terminate() override;

    // The first block: the main song's music over the first sequence (a
    // beat more for party master), the mash-up's lyrics and karaoke events,
    // and the block's coach unless a mash-up block's song has several.
    void setFirstGameplayBlock();
    // Beats of the flow's blocks before the first one that may switch song.
    s32 computeFirstSequenceDuration() const;
    static s32 firstSequenceDuration(const QK_BlockFlowTemplate* flow);
    bool hasReportedWait() const { return m_waitReported; }

    vector<Path> m_mainsSceneMapPath;
    int m_isMashup = 1;
    int m_firstBlockSet = 0;
    bool m_isDataReady = false;
    QK_GS_Gameplay_Base_Harlequin* m_gameScreenHarlequin = nullptr;

private:
    const QK_BlockFlowTemplate* flowTemplate() const;
    void reportWait(const char* what);

    f32 m_waited = 0.0f;
    bool m_waitReported = false;
};

} // namespace QAN
