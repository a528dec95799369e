/*
 * Runs a menu whose items are clones placed at whole multiples of a step vector, with a window of
 * them on display. One offset vector holds the scroll state, and its projection on the step's axis
 * is the scalar that the drag helper works with. While the step is not zero, Update asks the
 * helper for a new scalar and turns it back into an offset; setCurrentOffset then moves the clones
 * and derives the first visible index. Pad and touch handlers change the selection and the
 * helper's state and leave the movement to Update. Selected, validated and backed items are kept
 * as actor refs, looked up again at each use.
 */
#include "gameplay/Components/UI/UIMenuScroll.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIMenuScroll)
QAN_IMPLEMENT_CREATION(UIMenuScroll, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIMenuScroll_Template)
QAN_IMPLEMENT_CREATION(UIMenuScroll_Template, mId_Serialization)

void UIMenuScroll_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIComponent_Template);
    QAN_SERIALIZE_MEMBER(m_movingSelectionDelay);
    QAN_SERIALIZE_MEMBER(m_movingSelectionNormMax);
    QAN_SERIALIZE_MEMBER(m_movingBounceTime);
    QAN_SERIALIZE_MEMBER(m_movingBounceNorm);
    QAN_SERIALIZE_MEMBER(m_movingDragToTime);
    QAN_SERIALIZE_MEMBER(m_movingSnapOnItem);
}

ActorComponent* UIMenuScroll_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIMenuScroll();
}

UIMenuScroll::UIMenuScroll() = default;

UIMenuScroll::~UIMenuScroll() = default;

void UIMenuScroll::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIMenu);
    QAN_SERIALIZE_MEMBER(m_defaultItem);
    QAN_SERIALIZE_MEMBER(m_backItemFriendly);
    QAN_SERIALIZE_MEMBER(m_itemOffset);
    QAN_SERIALIZE_MEMBER(m_itemVisiblesCount);
    QAN_SERIALIZE_MEMBER(m_displayOutItems);
    QAN_SERIALIZE_MEMBER(m_separatorModel);
    QAN_SERIALIZE_CONTAINER(m_itemModels);
    if (serializer->meetsConditionFlags(flags, 3))
        QAN_SERIALIZE_MEMBER(m_editorItemsCount);
    serializer->closeCondition();
    // The three fields fall together: a count of -1 beside a good step of (0, -110) leaves both
    // counts 0 and the step (0, 0), which the scrolling code treats as a list that never moves.
    if (serializer->isReading() && !serializer->hasError() &&
        (m_itemVisiblesCount < 0 || m_editorItemsCount < 0 || !std::isfinite(m_itemOffset.m_x) ||
         !std::isfinite(m_itemOffset.m_y)))
    {
        serializer->rejectValue("menu data refused: a negative count or a step that is not a number");
        m_itemVisiblesCount = 0;
        m_editorItemsCount = 0;
        m_itemOffset = Vec2d(0.0f, 0.0f);
    }
}

// Looks the actor up anew on each call, so callers must expect null once the ref no longer leads
// to an actor with a UIItem.
UIItem* UIMenuScroll::itemOf(ObjectRef ref)
{
    const Actor* actor = ActorRef(ref).getActor();
    return actor ? actor->GetComponent<UIItem>() : nullptr;
}

UIItem* UIMenuScroll::getSelectedItem() const { return itemOf(m_selectedItem); }
UIItem* UIMenuScroll::getValidateItem() const { return itemOf(m_validateItem); }
UIItem* UIMenuScroll::getBackItem() const { return itemOf(m_backItem); }

// The flag depends on the back item's ID being set, not on such a child being found.
u32 UIMenuScroll::getMenuType() const
{
    u32 type = UIMenu::getMenuType();
    if (m_backItemFriendly.isValid())
        type |= MenuType_HideBack;
    return type;
}

void UIMenuScroll::onCanBack(int canBack)
{
    if (UIComponent* backItem = getChildComponent(m_backItemFriendly))
        backItem->setIsDisplay(canBack);
}

UIComponent* UIMenuScroll::getItemModel(int i) const
{
    // The sign is tested first, because a negative index cast to u32 would turn into a huge one.
    if (i < 0 || u32(i) >= m_itemModels.size())
        return nullptr;
    return getChildComponent(m_itemModels[u32(i)]);
}

