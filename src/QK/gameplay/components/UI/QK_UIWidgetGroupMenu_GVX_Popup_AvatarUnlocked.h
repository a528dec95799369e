#pragma once

#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup.h"

namespace QAN
{

// The popup that shows an avatar a player has just unlocked, standing on
// its "Avatar_anchor" element. It neither counts down nor takes a skip: the
// screen that shows it reads its timer and hides it.
class QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked : public QK_UIWidgetGroupMenu_GVX_Popup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked, QK_UIWidgetGroupMenu_GVX_Popup)
    QAN_DECLARE_CREATION()

public:
    void Update(f32 dt) override;
    void HidePopup() override;
    // The duration is not used: the popup shows for its default duration.
    void DisplayPopup(u64 avatarId, f32 duration);
    using QK_UIWidgetGroupMenu_GVX_Popup::DisplayPopup;

    QK_AvatarContainer m_avatarContainer;
};

class QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked_Template : public QK_UIWidgetGroupMenu_GVX_Popup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked_Template,
                                  QK_UIWidgetGroupMenu_GVX_Popup_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override
    {
        return QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked::GetClassCRCStatic();
    }
};

} // namespace QAN
