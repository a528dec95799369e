#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Holds the transition screen's active chain open until the screen leaves.
class QK_GSS_TransitionScreen : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_TransitionScreen"); }
    EGSState_ReturnValue process(f32) override { return EGSState_ReturnRunning; }
};

} // namespace QAN
