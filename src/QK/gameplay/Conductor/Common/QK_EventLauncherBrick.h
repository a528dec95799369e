#pragma once

#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

class Event;
class EventBroadcaster;

enum EventLauncherType : u32
{
    OnStart = 0,
    OnStop = 1,
    EventLauncherTypeNumber = 2,
};

// Sends a prepared event when the score reaches the brick and another when
// it leaves it. The same event object goes out every time, so listeners must
// not keep it. Without a broadcaster, or without the event, nothing is sent.
class QK_EventLauncherBrick : public ConductorBrick
{
public:
    QK_EventLauncherBrick() = default;
    ~QK_EventLauncherBrick() override;
    QK_EventLauncherBrick(const QK_EventLauncherBrick&) = delete;
    QK_EventLauncherBrick& operator=(const QK_EventLauncherBrick&) = delete;

    // A new event of class T kept for that moment (an earlier one is
    // deleted); null for a type past OnStop. The caller fills it.
    template <typename T>
    T* addEvent(EventLauncherType type)
    {
        if (type >= EventLauncherTypeNumber)
            return nullptr;
        T* event = new (MemoryId::mId_Gameplay) T();
        setEvent(type, event);
        return event;
    }
    Event* getEvent(EventLauncherType type) const { return type < EventLauncherTypeNumber ? m_events[type] : nullptr; }

    void startBrick() override;
    void stopBrick() override;
    String8 getBrickName() const override { return String8("QK_EventLauncher"); }
    String8 getBrickInfos() const override;

    Event* m_events[EventLauncherTypeNumber] = {};
    String8 m_eventsName[EventLauncherTypeNumber];
    EventBroadcaster* m_broadcaster = nullptr;

private:
    void setEvent(EventLauncherType type, Event* event);
    void send(EventLauncherType type);
};

} // namespace QAN