int UIMenuScroll::getItemIndex(const UIComponent* item) const
{
    // The list can hold null entries for items that could not be cloned. Without this test a null
    // argument would match such a slot, and addItem, which passes null to append, would insert
    // there instead.
    if (!item)
        return -1;
    for (u32 i = 0; i < m_currentItems.size(); ++i)
        if (m_currentItems[i] == item)
            return int(i);
    return -1;
}

f32 UIMenuScroll::stepLength() const
{
    return std::sqrt(m_itemOffset.m_x * m_itemOffset.m_x + m_itemOffset.m_y * m_itemOffset.m_y);
}

Vec2d UIMenuScroll::scrollAxis() const
{
    const f32 step = stepLength();
    // The guard keeps a zero step from dividing by zero; callers then get a zero axis, and every
    // projection on it is 0.
    return step > 0.0f ? m_itemOffset * (1.0f / step) : Vec2d(0.0f, 0.0f);
}

// Scrolling forward makes this negative. With a step of (0, -110) the axis is (0, -1), so an
// offset of (0, 220) gives -220, two steps into the list.
f32 UIMenuScroll::scrollPosition() const
{
    const Vec2d axis = scrollAxis();
    return axis.m_x * m_currentOffset.m_x + axis.m_y * m_currentOffset.m_y;
}

Vec2d UIMenuScroll::actorScale() const
{
    return m_actor ? m_actor->getScale() : Vec2d(1.0f, 1.0f);
}

Vec2d UIMenuScroll::startOf(const UIComponent* model) const
{
    return model ? model->getAbsolutePosition() : getAbsolutePosition();
}

// Null components are stored too, which keeps items and separators at matching indices. Positions
// are absolute, so the step and offset are multiplied by the actor's scale before the start is
// added.
void UIMenuScroll::insertUiComponent(UIComponent* component, vector<UIComponent*>& list, int index,
                                     const Vec2d& start)
{
    // An index outside 0..size means append, such as the -1 that getItemIndex returns. It is then
    // replaced by the real slot, since the position and window tests below depend on it: -1 on a
    // list of three becomes 3.
    if (index < 0 || u32(index) > list.size())
    {
        list.push_back(component);
        index = int(list.size()) - 1;
    }
    else
    {
        list.insertAt(u32(index), component);
    }
    const Vec2d scale = actorScale();
    if (component)
    {
        component->addUIState(UI_STATE_ListElement);
        // For example, index 3 with a step of (0, -110), an offset of (0, 110) and a scale of 2
        // lands at start.y - 440: (-330 + 110) * 2.
        component->setAbsolutePosition(start + (m_itemOffset * f32(index) + m_currentOffset) * scale, 1);
        const bool inWindow = index >= m_firstItemIndex && index < m_firstItemIndex + m_itemVisiblesCount;
        component->setIsDisplay(inWindow ? m_areItemDisplayed : (m_displayOutItems && m_areItemDisplayed));
    }
    // Each later entry has gone up by one index, so one scaled step moves it to its new place
    // without laying out the whole list.
    for (u32 i = u32(index) + 1; i < list.size(); ++i)
        if (list[i])
            list[i]->setAbsolutePosition(list[i]->getAbsolutePosition() + m_itemOffset * scale, 1);
    // Inserting inside the window pushes its last entry just past the end. With first index 0 and
    // four visible, an insert at 1 moves the old entry 3 to slot 4, where it gets the display
    // state of an outside entry.
    const int pushedOut = m_firstItemIndex + m_itemVisiblesCount;
    if (pushedOut >= 0 && u32(pushedOut) < list.size() && list[u32(pushedOut)])
        list[u32(pushedOut)]->setIsDisplay(m_displayOutItems && m_areItemDisplayed);
}

