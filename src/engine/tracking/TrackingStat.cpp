/*
 * Applies incoming values to a running value that the caller owns, and reports when a rule
 * triggers. The rule stays constant: both handlers first undo an earlier trigger if the rule asks
 * for it, then update the TrackingValue and its flag. handleStatTemplate counts over a category
 * for two kinds of rule and passes the rest to handleStat.
 */
#include "engine/tracking/TrackingStat.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tracking/TrackingValue.h"

namespace QAN
{

TrackingStat::~TrackingStat() = default;

QAN_IMPLEMENT_SERIALIZE(TrackingStat)

QAN_IMPLEMENT_CREATION(TrackingStat, mId_Serialization)

void TrackingStat::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // Only the names are stored; m_associatedType and m_trackingStatType keep whatever they held
    // before the load.
    QAN_SERIALIZE_MEMBER(m_associatedTypeName);
    QAN_SERIALIZE_MEMBER(m_trackingStatName);
    QAN_SERIALIZE_MEMBER(m_statInfoString);
    QAN_SERIALIZE_MEMBER(m_templateStat);
    QAN_SERIALIZE_MEMBER(m_statType);
    QAN_SERIALIZE_MEMBER(m_cmpType);
    QAN_SERIALIZE_MEMBER(m_triggerBhv);
    QAN_SERIALIZE_OBJECT(m_startingVal);
    QAN_SERIALIZE_OBJECT(m_cmpVal);
}

bool TrackingStat::compareWith(const VarType& running) const
{
    switch (m_cmpType)
    {
    case Cmp_Greater:
        return running > m_cmpVal;
    case Cmp_Less:
        return running < m_cmpVal;
    case Cmp_Equal:
        return running == m_cmpVal;
    case Cmp_NotEqual:
        // Ordered apart: values of different kinds are never unequal either.
        return running > m_cmpVal || running < m_cmpVal;
    }
    return false;
}

// The reset waits for the next incoming value, so the value that caused the trigger can still be
// read until then.
void TrackingStat::resetIfTriggered(TrackingValue& tracked) const
{
    if (m_triggerBhv == Bhv_Reset && tracked.m_eventTriggered)
    {
        tracked.m_eventTriggered = 0;
        tracked.m_val = m_startingVal;
    }
}

bool TrackingStat::handleStat(const VarType& value, TrackingValue* tracked) const
{
    if (!tracked)
        return false;
    resetIfTriggered(*tracked);
    VarType running(tracked->m_val);
    const VarType incoming(value);
    bool result = false;
    switch (m_statType)
    {
    case Type_TrackingEventOccurances:
        running += VarType(s32(1));
        // A sum could step over an exact target, so it is held there: with target 10, running 8
        // and incoming 5, 13 becomes 10 and the rule triggers.
        if (m_cmpType == Cmp_Equal)
            running.clampMax(m_cmpVal);
        break;
    case Type_TrackingIncrementedValues:
        running += incoming;
        if (m_cmpType == Cmp_Equal)
            running.clampMax(m_cmpVal);
        break;
    case Type_TrackingDecrementedValues:
        running -= incoming;
        if (m_cmpType == Cmp_Equal)
            running.clampMin(m_cmpVal);
        break;
    case Type_TrackingGreatestValue:
        if (!(incoming > m_cmpVal || incoming == m_cmpVal))
            return false;
        tracked->m_val = incoming;
        tracked->m_eventTriggered = 1;
        return true;
    case Type_TrackingEventValues:
    case Type_TrackingGreatestValuesInCategory:
        break;
    }
    result = compareWith(running);
    tracked->m_val = running;
    if (result)
        tracked->m_eventTriggered = 1;
    return result;
}

bool TrackingStat::handleStatTemplate(const VarType& value, TrackingValue* tracked,
                                      const vector<TrackingValue>& category) const
{
    if (!tracked)
        return false;
    if (m_statType != Type_TrackingEventValues && m_statType != Type_TrackingGreatestValuesInCategory)
        return handleStat(value, tracked);
    resetIfTriggered(*tracked);
    VarType count(s32(0));
    // Stored before the count, so if tracked is itself an entry of the category, its new value is
    // the one compared.
    tracked->m_val = value;
    // Each entry's own running value is compared: counting the tracked value
    // once per entry would only ever give 0 or the size of the list.
    for (const TrackingValue& entry : category)
    {
        if (compareWith(entry.m_val))
            count += VarType(s32(1));
    }
    // For this kind m_startingVal is the number of entries needed, and must be a TypeI32 to
    // compare with count. With Cmp_Greater, m_cmpVal 5 and m_startingVal 2, entries 3, 6 and 9
    // give a count of 2 and trigger.
    if (m_statType == Type_TrackingGreatestValuesInCategory && (count > m_startingVal || count == m_startingVal))
    {
        tracked->m_eventTriggered = 1;
        return true;
    }
    return false;
}

} // namespace QAN
