/*
 * Holds the out-of-line destructor and the creation code of TrackingValue.
 */
#include "engine/tracking/TrackingValue.h"

#include "core/memory/Memory.h"

namespace QAN
{

TrackingValue::~TrackingValue() = default;

QAN_IMPLEMENT_CREATION(TrackingValue, mId_Serialization)

} // namespace QAN
