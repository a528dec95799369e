/*
 * Holds the out-of-line definition of the session record's defaulted virtual destructor.
 */
#include "engine/singleton/OLM_PeltaInterface.h"

namespace QAN
{

OLM_PeltaInterface::~OLM_PeltaInterface() = default;

} // namespace QAN
