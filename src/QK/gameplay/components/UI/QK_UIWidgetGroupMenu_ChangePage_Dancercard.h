#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"

namespace QAN
{

class QK_Dancercard;

// The song selection's dancer-card button: the first player's card (name,
// dance style, avatar) or an invitation to make one; it opens the card list,
// or the avatar page straight away while there is no card to list.
class QK_UIWidgetGroupMenu_ChangePage_Dancercard : public QK_UIWidgetGroupMenu_ChangePage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ChangePage_Dancercard, QK_UIWidgetGroupMenu_ChangePage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_CREATE = 8594;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void triggerValidate(unsigned int player) override;

    void setAsCreateButton();
    void setAsDancercardButton(const QK_Dancercard* card);
    void showAvatar(int show);
};

class QK_UIWidgetGroupMenu_ChangePage_Dancercard_Template : public QK_UIWidgetGroupMenu_ChangePage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ChangePage_Dancercard_Template, QK_UIWidgetGroupMenu_ChangePage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_ChangePage_Dancercard::GetClassCRCStatic(); }
};

} // namespace QAN
