#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/Managers/EBootSequenceStep.h"

namespace QAN
{

// Asks the game manager for a boot step when the boot flow reaches it.
class QK_GSS_BootSequenceInit : public QK_GSState
{
public:
    explicit QK_GSS_BootSequenceInit(EBootSequenceStep step) : m_bootStep(step) {}
    String8 getName() const override { return String8("QK_GSS_BootSequenceInit"); }
    EGSState_ReturnValue init() override;

    EBootSequenceStep m_bootStep;
};

} // namespace QAN
