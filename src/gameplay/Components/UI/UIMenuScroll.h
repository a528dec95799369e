#pragma once

#include "gameplay/Components/UI/DragScrolling.h"
#include "gameplay/Components/UI/UIMenu.h"

namespace QAN
{

// A menu whose items are clones of model items, laid out along the step
// `m_itemOffset`, of which a window of `m_itemVisiblesCount` is shown. Pad
// directions move the selection (list elements first), confirm validates,
// back backs. A finger drags the list, a flick throws it, a list pulled past
// its ends springs back, and the rest may snap onto whole items; a tap
// selects and validates, a hold selects.
class UIMenuScroll : public UIMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenuScroll, UIMenu)
    QAN_DECLARE_CREATION()

public:
    UIMenuScroll();
    ~UIMenuScroll() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override;
    void onFinalizeLoad() override;
    void onBecomeActive() override;
    void onInput(int controllerId, f32 value, StringID action) override;
    void onTouchInput(vector<TouchData>& touches) override;
    UIItem* getValidateItem() const override;
    UIItem* getBackItem() const override;
    void resetValidateState() override;
    int getValidateItemControllerID() const override { return m_validateItemControllerID; }
    int getBackItemControllerID() const override { return m_backItemControllerID; }
    u32 getMenuType() const override;
    void getScrollState(s32& firstIndex, f32& position) const override
    {
        firstIndex = m_firstItemIndex;
        position = scrollPosition();
    }
    void onCanBack(int canBack) override;

    // Whether the menu took the validation (or the back).
    virtual int valide(int controllerId);
    virtual int back(int controllerId);
    virtual void select(UIItem* item);
    virtual UIItem* getSelectedItem() const;

    UIComponent* getItemModel(int i) const;
    UIComponent* getSeparatorModel() const { return getChildComponent(m_separatorModel); }
    int getItemIndex(const UIComponent* item) const;
    UIComponent* addItem(int model, int shift) { return addItemBefore(nullptr, model, shift); }
    UIComponent* addItemBefore(UIComponent* before, int model, int shift);
    void clearItems();
    void setFirstItemIndex(int index);
    void setCurrentOffset(const Vec2d& offset);
    void gotoFirstItemIndex(int index, int immediate);
    UIItem* computeNextItem(const Vec2d& direction) const;

    ObjectRef m_selectedItem;
    ObjectRef m_validateItem;
    ObjectRef m_backItem;
    int m_validateItemControllerID = -1;
    int m_backItemControllerID = -1;
    vector<UIComponent*> m_currentItems;
    vector<UIComponent*> m_currentSeparators;
    int m_firstItemIndex = 0;
    bool m_areItemDisplayed = true;
    Vec2d m_currentOffset = Vec2d(0.0f, 0.0f);
    vector<StringID> m_itemModels;
    StringID m_separatorModel;
    Vec2d m_itemOffset = Vec2d(0.0f, 0.0f);
    int m_itemVisiblesCount = 4;
    StringID m_defaultItem;
    StringID m_backItemFriendly;
    int m_editorItemsCount = 0;
    bbool m_displayOutItems = 0;
    DragScrolling m_dragScrolling;
    f32 m_movingDuration = 0.0f;
    bool m_isDragScrolling = false;
    bool m_hasTouchBegin = false;

    // The scalar scroll position along the list's axis (0 for a list that
    // does not scroll).
    f32 scrollPosition() const;

protected:
    static UIItem* itemOf(ObjectRef ref);
    // Unit axis and length of the step; a zero step does not scroll.
    f32 stepLength() const;
    // The list's unit axis; (0, 0) for a zero step.
    Vec2d scrollAxis() const;
    f32 selectionDelay() const;
    void followSelection();
    Vec2d startOf(const UIComponent* model) const;
    void insertUiComponent(UIComponent* component, vector<UIComponent*>& list, int index, const Vec2d& start);
    void displayUiComponent(int first, int count, vector<UIComponent*>& list);
    void layOut(vector<UIComponent*>& list, const Vec2d& start, const Vec2d& offset);
    Vec2d actorScale() const;
};

class UIMenuScroll_Template : public UIMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenuScroll_Template, UIMenu_Template)
    QAN_DECLARE_CREATION()

public:
    UIMenuScroll_Template() = default;
    ~UIMenuScroll_Template() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIMenuScroll::GetClassCRCStatic(); }

    f32 m_movingSelectionDelay = 0.2f;
    f32 m_movingSelectionNormMax = 10.0f;
    f32 m_movingBounceTime = 0.5f;
    f32 m_movingBounceNorm = 80.0f;
    f32 m_movingDragToTime = 1.0f;
    bbool m_movingSnapOnItem = 0;
};

} // namespace QAN
