#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Notification.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_GVX_Notification, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_GVX_Notification_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_GVX_Notification_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_GVX_Notification();
}

void QK_UIWidgetGroupMenu_GVX_Notification::loadFlagAsset(int countryIndex)
{
    m_flagAsset = QK_GameModule_Gameplay_GVX::loadFlagAsset(u32(countryIndex), m_flagAsset, this);
    m_assetLoaded = 0;
    m_tryToLoadAsset = 1;
}

void QK_UIWidgetGroupMenu_GVX_Notification::unloadFlagAsset()
{
    if (m_assetLoaded)
        releaseFlagAsset();
}

void QK_UIWidgetGroupMenu_GVX_Notification::assetNotify(const QK_MenuAsset* asset)
{
    m_assetLoaded = QK_GameModule_Gameplay_GVX::notifyFlagAssetLoaded(asset, this, String8("Flag")) ? 1 : 0;
}

void QK_UIWidgetGroupMenu_GVX_Notification::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    if (m_tryToLoadAsset && m_assetLoaded)
    {
        playUITapeLabel(String8("FlagCountry"), false);
        m_tryToLoadAsset = 0;
    }
}

void QK_UIWidgetGroupMenu_GVX_Notification::releaseFlagAsset()
{
    // A request still on its way is released too: the menu-asset manager
    // must never call back a banner that is gone.
    if (m_flagAsset)
        QK_GameModule_Gameplay_GVX::unloadFlagAsset(m_flagAsset, this);
    m_flagAsset = nullptr;
    m_assetLoaded = 0;
    m_tryToLoadAsset = 0;
}

void QK_UIWidgetGroupMenu_GVX_Notification::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    releaseFlagAsset();
}

void QK_UIWidgetGroupMenu_GVX_Notification::onStartDestroy()
{
    QK_UIWidgetGroupMenu::onStartDestroy();
    releaseFlagAsset();
}

QK_UIWidgetGroupMenu_GVX_Notification::~QK_UIWidgetGroupMenu_GVX_Notification()
{
    releaseFlagAsset();
}

} // namespace QAN
