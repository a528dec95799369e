#pragma once

#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/tracking/VarType.h"

namespace QAN
{

class TrackingValue;

// One tracking rule: which value of which event type it follows, what it
// computes from the incoming values (occurrences, sums, a greatest value) and
// when it triggers (the running value compared with m_cmpVal). Rules are
// shared data; the running state lives in the TrackingValue handed in.
class TrackingStat : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TrackingStat, IRTTIObject)

public:
    enum TStat_Type : u32
    {
        Type_TrackingEventOccurances = 0,
        Type_TrackingIncrementedValues = 1,
        Type_TrackingDecrementedValues = 2,
        Type_TrackingEventValues = 3,
        Type_TrackingGreatestValue = 4,
        Type_TrackingGreatestValuesInCategory = 5,
    };
    enum TStat_Cmp : u32
    {
        Cmp_Greater = 0,
        Cmp_Less = 1,
        Cmp_Equal = 2,
        Cmp_NotEqual = 3,
    };
    enum TStat_TriggerBehavior : u32
    {
        Bhv_Idle = 0,
        Bhv_Reset = 1,
    };

    TrackingStat() = default;
    TrackingStat(const TrackingStat&) = default;
    TrackingStat& operator=(const TrackingStat&) = default;
    ~TrackingStat() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);
    QAN_DECLARE_CREATION()

    // Applies one incoming value to the running value; true when the rule
    // triggers (the running value then has m_eventTriggered set).
    virtual bool handleStat(const VarType& value, TrackingValue* tracked) const;
    // The same for rules over a category: the event-values and
    // greatest-in-category kinds count the entries of `category` whose
    // running value passes the comparison; the other kinds go to handleStat.
    virtual bool handleStatTemplate(const VarType& value, TrackingValue* tracked,
                                    const vector<TrackingValue>& category) const;

    String8 m_associatedTypeName;
    u32 m_associatedType = 0;
    String8 m_trackingStatName;
    u32 m_trackingStatType = 0;
    String8 m_statInfoString;
    TStat_Type m_statType = Type_TrackingEventOccurances;
    TStat_Cmp m_cmpType = Cmp_Greater;
    TStat_TriggerBehavior m_triggerBhv = Bhv_Idle;
    VarType m_startingVal;
    VarType m_cmpVal;
    s32 m_templateStat = 0;

private:
    bool compareWith(const VarType& running) const;
    void resetIfTriggered(TrackingValue& tracked) const;
};

} // namespace QAN
