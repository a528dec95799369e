/*
 * Defines just the destructor; updating and resetting are inherited unchanged.
 */
#include "extern/KNT_LIB/BaseSignal.h"

namespace KNT_LIB
{

BaseSignal::~BaseSignal() = default;

} // namespace KNT_LIB