// Each call adds one entry to both lists, null where there was nothing to clone, so that separator
// i stays paired with item i. A null or unknown `before` appends. The result is null when the item
// model is missing.
UIComponent* UIMenuScroll::addItemBefore(UIComponent* before, int model, int shift)
{
    UIComponent* itemModel = getItemModel(model);
    UIComponent* separatorModel = getSeparatorModel();
    UIComponent* item = itemModel ? cloneChild(itemModel) : nullptr;
    UIComponent* separator = itemModel && separatorModel ? cloneChild(separatorModel) : nullptr;
    // Clones are made from models that are themselves kept out of reach.
    for (UIComponent* clone : {item, separator})
        if (clone)
            clone->removeUIState(UI_State_ModelItem);
    // Looked up once, before either insert: afterwards `before` sits one slot higher, and the
    // separator would land in the wrong place.
    const int index = getItemIndex(before);
    insertUiComponent(item, m_currentItems, index, startOf(itemModel));
    insertUiComponent(separator, m_currentSeparators, index, startOf(separatorModel));
    // Done after both inserts, so the new entries are still placed with the old offset.
    if (shift)
        m_currentOffset = m_currentOffset - m_itemOffset;
    const u32 count = m_currentSeparators.size();
    if (count >= 2)
    {
        // After an append the former last separator has an item behind it and may show; the new
        // last one has none and is hidden below. With three separators, index 1 is looked at again
        // and index 2 is hidden.
        const int secondLast = int(count) - 2;
        // Shown when it lies inside the window (the window moves with the
        // first index, not from 0).
        if (UIComponent* s = m_currentSeparators[u32(secondLast)])
            if (secondLast >= m_firstItemIndex && secondLast < m_firstItemIndex + m_itemVisiblesCount)
                s->setIsDisplay(m_areItemDisplayed);
    }
    if (count >= 1)
        if (UIComponent* last = m_currentSeparators[count - 1])
            last->setIsDisplay(0);
    return item;
}

void UIMenuScroll::clearItems()
{
    for (vector<UIComponent*>* list : {&m_currentItems, &m_currentSeparators})
    {
        for (u32 i = list->size(); i > 0; --i)
            if (UIComponent* c = (*list)[i - 1])
                if (c->GetActor())
                    c->GetActor()->requestDestruction();
        // The lists hold plain pointers, so they are emptied as soon as destruction has been
        // requested and nothing later walks over dying components.
        list->clear();
    }
    m_firstItemIndex = 0;
    // Written directly: with both lists empty, setCurrentOffset would have nothing to lay out.
    m_currentOffset = Vec2d(0.0f, 0.0f);
    select(nullptr);
    m_validateItem = ObjectRef::InvalidRef;
    m_dragScrolling.dragReset(0.0f);
}

// Takes the first index as an argument because setFirstItemIndex calls it before storing the new
// one. The range is half open: first 2 and count 4 show entries 2 to 5. With m_areItemDisplayed
// off, nothing shows, inside or outside the window.
void UIMenuScroll::displayUiComponent(int first, int count, vector<UIComponent*>& list)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (UIComponent* c = list[i])
        {
            const bool inWindow = int(i) >= first && int(i) < first + count;
            c->setIsDisplay(inWindow ? m_areItemDisplayed : (m_displayOutItems && m_areItemDisplayed));
        }
}

void UIMenuScroll::setFirstItemIndex(int index)
{
    if (index == m_firstItemIndex)
        return;
    displayUiComponent(index, m_itemVisiblesCount, m_currentItems);
    displayUiComponent(index, m_itemVisiblesCount, m_currentSeparators);
    // displayUiComponent treats the last separator like the others, so it has to be hidden again
    // after each call.
    if (!m_currentSeparators.empty() && m_currentSeparators.back())
        m_currentSeparators.back()->setIsDisplay(0);
    m_firstItemIndex = index;
}

// Computes each position from the start and not from the previous position, so rounding does not
// build up over many scroll frames. A null entry still uses up its index and leaves a gap. The
// offset is passed in because m_currentOffset is not updated yet.
void UIMenuScroll::layOut(vector<UIComponent*>& list, const Vec2d& start, const Vec2d& offset)
{
    const Vec2d scale = actorScale();
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i])
            list[i]->setAbsolutePosition(start + (offset + m_itemOffset * f32(i)) * scale, 1);
}

void UIMenuScroll::setCurrentOffset(const Vec2d& offset)
{
    // Update calls this every frame, so a list at rest leaves here without touching its clones.
    if (offset == m_currentOffset)
        return;
    layOut(m_currentItems, startOf(getItemModel(0)), offset);
    layOut(m_currentSeparators, startOf(getSeparatorModel()), offset);
    const f32 step = stepLength();
    // A zero step lays everything at one place and never scrolls.
    int first = 0;
    if (step > 0.0f)
    {
        const Vec2d axis = m_itemOffset * (1.0f / step);
        // The sign turns a forward scroll into a positive count: step (0, -110) and offset (0,
        // 220) give 2. The cast cuts toward zero, so a list pulled half a step before its start
        // still has first index 0, while one and a half steps give -1. The index can therefore be
        // negative, and the code that uses it allows for that.
        const f32 steps = -(axis.m_x * offset.m_x + axis.m_y * offset.m_y) / step;
        // An offset of whole steps must count whole even when rounding left
        // it a hair short (one step of 110 came back as 0.9999999).
        first = int(steps + (steps >= 0.0f ? 1e-3f : -1e-3f));
    }
    setFirstItemIndex(first);
    m_currentOffset = offset;
}

