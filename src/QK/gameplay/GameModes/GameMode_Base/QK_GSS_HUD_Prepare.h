#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Refills "HUD_Specific" with the current gameplay module's own layers and
// waits while it loads.
class QK_GSS_HUD_Prepare : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_HUD_Prepare"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;
};

} // namespace QAN
