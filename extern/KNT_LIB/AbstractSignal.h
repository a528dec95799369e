#pragma once

#include "extern/KNT_LIB/KNT_Types.h"

namespace KNT_LIB
{

// Base of every signal and measure of a manager's graph. A signal whose
// normal-first-update flag is 0 gets UpdateSpeciallyForFirstTime on the first
// sample of a move instead of Update: signals built on a derivative have no
// meaningful value until two samples exist.
class AbstractSignal
{
public:
    AbstractSignal() = default;
    virtual ~AbstractSignal();
    AbstractSignal(const AbstractSignal&) = delete;
    AbstractSignal& operator=(const AbstractSignal&) = delete;

    virtual void ResetParamsOwn();
    virtual void UpdateSpeciallyForFirstTime();
    virtual void Update();

    // Value 0, then the signal's own state.
    void Reset();

    u8 m_ucNormalFirstUpdate = 1;
    f32 m_fValue = 0.0f;
};

} // namespace KNT_LIB
