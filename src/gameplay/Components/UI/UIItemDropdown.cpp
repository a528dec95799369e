/*
 * Runs a scrolling menu as a list that shows one entry until it is validated. onActorLoaded stores
 * the authored visible count and cuts it to 1; onValidate restores it and puts the list on the
 * menu stack, and close reverses both once the base menu accepts valide or back. Depth follows
 * separately: Update compares m_isExpanded with m_lastExpanded and shifts the entries on its next
 * pass.
 */
#include "gameplay/Components/UI/UIItemDropdown.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/UIMenuManager.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIItemDropdown)
QAN_IMPLEMENT_CREATION(UIItemDropdown, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIItemDropdown_Template)
QAN_IMPLEMENT_CREATION(UIItemDropdown_Template, mId_Serialization)

ActorComponent* UIItemDropdown_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIItemDropdown();
}

UIItemDropdown::UIItemDropdown()
{
    addUIState(UI_State_SmartItem);
}

UIItemDropdown::~UIItemDropdown()
{
    // An open list must not stay on the stack after it is gone.
    if (UIMenuManager* menus = UIMenuManager::getptr())
        menus->removeUIMenu(this);
}

void UIItemDropdown::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIMenuScroll);
}

void UIItemDropdown::onActorLoaded(HotReloadType hotReload)
{
    UIComponent::onActorLoaded(hotReload);
    // Saved before the cut to 1, since onValidate opens the list with this copy.
    m_defaultItemVisiblesCount = m_itemVisiblesCount;
    m_itemVisiblesCount = 1;
}

void UIItemDropdown::onFinalizeLoad()
{
    UIMenuScroll::onFinalizeLoad();
    onSelected(0);
}

bool UIItemDropdown::onValidate(int validate, int controllerId)
{
    const bool changed = UIItem::onValidate(validate, controllerId);
    // A repeated validation of an open list stops here, so it is not inserted twice; a validate of
    // 0 clears the flag but does not close the list.
    if (!changed || !validate)
        return changed;
    m_isExpanded = 1;
    m_itemVisiblesCount = m_defaultItemVisiblesCount;
    if (UIMenuManager* menus = UIMenuManager::getptr())
        if (UIMenu* parent = getParentComponent<UIMenu>())
            menus->insertUIMenu(parent, this);
    // Comes after the change of count, so the jump to the current choice runs with the opened
    // size.
    gotoFirstItemIndex(getItemIndex(getSelectedItem()), 0);
    return changed;
}

void UIItemDropdown::close()
{
    // A smart item is never kept as its menu's answer, so nothing would
    // clear its validation: without this the next A could not open it again.
    UIItem::onValidate(0, -1);
    m_isExpanded = 0;
    m_itemVisiblesCount = 1;
    gotoFirstItemIndex(getItemIndex(getSelectedItem()), 0);
    if (UIMenuManager* menus = UIMenuManager::getptr())
        menus->removeUIMenu(this);
}

int UIItemDropdown::valide(int controllerId)
{
    // When the base menu answers 0, the list stays open and on the stack.
    if (!UIMenuScroll::valide(controllerId))
        return 0;
    close();
    return 1;
}

int UIItemDropdown::back(int controllerId)
{
    if (!UIMenuScroll::back(controllerId))
        return 0;
    close();
    return 1;
}

bool UIItemDropdown::onSelected(int selected)
{
    if (!UIItem::onSelected(selected))
        return false;
    if (UIItem* choice = getSelectedItem())
        choice->onSelected(selected);
    return true;
}

void UIItemDropdown::Update(f32 dt)
{
    UIMenuScroll::Update(dt);
    if (m_isExpanded == m_lastExpanded)
        return;
    // An entry at depth 3 goes to 13 on opening, and the -10 on closing takes 13 to 3. Opening and
    // closing between two updates leaves both flags equal, so no depth moves.
    const int step = m_isExpanded ? 10 : -10;
    for (UIComponent* entry : m_currentItems)
        if (entry)
            entry->setAbsoluteDepth(entry->getAbsoluteDepth() + step);
    m_lastExpanded = m_isExpanded;
}

} // namespace QAN
