#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Takes the gameplay score and the karaoke scoring down when a gameplay
// screen is unprepared.
class QK_GSS_Gameplay_Unprepare_Base : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Gameplay_Unprepare_Base"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32) override { return EGSState_ReturnSuccess; }
    EGSState_ReturnValue terminate() override { return EGSState_ReturnSuccess; }

    // The gameplay score reset, then the karaoke scoring.
    static void resetGameplayScore();
};

} // namespace QAN
