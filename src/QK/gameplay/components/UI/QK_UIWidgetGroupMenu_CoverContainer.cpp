/*
 * Shares one cover's states, focus and cursor among several child widgets. The children are looked
 * up on each pass by walking m_registeredElements, so no second list has to be kept in step.
 * Entering the highlighted state opens them to pointers and focuses one, and going back to enabled
 * closes them again. m_childOver holds the child last given the focus: both changeState and the
 * D-pad moves hand it on through onChildOver, which sends the previous child out.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverContainer.h"

#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverContainer, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverContainer)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverContainer_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverContainer_Template)

ActorComponent* QK_UIWidgetGroupMenu_CoverContainer_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverContainer();
}

namespace
{
// A registered slot may hold no actor, or an actor without a menu widget such as a frame or a
// label. Both give null, so callers test the result before using it.
QK_UIWidgetGroupMenu* childWidget(const QK_UIElementRegistered& element)
{
    return element.m_element ? element.m_element->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
}
} // namespace

void QK_UIWidgetGroupMenu_CoverContainer::onElementsReady()
{
    QK_UIWidgetGroupMenu_Cover::onElementsReady();
    // The children answer pointers only while the container is highlighted.
    for (const QK_UIElementRegistered& element : m_registeredElements)
        if (QK_UIWidgetGroupMenu* child = childWidget(element))
            child->setCursorActivation(CursorNone);
}

void QK_UIWidgetGroupMenu_CoverContainer::setEnable(bool enable)
{
    QK_UIWidgetGroupMenu_Cover::setEnable(enable);
    for (const QK_UIElementRegistered& element : m_registeredElements)
        if (QK_UIWidgetGroupMenu* child = childWidget(element))
            child->setEnable(enable);
}

void QK_UIWidgetGroupMenu_CoverContainer::updateBonusMojoState()
{
    QK_UIWidgetGroupMenu_Cover::updateBonusMojoState();
    for (const QK_UIElementRegistered& element : m_registeredElements)
        if (QK_UIWidgetGroupMenu* child = childWidget(element))
            child->updateBonusMojoState();
}

void QK_UIWidgetGroupMenu_CoverContainer::changeState(EWidgetStateID id)
{
    // Without a current state, `from` reads as ST_Enabled. The opening branch below therefore
    // tests the null state separately, and the closing branch cannot run for it.
    const EWidgetStateID from = m_currentState ? m_currentState->m_ID : ST_Enabled;
    if (m_currentState && from != id && GetActor())
        QAN_LOG_VERBOSE("cover container '%s': state %u to %u", GetActor()->getUserFriendly().cStr(), u32(from), u32(id));
    // Only the step from focused, or a first state set directly to highlighted, opens the
    // children. Reaching highlighted from another state leaves their cursors and focus alone.
    if (id == ST_Highlighted && (!m_currentState || from == ST_Focused))
    {
        bool anyOver = false;
        for (const QK_UIElementRegistered& element : m_registeredElements)
            if (QK_UIWidgetGroupMenu* child = childWidget(element))
            {
                // A child's elements may be ready before the container binds it
                // and before the carousel binds the container to its page, so
                // the page may not know the child yet; it must, for the press
                // and release of the focused child to reach it.
                child->getParentPage();
                child->setCursorActivation(CursorAllPlayersAndDRC);
                if (child->hasCursorOver(0))
                {
                    // If the cursor is over two children, both gain the focus in turn, but the
                    // second onChildOver returns the first to enabled, so the later one in
                    // registration order stays as m_childOver.
                    child->gainFocus(0);
                    onChildOver(element.m_element);
                    anyOver = true;
                }
            }
        // The first child that is a button: the container's own elements
        // (its frame, its label) may come before its buttons.
        for (u32 i = 0; !anyOver && i < m_registeredElements.size(); ++i)
            if (QK_UIWidgetGroupMenu* first = childWidget(m_registeredElements[i]))
            {
                // m_childOver survives the closing branch, but the focus restarts at the first
                // button. With slot 2 remembered and the first button in slot 1, slot 1 gains the
                // focus and onChildOver reports slot 2 out.
                first->gainFocus(0);
                onChildOver(m_registeredElements[i].m_element);
                anyOver = true;
            }
    }
    else if (id == ST_Enabled && from == ST_Highlighted)
    {
        QK_UIPage_CVF_Base* page = getCarouselPage();
        for (const QK_UIElementRegistered& element : m_registeredElements)
            if (QK_UIWidgetGroupMenu* child = childWidget(element))
            {
                if (child->getCurrentState() && child->getCurrentState()->m_ID != ST_Enabled)
                    child->changeState(ST_Enabled);
                child->setCursorActivation(CursorNone);
                if (page)
                    page->onButtonCursorOut(element.m_element, 0);
                child->loseFocus(0);
            }
    }
    // The base comes last, so the children are already opened or closed when the container's own
    // change is handled.
    QK_UIWidgetGroupMenu_Cover::changeState(id);
}

void QK_UIWidgetGroupMenu_CoverContainer::onChildOver(Actor* child)
{
    if (!child || child == m_childOver)
        return;
    if (Actor* previous = m_childOver)
    {
        if (QK_UIWidgetGroupMenu* widget = previous->GetComponent<QK_UIWidgetGroupMenu>())
            widget->returnToEnabled();
        if (QK_UIPage_CVF_Base* page = getCarouselPage())
            page->onButtonCursorOut(previous, 0);
    }
    // Replaced only after the calls above, so m_childOver still names the previous child while
    // that one is being sent out.
    m_childOver = child;
}

s32 QK_UIWidgetGroupMenu_CoverContainer::getChildPosition() const
{
    // The index counts all registered elements, not just buttons. The null test keeps an empty
    // slot from matching when no child is over.
    for (u32 i = 0; i < m_registeredElements.size(); ++i)
        if (m_childOver && m_registeredElements[i].m_element == m_childOver)
            return s32(i);
    return -1;
}

bool QK_UIWidgetGroupMenu_CoverContainer::moveChild(s32 step)
{
    const s32 at = getChildPosition();
    const s32 next = at + step;
    // With four elements, a step of 1 from index 3 gives 4 and is refused, as is -1 from index 0.
    // The test on `at` is needed because -1 plus 1 gives 0, which would pass as a valid slot.
    if (at < 0 || next < 0 || next >= s32(m_registeredElements.size()))
        return false;
    Actor* target = m_registeredElements[u32(next)].m_element;
    if (QK_UIWidgetGroupMenu* widget = childWidget(m_registeredElements[u32(next)]))
        widget->gainFocus(0);
    onChildOver(target);
    return true;
}

bool QK_UIWidgetGroupMenu_CoverContainer::DPadGoDown()
{
    return moveChild(1);
}

bool QK_UIWidgetGroupMenu_CoverContainer::DPadGoUp()
{
    return moveChild(-1);
}

void QK_UIWidgetGroupMenu_CoverContainer::updateChildrenState()
{
    // Home buttons have no look of their own to refresh; the buttons that do
    // come with their modes.
}

} // namespace QAN
