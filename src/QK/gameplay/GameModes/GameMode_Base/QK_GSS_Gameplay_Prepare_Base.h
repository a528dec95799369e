#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class EventBroadcaster;
class MusicTrackData;

// Builds the current song's gameplay score once its scenes are in: one
// auto-removed block of ten bricks (the song's media, the timeline's items
// and, one beat before the end, the end-of-song event to the module
// manager's listeners), from the game manager's song start beat; then waits
// until the conductor has the score ready. The score stays paused.
class QK_GSS_Gameplay_Prepare_Base : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Gameplay_Prepare_Base"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;
    EGSState_ReturnValue terminate() override { return EGSState_ReturnSuccess; }

    // The song's block on the gameplay score for the scene's track, played
    // from `songStartBeat`; the end event goes to `endListeners`. Answers
    // the block's id.
    static u32 buildScore(ObjectRef scene, const MusicTrackData& track, s32 songStartBeat, s32 pictoOffset,
                          s32 lyricOffset, EventBroadcaster* endListeners);
};

} // namespace QAN
