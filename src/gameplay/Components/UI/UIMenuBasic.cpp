/*
 * Drives an ordinary menu from pad and touch input. Both routes meet in select, valide and back: a
 * direction or a touch changes the selection, then confirm or the end of a touch acts on it. The
 * selection and the two answers are stored as actor references and resolved at each use. Answers
 * stay readable until resetValidateState, which also runs on activation, tells the items and
 * clears them.
 */
#include "gameplay/Components/UI/UIMenuBasic.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Events/GameplayEvents.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIMenuBasic)
QAN_IMPLEMENT_CREATION(UIMenuBasic, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIMenuBasic_Template)
QAN_IMPLEMENT_CREATION(UIMenuBasic_Template, mId_Serialization)

ActorComponent* UIMenuBasic_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIMenuBasic();
}

UIMenuBasic::UIMenuBasic() = default;

UIMenuBasic::~UIMenuBasic() = default;

void UIMenuBasic::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIMenu);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_defaultItemFriendly);
        QAN_SERIALIZE_MEMBER(m_backItemFriendly);
    }
    serializer->closeCondition();
}

UIItem* UIMenuBasic::itemOf(ObjectRef ref)
{
    // Yields null when the actor is gone or carries no UIItem, so callers of the three getters
    // below must accept null.
    const Actor* actor = ActorRef(ref).getActor();
    return actor ? actor->GetComponent<UIItem>() : nullptr;
}

UIItem* UIMenuBasic::getSelectedItem() const { return itemOf(m_selectedItem); }
UIItem* UIMenuBasic::getValidateItem() const { return itemOf(m_validateItem); }
UIItem* UIMenuBasic::getBackItem() const { return itemOf(m_backItem); }

u32 UIMenuBasic::getMenuType() const
{
    u32 type = UIMenu::getMenuType();
    // A menu with its own back item adds the hide-back bit: 0x0A becomes 0x1A.
    if (m_backItemFriendly.isValid())
        type |= MenuType_HideBack;
    return type;
}

void UIMenuBasic::onCanBack(int canBack)
{
    if (UIComponent* backItem = getChildComponent(m_backItemFriendly))
        backItem->setIsDisplay(canBack);
}

void UIMenuBasic::select(UIItem* item)
{
    UIItem* current = getSelectedItem();
    // Selecting the current item again sends it no second notification. A null item falls through
    // and clears the selection.
    if (item && item == current)
        return;
    if (current)
        current->onSelected(0);
    // The old reference is cleared before the new item is told, so during onSelected(1)
    // getSelectedItem returns null. An item without an actor is not notified and leaves nothing
    // selected.
    m_selectedItem = ObjectRef::InvalidRef;
    if (item && item->GetActor())
    {
        item->onSelected(1);
        m_selectedItem = item->GetActor()->getRef();
    }
}

UIItem* UIMenuBasic::computeNextItem(const Vec2d& dir) const
{
    UIComponent* next = getChildComponentToDirection(getSelectedItem(), dir, UI_STATE_Item,
                                                     UI_STATE_CanNotBeSelected | UI_STATE_Hidden);
    return DynamicCast<UIItem>(next);
}

void UIMenuBasic::onInput(int controllerId, f32, StringID action)
{
    const Vec2d dir = getInputDirection(action);
    // Opposite the zero vector, which stands for an action that is no direction, a held direction
    // never reaches the confirm and back tests.
    if (dir.m_x != 0.0f || dir.m_y != 0.0f)
    {
        UIItem* next = computeNextItem(dir);
        if (next && next != getSelectedItem())
        {
            select(next);
            playSound(MenuSound::Move);
        }
    }
    else if (action.getId() == MenuAction::Confirm)
        valide(controllerId);
    else if (action.getId() == MenuAction::Back)
        back(controllerId);
}

