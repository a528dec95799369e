/*
 * Declares a signal that combines three others through pointers it does not own, so the inputs
 * must outlive it.
 */
#pragma once

#include "extern/KNT_LIB/AbstractSignal.h"

namespace KNT_LIB
{

// Euclidean norm of three signals.
class Signal_Norm3D final : public AbstractSignal
{
public:
    Signal_Norm3D(const AbstractSignal* x, const AbstractSignal* y, const AbstractSignal* z);
    ~Signal_Norm3D() override;

    void Update() override;

private:
    const AbstractSignal* m_pX;
    const AbstractSignal* m_pY;
    const AbstractSignal* m_pZ;
};

} // namespace KNT_LIB
