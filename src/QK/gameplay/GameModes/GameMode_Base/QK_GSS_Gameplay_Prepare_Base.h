#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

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
};

} // namespace QAN
