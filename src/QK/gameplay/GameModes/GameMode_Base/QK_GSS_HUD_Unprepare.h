#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Lets go of the mode's own HUD scenes.
class QK_GSS_HUD_Unprepare : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_HUD_Unprepare"); }
    EGSState_ReturnValue init() override;
};

} // namespace QAN
