/*
 * Gives a menu widget an on/off value that is held in m_checked, apart from the visual state: a
 * checked box normally rests in Enabled like an unchecked one. The state table and changeState
 * turn a press into the Checked or Unchecked state, and the label played on leaving it shows the
 * new value. User input flips the value in triggerValidate and reports it, while setChecked and
 * the loaded default only go through showValue. A box with a radio tag also announces itself once,
 * when it first becomes active.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"

#include "QK/gameplay/Events/QK_UIEventCheckbox.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Checkbox)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Checkbox_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Checkbox, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Checkbox_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_Checkbox_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Checkbox();
}

void QK_UIWidgetGroupMenu_Checkbox::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
    // The box carries its default state a second time; the second one stays.
    s32 state = s32(m_defaultStateID);
    QAN_SERIALIZE_MEMBER(state);
    QAN_SERIALIZE_MEMBER(m_radioTag);
    // The check below concerns loaded data only. A rejected value leaves the default state that
    // the parent's part has just read.
    if (!serializer->isReading())
        return;
    // A box has no Focused state: it would start with no state at all.
    if (state < 0 || state > s32(ST_Unchecked) || state == s32(ST_Focused))
        serializer->rejectValue("checkbox default state outside the box's states");
    else
        m_defaultStateID = EWidgetStateID(state);
}

void QK_UIWidgetGroupMenu_Checkbox::initializeStates()
{
    // Old states and transitions are dropped first, so running this again replaces the set and
    // does not double it.
    destroyStates();
    destroyTransitions();
    m_states.reserve(6);
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Enabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Highlighted(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Disabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Selected(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Checked(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Unchecked(this));
    struct Row
    {
        EWidgetStateID source;
        EWidgetStateID target;
        const char* label;
    };
    // The labels on the way out name the value being entered, not the state being left: Checked to
    // Selected plays "UNCHECKED", because a release there has turned the value off.
    static const Row s_rows[] = {
            {ST_Enabled, ST_Disabled, "DISABLE"},       {ST_Disabled, ST_Enabled, "ENABLE"},
            {ST_Enabled, ST_Highlighted, "MOUSE_OVER"}, {ST_Highlighted, ST_Enabled, "MOUSE_OUT"},
            {ST_Checked, ST_Enabled, "MOUSE_OUT"},      {ST_Unchecked, ST_Enabled, "MOUSE_OUT"},
            {ST_Highlighted, ST_Selected, "MOUSE_DOWN"}, {ST_Highlighted, ST_Checked, "MOUSE_DOWN"},
            {ST_Highlighted, ST_Unchecked, "MOUSE_DOWN"}, {ST_Checked, ST_Highlighted, "UNCHECKED"},
            {ST_Unchecked, ST_Highlighted, "CHECKED"},  {ST_Checked, ST_Selected, "UNCHECKED"},
            {ST_Unchecked, ST_Selected, "CHECKED"},
    };
    m_transitions.reserve(13);
    for (const Row& row : s_rows)
        m_transitions.push_back(new (MemoryId::mId_UI)
                                        QK_UIWidgetStateTransition(this, row.source, row.target, String8(row.label)));
    // Can be null if no state has that id, which is why changeState tests the pointer.
    m_currentState = getState(m_defaultStateID);
}

void QK_UIWidgetGroupMenu_Checkbox::changeState(EWidgetStateID id)
{
    // No current state counts as Enabled, so a first request for Selected is still redirected.
    const EWidgetStateID current = m_currentState ? m_currentState->m_ID : ST_Enabled;
    // From Highlighted with m_checked at 1, a request for Selected becomes Checked; asked again
    // from Checked, it goes through as Selected. The comparison is with 1 exactly, so the value
    // has to be kept at 0 or 1.
    if (id == ST_Selected && current != ST_Checked && current != ST_Unchecked)
        id = m_checked == 1 ? ST_Checked : ST_Unchecked;
    // Any state change marks the box as shown, and from then on setChecked skips a value it
    // already has.
    if (!m_init)
        m_init = 1;
    QK_UIWidgetGroupMenu::changeState(id);
}

void QK_UIWidgetGroupMenu_Checkbox::showValue(int checked)
{
    // For checked = 1 the path is Unchecked, Selected, Enabled, and the step out of Unchecked
    // plays "CHECKED". Starting from a pressed state also keeps changeState from redirecting the
    // Selected request.
    changeState(checked ? ST_Unchecked : ST_Checked);
    changeState(ST_Selected);
    changeState(ST_Enabled);
}

void QK_UIWidgetGroupMenu_Checkbox::setChecked(int checked)
{
    // Until a first state change the call goes through even for an equal value: setChecked(0) on a
    // new box matches m_checked but still has to be shown.
    if (m_init && checked == m_checked)
        return;
    m_checked = checked;
    showValue(checked);
    // A box switched off must not look enabled while it ignores input.
    if (!isEnabled())
        changeState(ST_Disabled);
}

void QK_UIWidgetGroupMenu_Checkbox::triggerValidate(unsigned int player)
{
    // Flipped before anything else, so the parent's validation, the page and the event below all
    // see the new value.
    m_checked = m_checked ? 0 : 1;
    if (GetActor())
        QAN_LOG_INFO("checkbox '%s': %s by player %u", GetActor()->getUserFriendly().cStr(),
                     m_checked ? "checked" : "unchecked", player);
    QK_UIWidgetGroupMenu::triggerValidate(player);
    if (QK_UIPage* page = getParentPageComponent())
        page->onCheckBoxClick(m_checked, GetActor(), player);
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // The event names its sender by actor reference, so without an actor it is not sent; a page
    // found above has been told by then.
    if (!modules || !GetActor())
        return;
    QK_UIEventCheckboxChanged event;
    event.setSender(GetActor()->getRef());
    event.m_isChecked = m_checked;
    modules->broadcastEvent(&event);
}

void QK_UIWidgetGroupMenu_Checkbox::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    // The default state doubles as the initial value. Other defaults leave m_checked as it is and
    // play nothing.
    if (m_defaultStateID == ST_Checked)
    {
        m_checked = 1;
        showValue(1);
    }
    else if (m_defaultStateID == ST_Unchecked)
    {
        m_checked = 0;
        showValue(0);
    }
}

void QK_UIWidgetGroupMenu_Checkbox::onBecomeActive()
{
    if (m_radioTag != String8(s_noRadio) && !m_register)
    {
        // Set before the manager is looked up, so the registration is attempted once and later
        // activations skip it.
        m_register = 1;
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr(); modules && GetActor())
        {
            QK_UIEventRadioButtonRegister event;
            event.setSender(GetActor()->getRef());
            event.m_RadioManagerTag = StringID(m_radioTag);
            modules->broadcastEvent(&event);
        }
    }
    QK_UIWidgetGroup::onBecomeActive();
}

} // namespace QAN
