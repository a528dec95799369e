#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_FlagClient.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

class QK_MenuAsset;

// The in-song notification banner of the dance floor. Beyond the menu
// widget it only shows a country's flag on its "Flag" element: it asks for
// the picture and reveals it ("FlagCountry") on the first update after the
// picture is on the element, once.
class QK_UIWidgetGroupMenu_GVX_Notification : public QK_UIWidgetGroupMenu, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_GVX_Notification, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    QK_UIWidgetGroupMenu_GVX_Notification() = default;
    void Update(f32 dt) override;
    void onBecomeInactive() override;
    void onStartDestroy() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    void loadFlagAsset(int countryIndex);
    // Releases only a flag that has arrived.
    void unloadFlagAsset();
    // A flag that arrives later is put on the banner but not revealed.
    void cancelLoadingFlagAsset() { m_tryToLoadAsset = 0; }

    // The flag asked for and whether its picture is on the "Flag" element.
    QK_GVX_FlagClient m_flag{this, this, "Flag"};
    // A flag was asked for and is still to be revealed.
    s32 m_tryToLoadAsset = 0;

private:
    // Whatever was asked for, arrived or not.
    void releaseFlagAsset();
};

class QK_UIWidgetGroupMenu_GVX_Notification_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_GVX_Notification_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_GVX_Notification::GetClassCRCStatic(); }
};

} // namespace QAN