void UIMenuScroll::gotoFirstItemIndex(int index, int immediate)
{
    // The content moves against the step: with (0, -110), index 3 needs the offset (0, 330), which
    // is -330 along the axis. The index is not clamped here.
    const Vec2d target = m_itemOffset * -f32(index);
    if (immediate)
        setCurrentOffset(target);
    else
    {
        const Vec2d axis = scrollAxis();
        // Only hands the glide to the helper; the offset itself changes in later Update calls.
        m_dragScrolling.dragTo(scrollPosition(), axis.m_x * target.m_x + axis.m_y * target.m_y);
    }
    // The window is shown again now: its size may have changed since the
    // last scroll (a dropdown opening) even when its place has not.
    displayUiComponent(m_firstItemIndex, m_itemVisiblesCount, m_currentItems);
    displayUiComponent(m_firstItemIndex, m_itemVisiblesCount, m_currentSeparators);
    if (!m_currentSeparators.empty() && m_currentSeparators.back())
        m_currentSeparators.back()->setIsDisplay(0);
}

void UIMenuScroll::followSelection()
{
    // A pad moving the selection past the window's edge glides the window
    // along by as much, so that the selection stays in sight.
    const int index = getItemIndex(getSelectedItem());
    if (index < 0 || m_itemVisiblesCount <= 0 || stepLength() <= 0.0f)
        return;
    // With four visible from index 0, selecting item 4 gives 4 - 4 + 1 = 1, so the window becomes
    // 1 to 4 and the selection is its last entry. Going up, the selection becomes the first entry
    // instead.
    if (index >= m_firstItemIndex + m_itemVisiblesCount)
        gotoFirstItemIndex(index - m_itemVisiblesCount + 1, 0);
    else if (index < m_firstItemIndex)
        gotoFirstItemIndex(index, 0);
}

// Searches the group the selection belongs to first, list elements or the other items, and tries
// the other group only when the first search returns the starting item itself, or null when there
// was no selection. Any other result, null included, is final.
UIItem* UIMenuScroll::computeNextItem(const Vec2d& direction) const
{
    UIItem* from = getSelectedItem();
    const bool inList = from && from->hasUIState(UI_STATE_ListElement);
    const u32 listRequired = UI_STATE_Item | UI_STATE_ListElement;
    // Hidden is not excluded for list elements: items outside the window may be hidden, and the
    // selection must be able to reach them so that followSelection can scroll them in.
    const u32 listExcluded = UI_STATE_CanNotBeSelected;
    const u32 otherExcluded = UI_STATE_CanNotBeSelected | UI_STATE_Hidden | UI_STATE_ListElement;
    UIComponent* next = inList ? getChildComponentToDirection(from, direction, listRequired, listExcluded)
                               : getChildComponentToDirection(from, direction, UI_STATE_Item, otherExcluded);
    if (next == from)
        next = inList ? getChildComponentToDirection(from, direction, UI_STATE_Item, otherExcluded)
                      : getChildComponentToDirection(from, direction, listRequired, listExcluded);
    return DynamicCast<UIItem>(next);
}

void UIMenuScroll::select(UIItem* item)
{
    UIItem* current = getSelectedItem();
    if (item && item == current)
        return;
    if (current)
        current->onSelected(0);
    // Cleared before the new item is told, so during onSelected(1) the menu reports no selection.
    // An item without an actor leaves it that way, because there is no ref to store.
    m_selectedItem = ObjectRef::InvalidRef;
    if (item && item->GetActor())
    {
        item->onSelected(1);
        m_selectedItem = item->GetActor()->getRef();
    }
}

void UIMenuScroll::onInput(int controllerId, f32, StringID action)
{
    const Vec2d dir = getInputDirection(action);
    if (dir.m_x != 0.0f || dir.m_y != 0.0f)
    {
        UIItem* next = computeNextItem(dir);
        // Sound and scrolling happen only when the selection really changes, so pushing against
        // the end of the menu is silent.
        if (next && next != getSelectedItem())
        {
            select(next);
            playSound(MenuSound::Move);
            followSelection();
        }
    }
    else if (action.getId() == MenuAction::Confirm)
        valide(controllerId);
    else if (action.getId() == MenuAction::Back)
        back(controllerId);
}

