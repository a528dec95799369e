#pragma once

#include "gameplay/Components/UI/UIMenu.h"

namespace QAN
{

// The ordinary menu: its items are the UI items bound to its actor. A held
// direction moves the selection to the nearest item that way, confirm
// validates the selected item (or the menu), back backs out, and a touch
// selects and validates the item under the finger. The answer (validated or
// back item and its controller) stays until it is reset.
class UIMenuBasic : public UIMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenuBasic, UIMenu)
    QAN_DECLARE_CREATION()

public:
    UIMenuBasic();
    ~UIMenuBasic() override;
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
    void onCanBack(int canBack) override;

    virtual void valide(int controllerId);
    virtual void back(int controllerId);
    virtual void select(UIItem* item);
    virtual UIItem* getSelectedItem() const;

    UIItem* computeNextItem(const Vec2d& dir) const;

    StringID m_defaultItemFriendly;
    StringID m_backItemFriendly;
    ObjectRef m_selectedItem;
    ObjectRef m_validateItem;
    ObjectRef m_backItem;
    int m_validateItemControllerID = -1;
    int m_backItemControllerID = -1;
    UIItem* m_lastSelectedItem = nullptr;
    UIItem* m_beginSelectedItem = nullptr;

protected:
    static UIItem* itemOf(ObjectRef ref);
};

class UIMenuBasic_Template : public UIMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenuBasic_Template, UIMenu_Template)
    QAN_DECLARE_CREATION()

public:
    UIMenuBasic_Template() = default;
    ~UIMenuBasic_Template() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIMenuBasic::GetClassCRCStatic(); }
};

} // namespace QAN
