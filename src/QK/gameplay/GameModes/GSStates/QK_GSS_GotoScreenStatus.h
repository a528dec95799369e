#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/EGSStatus.h"

namespace QAN
{

// Moves the screen to a given status as the state terminates.
class QK_GSS_GotoScreenStatus : public QK_GSState
{
public:
    explicit QK_GSS_GotoScreenStatus(EGSStatus status) : m_nextStatus(status) {}
    String8 getName() const override { return String8("QK_GSS_GotoScreenStatus"); }
    EGSState_ReturnValue terminate() override;

    EGSStatus m_nextStatus;
};

} // namespace QAN