void UIMenuBasic::valide(int controllerId)
{
    UIItem* selected = getSelectedItem();
    // Confirming the back item counts as backing out. This comes before the lock test because back
    // makes its own.
    if (m_backItemFriendly.isValid() && selected && selected->getFriendlyID() == m_backItemFriendly)
    {
        back(controllerId);
        return;
    }
    if (getIsLocked())
        return;
    // The earlier answer is withdrawn before the new one is given, even when both are the same
    // item; a text field thus closes its keyboard before opening it again.
    if (UIItem* previous = getValidateItem())
        previous->onValidate(0, controllerId);
    UIItem* target = selected ? selected : this;
    target->onValidate(1, controllerId);
    // Tested after onValidate, so a state the item changes while being validated counts here.
    if (target->matchUIState(0, UI_STATE_CanNotBeValidate) && target->GetActor())
    {
        playSound(MenuSound::Confirm);
        m_validateItem = target->GetActor()->getRef();
        m_validateItemControllerID = controllerId;
    }
}

void UIMenuBasic::back(int controllerId)
{
    // Without the with-back bit in its type the menu ignores back, so type 0x02 stays open and
    // 0x0A answers.
    if (getIsLocked() || !getCanBack())
        return;
    if (UIItem* previous = getBackItem())
        previous->onBack(0, controllerId);
    playSound(MenuSound::Back);
    UIItem* selected = getSelectedItem();
    UIItem* target = selected ? selected : this;
    target->onBack(1, controllerId);
    m_backItem = target->GetActor() ? target->GetActor()->getRef() : ObjectRef::InvalidRef;
    m_backItemControllerID = controllerId;
}

void UIMenuBasic::resetValidateState()
{
    // Items are told before the references are cleared, since the getters find them through those
    // references. The -1 means that no controller is behind the call.
    if (UIItem* validated = getValidateItem())
        validated->onValidate(0, -1);
    if (UIItem* backed = getBackItem())
        backed->onBack(0, -1);
    m_validateItem = ObjectRef::InvalidRef;
    m_backItem = ObjectRef::InvalidRef;
    m_validateItemControllerID = -1;
    m_backItemControllerID = -1;
}

void UIMenuBasic::onTouchInput(vector<TouchData>& touches)
{
    if (touches.empty())
        return;
    const TouchData& touch = touches[0];
    UIItem* hit = DynamicCast<UIItem>(getChildComponentFromPosition(touch.coordinates, UI_STATE_Item, 0x2A1));
    // Without a pad the finger is the only selector, so touching empty space clears the selection.
    // With a pad the selection stays, to give the next direction a starting point.
    const bool noPad = isMenuType(MenuType_DoNotListenPad);
    switch (touch.state)
    {
    case TouchData::Begin:
        if (hit)
        {
            select(hit);
            m_beginSelectedItem = hit;
        }
        break;
    case TouchData::Moving:
        if (hit || noPad)
            select(hit);
        break;
    case TouchData::End:
        // Selection must come before valide, which acts on the selected item and not on the one
        // touched. Without a pad the item is then deselected once the finger lifts.
        if (hit || noPad)
            select(hit);
        if (hit)
            valide(int(touch.controllerId));
        if (noPad)
            select(nullptr);
        m_beginSelectedItem = nullptr;
        break;
    default:
        break;
    }
}

void UIMenuBasic::onBecomeActive()
{
    // Old answers go first, so the menu does not open already validated. If the default item is
    // not found, the earlier selection stays.
    resetValidateState();
    if (UIItem* item = DynamicCast<UIItem>(getChildComponent(m_defaultItemFriendly)))
        select(item);
    UIMenu::onBecomeActive();
}

void UIMenuBasic::onFinalizeLoad()
{
    UIMenu::onFinalizeLoad();
    // Shows or hides the back item to match the type: shown for 0x0A, hidden for 0x02.
    onCanBack(getCanBack());
}

void UIMenuBasic::Update(f32 dt)
{
    UIMenu::Update(dt);
    // Readers of getAnalogDir get the direction gathered before this update. Zeroing the working
    // value makes a stick that reports nothing more read as centred at the next update.
    m_lastAnalogDir = m_analogDir;
    m_analogDir = Vec2d(0.0f, 0.0f);
}

} // namespace QAN
