#pragma once

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

class Actor;

// A checkbox was validated: its new value; the sender is the box's actor.
class QK_UIEventCheckboxChanged : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventCheckboxChanged, Event)

public:
    QK_UIEventCheckboxChanged() = default;

    int m_isChecked = 0;
};

// A checkbox asks the radio group of that tag to adopt it; the sender is the
// box's actor.
class QK_UIEventRadioButtonRegister : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventRadioButtonRegister, Event)

public:
    QK_UIEventRadioButtonRegister() = default;

    StringID m_RadioManagerTag;
};

// A radio group's choice changed: the option now checked (null when the
// group was emptied) and the one it replaced (null when none).
class QK_UIEventRadioButtonChanged : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventRadioButtonChanged, Event)

public:
    QK_UIEventRadioButtonChanged() = default;

    Actor* m_OptionSelected = nullptr;
    Actor* m_OptionUnselected = nullptr;
};

} // namespace QAN