int UIMenuScroll::valide(int controllerId)
{
    UIItem* selected = getSelectedItem();
    // Confirming on the back item is a back, not a validation, so this returns 0 even when back()
    // succeeds. The lock needs no test first, as back() makes its own.
    if (m_backItemFriendly.isValid() && selected && selected->getFriendlyID() == m_backItemFriendly)
    {
        back(controllerId);
        return 0;
    }
    if (getIsLocked())
        return 0;
    if (UIItem* previous = getValidateItem())
        previous->onValidate(0, controllerId);
    // With nothing selected, the menu itself receives the validation; back() falls back in the
    // same way.
    UIItem* target = selected ? selected : this;
    target->onValidate(1, controllerId);
    // A target with the CanNotBeValidate state still gets onValidate and the call still returns 1,
    // but no sound is played and it is not recorded as the validated item.
    if (target->matchUIState(0, UI_STATE_CanNotBeValidate) && target->GetActor())
    {
        playSound(MenuSound::Confirm);
        m_validateItem = target->GetActor()->getRef();
        m_validateItemControllerID = controllerId;
    }
    return 1;
}

int UIMenuScroll::back(int controllerId)
{
    // Refused before anything changes: no callback, no sound, and the recorded back item stays.
    if (getIsLocked() || !getCanBack())
        return 0;
    if (UIItem* previous = getBackItem())
        previous->onBack(0, controllerId);
    playSound(MenuSound::Back);
    UIItem* selected = getSelectedItem();
    UIItem* target = selected ? selected : this;
    target->onBack(1, controllerId);
    m_backItem = target->GetActor() ? target->GetActor()->getRef() : ObjectRef::InvalidRef;
    m_backItemControllerID = controllerId;
    return 1;
}

void UIMenuScroll::resetValidateState()
{
    // The items are told before their refs are cleared, since the refs are the only way to find
    // them. A controller of -1 stands for none.
    if (UIItem* validated = getValidateItem())
        validated->onValidate(0, -1);
    if (UIItem* backed = getBackItem())
        backed->onBack(0, -1);
    m_validateItem = ObjectRef::InvalidRef;
    m_backItem = ObjectRef::InvalidRef;
    m_validateItemControllerID = -1;
    m_backItemControllerID = -1;
}

void UIMenuScroll::onTouchInput(vector<TouchData>& touches)
{
    if (touches.empty())
        return;
    // Only the first touch is followed; further fingers are ignored.
    const TouchData& touch = touches[0];
    UIItem* hit = DynamicCast<UIItem>(getChildComponentFromPosition(touch.coordinates, UI_STATE_Item, 0x2A1));
    const bool noPad = isMenuType(MenuType_DoNotListenPad);
    // The finger's coordinate along the list, in the list's own unit.
    const Vec2d scale = actorScale();
    const Vec2d local = touch.coordinates - startOf(getItemModel(0));
    const Vec2d axis = scrollAxis();
    // Dividing by the actor's scale undoes what the layout multiplied in. With a scale of 2 and an
    // axis of (0, -1), a finger 220 below the start is at 110, one step of 110 along the list. A
    // zero scale component adds 0 in place of a division by zero.
    const f32 c = (scale.m_x != 0.0f ? axis.m_x * local.m_x / scale.m_x : 0.0f) +
                  (scale.m_y != 0.0f ? axis.m_y * local.m_y / scale.m_y : 0.0f);
    const bool onItem = hit && getItemIndex(hit) >= 0;
    switch (touch.state)
    {
    case TouchData::Begin:
        // A second Begin before the End is ignored, so it cannot restart the drag or the hold
        // timer.
        if (m_hasTouchBegin)
            break;
        m_dragScrolling.dragReset(c);
        m_movingDuration = 0.0f;
        m_hasTouchBegin = true;
        // A touch that starts off the list does not drag at first, but becomes a drag once it
        // slides onto an item.
        m_isDragScrolling = onItem;
        break;
    case TouchData::Moving:
        if (!m_hasTouchBegin)
            break;
        if (!m_isDragScrolling && onItem)
        {
            m_isDragScrolling = true;
            // Resets the helper at the point where the finger came onto the list, as Begin did
            // somewhere else.
            m_dragScrolling.dragReset(c);
        }
        if (m_isDragScrolling)
        {
            // Once the helper reports a drag, the selection is dropped. Until then a finger held
            // longer than the delay selects what is under it; with a delay of 0.2, that holds at
            // 0.25 seconds.
            if (m_dragScrolling.dragMove(c))
                select(nullptr);
            else if (m_movingDuration > selectionDelay())
                select(hit);
        }
        else if (hit || noPad)
            select(hit);
        break;
    case TouchData::End:
        if (!m_hasTouchBegin)
            break;
        // When the helper does not take the release as a drag, it is a tap. select() has to come
        // before valide(), which acts on the current selection and knows nothing of the hit. A pad
        // menu keeps its selection when the tap misses.
        if (!m_dragScrolling.dragEnd(c))
        {
            if (hit || noPad)
                select(hit);
            if (hit)
                valide(int(touch.controllerId));
        }
        // Comes after valide(), which still needed the selection.
        if (noPad)
            select(nullptr);
        m_hasTouchBegin = false;
        m_isDragScrolling = false;
        break;
    default:
        break;
    }
}

