#pragma once

#include "gameplay/Components/UI/UIMenuScroll.h"

namespace QAN
{

// A drop-down list: closed it shows one entry (the current choice); a
// validation opens it to the authored number of entries, puts it on the
// menu stack right above the menu that holds it and raises its entries in
// depth; validating a choice or backing closes it again.
class UIItemDropdown : public UIMenuScroll
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItemDropdown, UIMenuScroll)
    QAN_DECLARE_CREATION()

public:
    UIItemDropdown();
    ~UIItemDropdown() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    bool onValidate(int validate, int controllerId) override;
    bool onSelected(int selected) override;
    int valide(int controllerId) override;
    int back(int controllerId) override;

    ObjectRef m_selectedItem;
    int m_isExpanded = 0;
    int m_lastExpanded = 0;
    int m_defaultItemVisiblesCount = 1;

private:
    void close();
};

// The scrolling menu's cooked data for a dropdown: an actor keeps only the
// components of the classes its template lists, so the dropdown needs an
// entry of its own class; it adds no field.
class UIItemDropdown_Template : public UIMenuScroll_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItemDropdown_Template, UIMenuScroll_Template)
    QAN_DECLARE_CREATION()

public:
    UIItemDropdown_Template() = default;
    ~UIItemDropdown_Template() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIItemDropdown::GetClassCRCStatic(); }
};

} // namespace QAN
