/*
 * Supplies empty default hooks; Reset zeroes the value first, so ResetParamsOwn may override it.
 */
#include "extern/KNT_LIB/AbstractSignal.h"

namespace KNT_LIB
{

AbstractSignal::~AbstractSignal() = default;

void AbstractSignal::ResetParamsOwn() {}

void AbstractSignal::UpdateSpeciallyForFirstTime() {}

void AbstractSignal::Update() {}

void AbstractSignal::Reset()
{
    m_fValue = 0.0f;
    ResetParamsOwn();
}

} // namespace KNT_LIB
