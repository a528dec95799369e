/*
 * Requests a country's flag for the banner and plays its reveal once the picture has arrived.
 * m_flag handles the request and the notifications, while m_tryToLoadAsset marks a reveal still
 * owed; Update() waits for both. Becoming inactive or being destroyed drops the flag and the
 * pending reveal.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Notification.h"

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
    m_flag.load(countryIndex);
    // Set on every request, so a second country gets a reveal of its own.
    m_tryToLoadAsset = 1;
}

void QK_UIWidgetGroupMenu_GVX_Notification::unloadFlagAsset()
{
    if (m_flag.m_loaded)
        releaseFlagAsset();
}

void QK_UIWidgetGroupMenu_GVX_Notification::assetNotify(const QK_MenuAsset* asset) { m_flag.notify(asset); }

void QK_UIWidgetGroupMenu_GVX_Notification::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    if (m_tryToLoadAsset && m_flag.m_loaded)
    {
        playUITapeLabel(String8("FlagCountry"), false);
        // Without this the tape would restart on every update while the flag stays loaded.
        m_tryToLoadAsset = 0;
    }
}

void QK_UIWidgetGroupMenu_GVX_Notification::releaseFlagAsset()
{
    // A request still on its way is released too: the menu-asset manager
    // must never call back a banner that is gone.
    m_flag.unload();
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

} // namespace QAN
