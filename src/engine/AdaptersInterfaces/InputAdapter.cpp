/*
 * Holds the platform-independent half of input: a priority-ordered listener list, a queue of
 * keyboard and mouse events, a key table, per-pad tables and the virtual keyboard's text. Events
 * go in through queueEvent and stay there until dispatchEventsToListeners hands them one by one to
 * deliver, which updates the key table and then walks the listeners. The pad tables are empty
 * until initialize sizes them, so before that pad queries give their defaults and pad setters do
 * nothing.
 */
#include "engine/AdaptersInterfaces/InputAdapter.h"

#include "engine/AdaptersInterfaces/Interface_InputListener.h"

namespace QAN
{

InputAdapter::InputAdapter(ButtonMode buttonMode) : m_buttonMode(buttonMode)
{
    // Classes let callers ask for a family of buttons (face, thumbs, d-pad,
    // shoulders, triggers) without knowing the ids.
    for (u32 id = 0; id < JOY_MAX_BUT; ++id)
    {
        // Ids that no branch claims keep 0x80: the two stick ids 12 and 13, and everything from 18
        // to 31. Id 5 (RB) fails the first test, since it is above Y and is neither Back nor
        // Start, and ends up as 0x08.
        u8 buttonClass = 0x80;
        if (id <= m_joyButton_Y || id == m_joyButton_Back || id == m_joyButton_Start)
            buttonClass = 0x01;
        else if (id == m_joyButton_ThumbLeft || id == m_joyButton_ThumbRight)
            buttonClass = 0x02;
        else if (id >= m_joyButton_DPadL && id <= m_joyButton_DPadD)
            buttonClass = 0x04;
        else if (id == m_joyButton_LB || id == m_joyButton_RB)
            buttonClass = 0x08;
        else if (id == m_joyButton_TriggerLeft || id == m_joyButton_TriggerRight)
            buttonClass = 0x10;
        m_buttonClasses[id] = buttonClass;
    }
}

InputAdapter::~InputAdapter()
{
    termInternal();
    m_listeners.clear();
}

void InputAdapter::getGamePadPos(u32, u32, f32* axes, u32 count)
{
    // A null array ends the loop at once; otherwise every requested axis is written, so the caller
    // never reads stale values.
    for (u32 i = 0; axes && i < count; ++i)
        axes[i] = 0.0f;
}

void InputAdapter::getGamePadButtons(u32, u32, PressStatus* out, u32 count)
{
    for (u32 i = 0; out && i < count; ++i)
        out[i] = Released;
}

void InputAdapter::getGamePadButtonClasses(u32, u8* out, u32 count)
{
    // Entries of the caller's array past JOY_MAX_BUT are left untouched.
    for (u32 i = 0; out && i < count && i < JOY_MAX_BUT; ++i)
        out[i] = m_buttonClasses[i];
}

bool InputAdapter::isPadConnected(u32 pad) const { return pad < m_PadConnected.size() && m_PadConnected[pad] != 0; }

void InputAdapter::initialize()
{
    // The count comes from the virtual getMaxPadCount, so a platform decides the table size.
    const u32 count = getMaxPadCount();
    m_PadConnected.resize(count);
    m_PadType.resize(count);
    for (u32 i = 0; i < count; ++i)
    {
        m_PadConnected[i] = 0;
        m_PadType[i] = Pad_Other;
    }
    // Runs last, so a platform's override finds the tables sized and reset and can already record
    // pads in them.
    initInternal();
}

void InputAdapter::VKeyboardOpen(const VKeyboardOpenParams& params)
{
    m_VKeyboardState = VK_state_open;
    // Must be set before the text, because VKeyboardSetText cuts to this limit; in the other order
    // the previous keyboard's limit would apply.
    m_VKeyboardMaxChar = params.m_textMaxSize;
    // The keyboard starts from the caller's text (empty for a password).
    VKeyboardSetText(params.m_textDefault);
}

void InputAdapter::VKeyboardClose(bool canceled)
{
    // Cancelling discards the typed text, while a normal close keeps it for VKeyboardGetText.
    if (canceled)
    {
        m_VKeyboardText.clear();
        m_VKeyboardState = VK_state_canceled;
    }
    else
    {
        m_VKeyboardState = VK_state_closed;
    }
}

void InputAdapter::VKeyboardSetText(const String8& text)
{
    m_VKeyboardText = text;
    m_VKeyboardText.truncate(m_VKeyboardMaxChar);
}

String8& InputAdapter::VKeyboardGetText()
{
    // The returned reference lets callers edit the text directly, so the limit is applied again on
    // each read.
    m_VKeyboardText.truncate(m_VKeyboardMaxChar);
    return m_VKeyboardText;
}

void InputAdapter::addListener(Interface_InputListener* listener, u32 priority)
{
    const u32 count = m_listeners.size();
    u32 at = count;
    for (u32 i = 0; i < count; ++i)
    {
        // The strict comparison puts a newcomer behind its equals: adding priority 5 to 1, 5, 5, 9
        // stops at index 3, and only the 9 moves up.
        if (m_listeners[i].m_priority > priority)
        {
            at = i;
            break;
        }
    }
    // Grows the array by one; the shift below overwrites this copy unless the entry belongs at the
    // end.
    m_listeners.push_back(ListenerEntry{listener, priority});
    // Shift the tail up by one and drop the new entry into its place.
    for (u32 i = count; i > at; --i)
        m_listeners[i] = m_listeners[i - 1];
    m_listeners[at] = ListenerEntry{listener, priority};
}

void InputAdapter::removeListener(Interface_InputListener* listener)
{
    for (u32 i = 0; i < m_listeners.size(); ++i)
    {
        if (m_listeners[i].m_listener == listener)
        {
            // Only the first match goes, so a listener added twice stays registered once.
            m_listeners.eraseKeepOrder(i);
            return;
        }
    }
}

void InputAdapter::queueEvent(const EditorEvent& event) { m_eventPool.push_back(event); }

void InputAdapter::dispatchEventsToListeners()
{
    // The count is fixed up front so that events queued by listeners wait. The empty test covers a
    // listener that dispatches from inside its handler and drains the pool early.
    const u32 count = m_eventPool.size();
    for (u32 n = 0; n < count && !m_eventPool.empty(); ++n)
    {
        // Copied out first: a listener may queue more events and move the pool.
        const EditorEvent event = m_eventPool[0];
        m_eventPool.eraseKeepOrder(0);
        deliver(event);
    }
}

void InputAdapter::deliver(const EditorEvent& event)
{
    // The key table changes before any listener runs, so a handler calling isKeyPressed sees the
    // new state. Statuses other than Pressed and Released leave the entry alone.
    if (event.m_eventType == IA_EventKey)
    {
        const s32 key = event.m_keyPress.m_key;
        if (key >= 0 && u32(key) < KEY_COUNT)
        {
            if (event.m_keyPress.m_status == Pressed)
                m_keys[key] = 1;
            else if (event.m_keyPress.m_status == Released)
                m_keys[key] = 0;
        }
    }
    // Indexed walk: a listener may remove itself (or others) while handling.
    for (u32 i = 0; i < m_listeners.size(); ++i)
    {
        Interface_InputListener* listener = m_listeners[i].m_listener;
        bool passOn = true;
        switch (event.m_eventType)
        {
        case IA_EventKey: passOn = listener->onKey(event.m_keyPress.m_key, event.m_keyPress.m_status); break;
        case IA_EventMouseButton:
            passOn = listener->onMouseButton(event.m_mouseButton.m_but, event.m_mouseButton.m_status);
            break;
        case IA_EventMousePos: passOn = listener->onMousePos(event.m_mouseChange.m_x, event.m_mouseChange.m_y); break;
        case IA_EventMouseWheel:
            passOn = listener->onMouseWheel(event.m_mouseChange.m_x, event.m_mouseChange.m_y);
            break;
        default: return;
        }
        if (!passOn)
            return;
    }
}

s32 InputAdapter::isKeyPressed(u32 key) const { return key < KEY_COUNT ? m_keys[key] : 0; }

PadType InputAdapter::getPadType(u32 pad) const { return pad < m_PadType.size() ? m_PadType[pad] : Pad_Other; }

void InputAdapter::setPadType(u32 pad, PadType type)
{
    if (pad < m_PadType.size())
        m_PadType[pad] = type;
}

void InputAdapter::setPadConnected(u32 pad, bool connected)
{
    if (pad < m_PadConnected.size())
        m_PadConnected[pad] = connected ? 1 : 0;
}

} // namespace QAN
