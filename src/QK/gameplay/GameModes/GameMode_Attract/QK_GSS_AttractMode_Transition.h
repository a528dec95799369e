#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Holds the transition card until the song behind "attract" is prepared.
class QK_GSS_AttractMode_Transition : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_AttractMode_Transition"); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
