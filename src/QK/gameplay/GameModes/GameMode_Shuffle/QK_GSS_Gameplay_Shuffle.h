#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"

namespace QAN
{

// The non-stop shuffle's running song. Left from the pause menu, its screen
// only unprepares ("LeaveQuit"); once the song has played out and its end
// transition covers the screen, it leaves through "Leave", back to the
// transition screen that prepares the next drawn song.
class QK_GSS_Gameplay_Shuffle : public QK_GSS_Gameplay_Base
{
public:
    String8 getName() const override { return String8("QK_GSS_Gameplay_Shuffle"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
