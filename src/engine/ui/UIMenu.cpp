/*
 * Holds the items of one menu page, the selected index and the answer given. The page owns its
 * items and a separate back item; validate and back record a pointer to one of them, which stays
 * until clearAnswers resets both.
 */
#include "engine/ui/UIMenu.h"

#include "core/memory/Memory.h"
#include "engine/ui/UIMenuItem.h"

namespace QAN
{

UIMenu::UIMenu(const StringID& name)
    : m_name(name), m_backComponent(new (MemoryId::mId_UI) UIMenuItem(backItemId()))
{
}

const StringID& UIMenu::backItemId()
{
    static const StringID s_back("back");
    return s_back;
}

UIMenu::~UIMenu()
{
    for (UIMenuItem* item : m_items)
        deleteCategory(item);
    deleteCategory(m_backComponent);
}

// Ids are unique within a page: a repeated id returns the item already there.
UIMenuItem* UIMenu::addItem(const StringID& friendlyId)
{
    if (UIMenuItem* existing = findItem(friendlyId))
        return existing;
    UIMenuItem* item = new (MemoryId::mId_UI) UIMenuItem(friendlyId);
    if (item)
        m_items.push_back(item);
    return item;
}

UIMenuItem* UIMenu::findItem(const StringID& friendlyId) const
{
    for (UIMenuItem* item : m_items)
        if (item->getFriendlyID() == friendlyId)
            return item;
    return nullptr;
}

void UIMenu::validate(const StringID& friendlyId)
{
    // An unknown id leaves the earlier answer as it was.
    if (UIMenuItem* item = findItem(friendlyId))
        m_validateItem = item;
}

void UIMenu::back()
{
    // The back item is kept outside m_items, so moving the selection cannot land on it.
    m_backItem = m_backComponent;
}

void UIMenu::clearAnswers()
{
    m_validateItem = nullptr;
    m_backItem = nullptr;
}

void UIMenu::moveSelection(s32 step)
{
    const s32 count = s32(m_items.size());
    if (count == 0)
        return;
    // Clamped, without wrapping: with 3 items and index 2, a step of 1 gives 3 and is cut back to
    // 2. Signed arithmetic lets a step below 0 be seen.
    const s32 next = s32(m_selected) + step;
    m_selected = u32(next < 0 ? 0 : next >= count ? count - 1 : next);
}

void UIMenu::select(u32 index)
{
    if (index < m_items.size())
        m_selected = index;
}

} // namespace QAN
