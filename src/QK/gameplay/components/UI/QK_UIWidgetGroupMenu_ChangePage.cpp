/*
 * Implements the menu buttons that lead to another page, and the variant used in the cover
 * container. Input reaches a button as triggers for its current state; on release, the Selected
 * state of the plain button calls triggerValidate, which broadcasts the connection, the parent
 * page and the back flag through the module manager. The home button reuses that validation but
 * filters input first, by its container, its page and the player's focus. Both classes supply
 * their own state objects through createStates.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverContainer.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ChangePage)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Button_Home)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ChangePage_Template)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Button_Home_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ChangePage, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_Home, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ChangePage_Template, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_Home_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_ChangePage_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_ChangePage();
}

ActorComponent* QK_UIWidgetGroupMenu_Button_Home_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Button_Home();
}

// Handles the end of a press. A release validates and goes back to rest; a cursor or focus loss
// goes back to rest without validating, so a press that slides off the button follows no
// connection. Other triggers are ignored.
void QK_UIWidgetState_ChangePage_Selected::receive(EUIWigdetExtTrigger trigger, unsigned int player)
{
    if (!m_owner)
        return;
    if (trigger == ExtTrigger_Release)
    {
        // Validation runs while the button is still in Selected, before the two state changes take
        // it out.
        m_owner->triggerValidate(player);
        // Leaves by way of Highlighted and ends in Enabled, even if the pointer is still over the
        // button.
        m_owner->changeState(ST_Highlighted);
        m_owner->changeState(ST_Enabled);
    }
    else if (trigger == ExtTrigger_CursorOut || trigger == ExtTrigger_FocusOut)
    {
        m_owner->changeState(ST_Highlighted);
        m_owner->changeState(ST_Enabled);
    }
}

// ---------------------------------------------------------------- change page

void QK_UIWidgetGroupMenu_ChangePage::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
    QAN_SERIALIZE_MEMBER(m_connectionID);
    QAN_SERIALIZE_MEMBER(m_isBack);
}

void QK_UIWidgetGroupMenu_ChangePage::createStates()
{
    // Appends without clearing, so m_states has to be empty on entry: a second call on a filled
    // list would leave ten states instead of five.
    m_states.reserve(5);
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_ChangePage_Enabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_ChangePage_Highlighted(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_ChangePage_Focused(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_ChangePage_Selected(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Disabled(this));
}

void QK_UIWidgetGroupMenu_ChangePage::Update(f32 dt)
{
    // The parent's update runs first, so the test below sees the state it leaves behind.
    QK_UIWidgetGroupMenu::Update(dt);
    if (!m_playersOver.empty() && m_currentState && m_currentState->m_ID == ST_Enabled)
        clearPlayersOver();
}

void QK_UIWidgetGroupMenu_ChangePage::triggerValidate(unsigned int player)
{
    QK_UIWidgetGroupMenu::triggerValidate(player);
    // Checked only after the parent's validation, which therefore happens even when there is no
    // manager to broadcast through.
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    QK_UIEventWidgetValidated validated;
    // Read at the moment of validation, so a subclass can still call setDestination just before.
    // With no data loaded and no such call the event carries "next" and a back flag of 0.
    validated.m_connectionToActivate = m_connectionID;
    validated.m_page = getParentPage();
    validated.m_isBack = m_isBack;
    modules->broadcastEvent(&validated);
}

// ---------------------------------------------------------------- home button

void QK_UIWidgetGroupMenu_Button_Home::createStates()
{
    m_states.reserve(5);
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_ButtonHome_Enabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_ButtonHome_Highlighted(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_ButtonHome_Focused(this));
    // Derives from the generic Selected state and not from QK_UIWidgetState_ChangePage_Selected,
    // so the release handling written above does not apply to this button.
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_ButtonHome_Selected(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Disabled(this));
}

void QK_UIWidgetGroupMenu_Button_Home::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    // The container navigates its buttons, not the page's grid.
    m_autoAddToNavigationGrid = 0;
}

namespace QK_UIWidgetGroupMenu_Button_HomeImpl
{

// Looks one level up only: a button nested deeper in a container counts as standing outside it.
// Gives null for a null button, a button without a parent, or a parent without the container
// component.
QK_UIWidgetGroupMenu_CoverContainer* container(const Actor* button)
{
    Actor* parent = button ? button->getParent().getActor() : nullptr;
    return parent ? parent->GetComponent<QK_UIWidgetGroupMenu_CoverContainer>() : nullptr;
}

} // namespace QK_UIWidgetGroupMenu_Button_HomeImpl

void QK_UIWidgetGroupMenu_Button_Home::manageCursorIn(unsigned int player)
{
    QK_UIWidgetGroupMenu::manageCursorIn(player);
    // Outside a container there is nobody to tell, and the pointer entry is just the menu widget's
    // own.
    if (QK_UIWidgetGroupMenu_CoverContainer* cover = QK_UIWidgetGroupMenu_Button_HomeImpl::container(GetActor()))
        cover->onChildOver(GetActor());
}

void QK_UIWidgetGroupMenu_Button_Home::receiveInput(unsigned int player, const StringID& action, PadType /*pad*/)
{
    // In a container only the child the pointer is over takes input; a
    // button standing on its page (the song selection's extras button)
    // takes it as any change-page button does.
    const QK_UIWidgetGroupMenu_CoverContainer* cover = QK_UIWidgetGroupMenu_Button_HomeImpl::container(GetActor());
    // With no container the second half of the test is false, so only the enabled check remains.
    if (!isEnabled() || (cover && cover->m_childOver != GetActor()))
        return;
    Actor* pageActor = getParentPage();
    // Stays null when there is no parent page or the page is of another kind, and the page steps
    // below are then skipped. With two buttons in m_buttonsOver the page is not consulted; with
    // three it is, and a true answer drops this input.
    QK_UIPage_CVF_Base* page = pageActor ? pageActor->GetComponent<QK_UIPage_CVF_Base>() : nullptr;
    // Several buttons still under pointers: the carousel sorts them out first.
    if (page && page->m_buttonsOver.size() >= 3 && page->checkButtonsOverStillValid())
        return;
    if (action.getId() == s_pressActionId)
    {
        // A press from a player who does not have focus on this button is dropped.
        if (hasFocus(player))
            sendTrigger(ExtTrigger_Press, player);
    }
    else if (action.getId() == s_releaseActionId)
    {
        // The release trigger goes out while the player is still registered over the button; the
        // clean-up that follows comes second for that reason. It also runs for a player without
        // focus, who sends no trigger but is still taken off the button and reported to the page.
        if (hasFocus(player))
            sendTrigger(ExtTrigger_Release, player);
        if (page)
            page->onButtonCursorOut(GetActor(), player);
        removePlayerOver(player);
    }
}

} // namespace QAN
