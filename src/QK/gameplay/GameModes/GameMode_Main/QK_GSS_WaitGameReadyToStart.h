#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Holds the title until the game manager says the game may start.
class QK_GSS_WaitGameReadyToStart : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_WaitGameReadyToStart"); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
