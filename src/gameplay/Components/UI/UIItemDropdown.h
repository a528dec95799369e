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

} // namespace QAN
