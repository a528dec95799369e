/*
 * Turns input triggers into state changes on the owning menu widget. The states keep no progress
 * of their own: each looks at the trigger and calls the owner's changeState, and triggers it does
 * not list leave the state as it is. A normal click runs Enabled, Highlighted on cursor in,
 * Selected on press, then validation and Highlighted again on release.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

void QK_UIWidgetState_Generic_Enabled::receive(EUIWigdetExtTrigger trigger, unsigned int /*player*/)
{
    if (m_owner && (trigger == ExtTrigger_CursorIn || trigger == ExtTrigger_FocusIn))
        m_owner->changeState(ST_Highlighted);
}

void QK_UIWidgetState_Generic_Highlighted::receive(EUIWigdetExtTrigger trigger, unsigned int /*player*/)
{
    if (!m_owner)
        return;
    if (trigger == ExtTrigger_Press)
        m_owner->changeState(ST_Selected);
    else if (trigger == ExtTrigger_CursorOut || trigger == ExtTrigger_FocusOut || trigger == ExtTrigger_Reset)
        m_owner->changeState(ST_Enabled);
}

void QK_UIWidgetState_Generic_Selected::receive(EUIWigdetExtTrigger trigger, unsigned int player)
{
    if (!m_owner)
        return;
    if (trigger == ExtTrigger_Release)
    {
        // Validation comes first, so it runs before this state asks for the change to Highlighted,
        // and it receives the player who released.
        m_owner->triggerValidate(player);
        m_owner->changeState(ST_Highlighted);
    }
    else if (trigger == ExtTrigger_CursorOut || trigger == ExtTrigger_FocusOut || trigger == ExtTrigger_Reset)
    {
        // Goes back through Highlighted rather than straight to Enabled, so the owner is asked for
        // both steps in order. Nothing is validated on this path.
        m_owner->changeState(ST_Highlighted);
        m_owner->changeState(ST_Enabled);
    }
}

// Also serves the Unchecked state, which inherits it. The next state is Highlighted in both cases;
// the checked value itself is not touched here.
void QK_UIWidgetState_Generic_Checked::receive(EUIWigdetExtTrigger trigger, unsigned int player)
{
    if (!m_owner)
        return;
    if (trigger == ExtTrigger_Release)
    {
        m_owner->triggerValidate(player);
        m_owner->changeState(ST_Highlighted);
    }
    else if (trigger == ExtTrigger_CursorOut || trigger == ExtTrigger_Reset)
        m_owner->changeState(ST_Enabled);
}

void QK_UIWidgetStateTransition::transitionAction()
{
    if (!m_owner)
        return;
    // The owner's hook runs before the label is played.
    m_owner->triggerTransition(m_sourceID, m_targetID);
    m_owner->playUITapeLabel(m_UITrigger, false);
}

} // namespace QAN
