#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"

namespace QAN
{

// The floor's acceptation step: the floor's loading scene on screen while
// the flow waits. It does nothing of its own and never ends by itself; the
// module leaves it through the flow.
class QK_GS_GVX_Acceptation : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Acceptation, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
};

// Its main loop: runs until the flow moves the screen on.
class QK_GSS_GVX_Acceptation : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_GVX_Acceptation"); }
    EGSState_ReturnValue init() override
    {
        m_leavingSession = 0;
        m_acceptingInvitation = 0;
        return EGSState_ReturnSuccess;
    }
    EGSState_ReturnValue process(f32) override { return EGSState_ReturnRunning; }

    int m_leavingSession = 0;
    int m_acceptingInvitation = 0;
};

} // namespace QAN
