/*
 * Keeps a menu item's conditions as state flags and filters out requests that change nothing: an
 * operation that finds its flag already as asked returns false and does no more. Selecting and
 * validating also recompute the pressed state through the virtual onDown, so a derived class's
 * press look follows. Locking gathers several reasons into one lock and hands it down to the child
 * items.
 */
#include "gameplay/Components/UI/UIItem.h"

namespace QAN
{

namespace
{
// A flag compared as 0 or 1 with a boolean argument.
bool sameFlag(const UIComponent& c, u32 flag, int value)
{
    return c.hasUIState(flag) == (value != 0);
}
} // namespace

UIItem::UIItem()
{
    addUIState(UI_STATE_Item);
}

UIItem::~UIItem() = default;

int UIItem::wantsDown() const
{
    return (m_UIState & (UI_STATE_IsSelected | UI_STATE_IsValidate | UI_STATE_DownByDefault)) != 0 ? 1 : 0;
}

bool UIItem::onValidate(int validate, int)
{
    if (sameFlag(*this, UI_STATE_IsValidate, validate))
        return false;
    setUIState(UI_STATE_IsValidate, validate);
    // Pressed is recomputed rather than copied from validate: an item that is still selected stays
    // down when its validation is cleared.
    onDown(wantsDown());
    return true;
}

bool UIItem::onBack(int back, int)
{
    if (sameFlag(*this, UI_STATE_IsBack, back))
        return false;
    setUIState(UI_STATE_IsBack, back);
    return true;
}

bool UIItem::onSelected(int selected)
{
    if (sameFlag(*this, UI_STATE_IsSelected, selected))
        return false;
    setUIState(UI_STATE_IsSelected, selected);
    onDown(wantsDown());
    return true;
}

bool UIItem::onLocked(int locked)
{
    if (sameFlag(*this, UI_STATE_IsLocked, locked))
        return false;
    setUIState(UI_STATE_IsLocked, locked);
    return true;
}

bool UIItem::onDown(int down)
{
    if (sameFlag(*this, UI_STATE_IsDown, down))
        return false;
    setUIState(UI_STATE_IsDown, down);
    return true;
}

void UIItem::setIsLocked(int lock, UIState reason)
{
    if (sameFlag(*this, reason, lock))
        return;
    setUIState(reason, lock);
    // With two reasons of the mask set, clearing one leaves locked at 1, so onLocked reports no
    // change and the children are not touched.
    const int locked = (m_UIState & UI_STATE_LockedMask) != 0 ? 1 : 0;
    if (!onLocked(locked))
        return;
    // A copy: a lock look may rebind nothing, but the list belongs to the actor.
    const vector<ObjectRef> children = getChildObjectsList();
    for (ObjectRef ref : children)
    {
        const Actor* child = ActorRef(ref).getActor();
        if (UIItem* item = child ? child->GetComponent<UIItem>() : nullptr)
            item->setIsLocked(locked, UI_STATE_LockedByParent);
    }
}

} // namespace QAN
