/*
 * Opens the base popup for its default duration and stands one avatar on the "Avatar_anchor"
 * element; hiding removes the avatar, then closes the popup. Update drives the avatar container
 * alone, so the base countdown does not run from here and HidePopup has to be called from outside.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked.h"

#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked();
}

void QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked::DisplayPopup(u64 avatarId, f32 /*duration*/)
{
    QK_UIWidgetGroupMenu_GVX_Popup::DisplayPopup(DEFAULT_DURATION);
    Actor* element = getElementByFlag(String8("Avatar_anchor"));
    const QK_AvatarAnchor* anchor = element ? element->GetComponent<QK_AvatarAnchor>() : nullptr;
    // The base popup is already open by now, so a widget without the element or its anchor
    // component shows the popup with no avatar.
    if (!anchor)
        return;
    Actor* actor = GetActor();
    const ObjectRef scene = actor && actor->getScene() ? actor->getScene()->getRef() : ObjectRef();
    // Spawned at the hiding place, then stood on the anchor.
    m_avatarContainer.init(avatarId, scene, PLAYER_NONE);
    m_avatarContainer.registerAnchor(anchor);
}

void QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked::Update(f32 dt)
{
    // Shown until its owner hides it.
    m_avatarContainer.Update(dt);
}

void QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked::HidePopup()
{
    // The avatar goes first, while the popup it stands on is still displayed.
    m_avatarContainer.unspawnAvatar();
    QK_UIWidgetGroupMenu_GVX_Popup::HidePopup();
}

} // namespace QAN
