#pragma once

#include "core/strings/String8.h"
#include "engine/events/Event.h"

namespace QAN
{

class Actor;

// A menu widget was chosen: the connection its page should leave through,
// or the way back.
class QK_UIEventWidgetValidated : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventWidgetValidated, Event)

public:
    QK_UIEventWidgetValidated() = default;

    // Null leaves the name empty, so no connection is followed.
    void setConnectionToActivate(const char* name) { m_connectionToActivate = name ? name : ""; }

    String8 m_connectionToActivate;
    Actor* m_page = nullptr;
    int m_isBack = 0;
};

} // namespace QAN
