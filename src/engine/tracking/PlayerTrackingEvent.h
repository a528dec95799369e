#pragma once

#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/events/Event.h"
#include "engine/tracking/VarType.h"

namespace QAN
{

// What a player did, as reported by game screens and managers: the event's
// type and named values, in the order they were added. The values carry the
// hashes of their names, never the names.
class PlayerTrackingEvent : public Event
{
    QAN_DECLARE_EVENT(PlayerTrackingEvent, Event)

public:
    PlayerTrackingEvent() = default;
    explicit PlayerTrackingEvent(const String8& typeName);
    ~PlayerTrackingEvent() override;

    // The type name and its hash.
    void setEventType(const String8& typeName);
    void add(const String8& name, s32 value);
    void add(const String8& name, f32 value);

    String8 m_typeName;
    u32 m_type = 0;
    s32 m_templateStat = 0;
    vector<VarType> m_varTypes;

private:
    void addValue(const String8& name, const VarType& value);
};

} // namespace QAN
