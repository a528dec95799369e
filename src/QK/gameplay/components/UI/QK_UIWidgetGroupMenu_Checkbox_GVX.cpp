/*
 * Implements a checkbox whose ticked look is a state it stays in, unlike the plain checkbox, which
 * returns to Enabled. While m_checked is set, changeState accepts nothing but Checked, so hovering
 * and pressing cannot alter the picture. The value is changed through setChecked, and m_locked
 * freezes the picture altogether.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox_GVX.h"

#include "QK/gameplay/components/UI/QK_UIWidgetState.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Checkbox_GVX)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Checkbox_GVX, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Checkbox_GVX_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_Checkbox_GVX_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Checkbox_GVX();
}

void QK_UIWidgetGroupMenu_Checkbox_GVX::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
    // The default state is cooked a second time; the second one stays.
    s32 state = s32(m_defaultStateID);
    QAN_SERIALIZE_MEMBER(state);
    if (!serializer->isReading())
        return;
    // Checked is the highest state accepted here, and this box creates no Unchecked state. A
    // rejected value leaves the default read by the parent's part.
    if (state < 0 || state > s32(ST_Checked))
        serializer->rejectValue("floor checkbox default state outside the box's states");
    else
        m_defaultStateID = EWidgetStateID(state);
}

void QK_UIWidgetGroupMenu_Checkbox_GVX::initializeStates()
{
    // Clears both lists first, so a repeated call rebuilds them and does not add to them.
    destroyStates();
    destroyTransitions();
    m_states.reserve(6);
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Enabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Highlighted(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Disabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Focused(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Selected(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Checked(this));
    struct Row
    {
        EWidgetStateID source;
        EWidgetStateID target;
        const char* label;
    };
    // Moves to and from Checked play "CHECKED", except the way out to Enabled, which plays
    // "UNCHECKED", and the way out to Disabled, which plays "DISABLE". There are direct rows into
    // Checked from Enabled, Disabled, Highlighted, Focused and Selected, so a tick can arrive in
    // any of them.
    static const Row s_rows[] = {
            {ST_Enabled, ST_Disabled, "DISABLE"},        {ST_Disabled, ST_Enabled, "ENABLE"},
            {ST_Enabled, ST_Highlighted, "MOUSE_OVER"},  {ST_Highlighted, ST_Enabled, "MOUSE_OUT"},
            {ST_Enabled, ST_Focused, "FOCUS"},           {ST_Focused, ST_Enabled, "UNFOCUS"},
            {ST_Focused, ST_Highlighted, "MOUSE_OVER"},  {ST_Highlighted, ST_Selected, "MOUSE_DOWN"},
            {ST_Selected, ST_Highlighted, "MOUSE_UP"},   {ST_Enabled, ST_Checked, "CHECKED"},
            {ST_Checked, ST_Enabled, "UNCHECKED"},       {ST_Checked, ST_Disabled, "DISABLE"},
            {ST_Disabled, ST_Checked, "CHECKED"},        {ST_Checked, ST_Highlighted, "CHECKED"},
            {ST_Highlighted, ST_Checked, "CHECKED"},     {ST_Checked, ST_Focused, "CHECKED"},
            {ST_Focused, ST_Checked, "CHECKED"},         {ST_Selected, ST_Checked, "CHECKED"},
    };
    for (const Row& row : s_rows)
        addOrChangeStateTransition(row.source, row.target, String8(row.label));
    m_currentState = getState(m_defaultStateID);
}

EWidgetStateID QK_UIWidgetGroupMenu_Checkbox_GVX::getCurrentStateID() const
{
    // Before the states are built there is no current one, and the default state is reported in
    // its place.
    return m_currentState ? m_currentState->m_ID : m_defaultStateID;
}

void QK_UIWidgetGroupMenu_Checkbox_GVX::changeState(EWidgetStateID id)
{
    // With the box ticked, a request for Enabled when the pointer leaves is ignored, and so is one
    // for Disabled; both work again once m_checked is 0. A locked box refuses Checked as well.
    if (m_locked || (m_checked && id != ST_Checked))
        return;
    QK_UIWidgetGroupMenu::changeState(id);
}

void QK_UIWidgetGroupMenu_Checkbox_GVX::setChecked(int checked)
{
    // The value has to be stored first: on setChecked(0) the guard in changeState would refuse
    // Enabled while m_checked was still set. On a locked box the value changes but the picture
    // stays.
    m_checked = checked;
    changeState(checked ? ST_Checked : ST_Enabled);
}

void QK_UIWidgetGroupMenu_Checkbox_GVX::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    // initializeStates only points m_currentState at the default; here the value is brought in
    // line and the state is requested through changeState. Other defaults need neither, as
    // m_checked stays as it was.
    if (m_defaultStateID == ST_Checked)
    {
        m_checked = 1;
        changeState(ST_Checked);
    }
}

} // namespace QAN
