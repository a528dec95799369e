#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"

namespace QAN
{

// A widget group of the song HUD: the HUD manager knows it from the end of
// its load until it starts to go, to show or hide it by game-mode context.
class QK_UIWidgetGroupHUD : public QK_UIWidgetGroup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD, QK_UIWidgetGroup)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // Elements spawned, then registered.
    void onFinalizeLoad() override;
    // Unregistered before the elements go.
    void onStartDestroy() override;
    void onBecomeInactive() override {}
};

class QK_UIWidgetGroupHUD_Template : public QK_UIWidgetGroup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Template, QK_UIWidgetGroup_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD::GetClassCRCStatic(); }
};

} // namespace QAN
