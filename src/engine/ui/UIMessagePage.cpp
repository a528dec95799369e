/*
 * Items are kept in the order they were added and matched by id; addItem() hands back an existing
 * match, so an id names one item per page. The two answers are plain pointers to items the page
 * owns, and they stay set until clearAnswers() drops both. The cursor is an index into the same
 * list.
 */
#include "engine/ui/UIMessagePage.h"

#include "core/memory/Memory.h"
#include "engine/ui/UIMenuItem.h"

namespace QAN
{

UIMessagePage::UIMessagePage(const StringID& name)
    : m_name(name), m_backComponent(new (MemoryId::mId_UI) UIMenuItem(backItemId()))
{
}

const StringID& UIMessagePage::backItemId()
{
    static const StringID s_back("back");
    return s_back;
}

UIMessagePage::~UIMessagePage()
{
    for (UIMenuItem* item : m_items)
        deleteCategory(item);
    deleteCategory(m_backComponent);
}

UIMenuItem* UIMessagePage::addItem(const StringID& friendlyId)
{
    if (UIMenuItem* existing = findItem(friendlyId))
        return existing;
    UIMenuItem* item = new (MemoryId::mId_UI) UIMenuItem(friendlyId);
    if (item)
        m_items.push_back(item);
    return item;
}

UIMenuItem* UIMessagePage::findItem(const StringID& friendlyId) const
{
    for (UIMenuItem* item : m_items)
        if (item->getFriendlyID() == friendlyId)
            return item;
    return nullptr;
}

void UIMessagePage::validate(const StringID& friendlyId)
{
    if (UIMenuItem* item = findItem(friendlyId))
        m_validateItem = item;
}

void UIMessagePage::back()
{
    m_backItem = m_backComponent;
}

void UIMessagePage::clearAnswers()
{
    m_validateItem = nullptr;
    m_backItem = nullptr;
}

void UIMessagePage::moveSelection(s32 step)
{
    const s32 count = s32(m_items.size());
    if (count == 0)
        return;
    const s32 next = s32(m_selected) + step;
    // The cursor stops at either end instead of wrapping: with 3 items and index 2, a step of 1
    // gives 3, which is clamped back to 2.
    m_selected = u32(next < 0 ? 0 : next >= count ? count - 1 : next);
}

void UIMessagePage::select(u32 index)
{
    if (index < m_items.size())
        m_selected = index;
}

} // namespace QAN
