#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

enum EWaitAllElementsReadyScope : u32
{
    WaitElementsInWholePage = 0,
    WaitElementsOnlyInRegistered = 1,
};

// Waits until every page registered with the page screen says it is ready.
class QK_GSS_ForceElementsReady : public QK_GSState
{
public:
    QK_GSS_ForceElementsReady() = default;
    explicit QK_GSS_ForceElementsReady(EWaitAllElementsReadyScope scope) : m_scope(scope) {}
    String8 getName() const override { return String8("QK_GSS_ForceElementsReady"); }
    EGSState_ReturnValue process(f32 dt) override;

    EWaitAllElementsReadyScope m_scope = WaitElementsInWholePage;
};

} // namespace QAN
