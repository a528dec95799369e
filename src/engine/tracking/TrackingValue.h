/*
 * Pairs a stat's names and ids with the value and flag that TrackingStat's handlers change.
 */
#pragma once

#include "core/strings/String8.h"
#include "engine/tracking/VarType.h"

namespace QAN
{

// The running value one tracking rule keeps for one tracked stat.
class TrackingValue : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TrackingValue, IRTTIObject)

public:
    TrackingValue() = default;
    TrackingValue(const TrackingValue&) = default;
    TrackingValue& operator=(const TrackingValue&) = default;
    ~TrackingValue() override;

    QAN_DECLARE_CREATION()

    VarType val() const { return m_val; }

    String8 m_associatedTypeName;
    u32 m_associatedType = 0;
    String8 m_trackingStatName;
    u32 m_trackingStatType = 0;
    // Set to 1 when the rule triggers; a Bhv_Reset rule clears it on the next value and restarts
    // m_val.
    s32 m_eventTriggered = 0;
    s32 m_templateStat = 0;
    VarType m_val;
};

} // namespace QAN