f32 UIMenuScroll::selectionDelay() const
{
    const auto* t = DynamicCast<UIMenuScroll_Template>(m_template);
    // Without a template of this class the delay equals the template's own default.
    return t ? t->m_movingSelectionDelay : 0.2f;
}

void UIMenuScroll::onFinalizeLoad()
{
    UIMenu::onFinalizeLoad();
    // Runs one turn past the models, and that last turn handles the separator: with two models, i
    // = 2 is the separator.
    for (u32 i = 0; i <= m_itemModels.size(); ++i)
    {
        UIComponent* model = i < m_itemModels.size() ? getItemModel(int(i)) : getSeparatorModel();
        if (!model)
            continue;
        // Models remain children of the menu, so they are marked and hidden here; addItemBefore
        // takes the mark off each clone.
        model->addUIState(UI_State_ModelItem);
        model->setIsDisplay(0);
    }
    if (const auto* t = DynamicCast<UIMenuScroll_Template>(m_template))
    {
        m_dragScrolling.m_dragBounceTime = t->m_movingBounceTime;
        m_dragScrolling.m_dragBounceNorm = t->m_movingBounceNorm;
        m_dragScrolling.m_dragStartNorm = t->m_movingSelectionNormMax;
        m_dragScrolling.m_dragToTime = t->m_movingDragToTime;
    }
    onCanBack(getCanBack());
}

void UIMenuScroll::onBecomeActive()
{
    m_hasTouchBegin = false;
    m_isDragScrolling = false;
    m_dragScrolling.dragReset(0.0f);
    resetValidateState();
    m_firstItemIndex = 0;
    m_currentOffset = Vec2d(0.0f, 0.0f);
    // If the default item is not found, the selection is left as it was.
    if (UIItem* item = DynamicCast<UIItem>(getChildComponent(m_defaultItem)))
        select(item);
    UIMenu::onBecomeActive();
}

void UIMenuScroll::Update(f32 dt)
{
    UIMenu::Update(dt);
    // The held direction of the last frame, for a scrollbar under the list.
    m_lastAnalogDir = m_analogDir;
    m_analogDir = Vec2d(0.0f, 0.0f);
    const f32 step = stepLength();
    // A list with a zero step lays everything at one place and never moves.
    if (step > 0.0f)
    {
        const auto* t = DynamicCast<UIMenuScroll_Template>(m_template);
        const f32 snap = t && t->m_movingSnapOnItem ? step : 0.0f;
        const int count = int(m_currentItems.size());
        // The lowest position puts the last item at the end of the window: ten items, four visible
        // and a step of 110 give -660. A list that fits in its window gets 0, so both limits meet.
        // The snap distance is one step, or 0 when snapping is off.
        const f32 min = -f32(count > m_itemVisiblesCount ? count - m_itemVisiblesCount : 0) * step;
        const f32 pos = m_dragScrolling.dragUpdate(scrollPosition(), min, 0.0f, snap, dt);
        setCurrentOffset(scrollAxis() * pos);
    }
    // Runs on with or without a finger down; a touch's Begin sets it back to 0, which makes it the
    // hold time.
    m_movingDuration += dt;
}

} // namespace QAN
