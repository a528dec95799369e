/*
 * Adds shop music and tracking to a home button. Both overrides hand the call on to Button_Home;
 * the music follows the transition hook and the tracking call follows validation.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Button_Shop.h"

#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Button_Shop)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Button_Shop_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_Shop, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_Shop_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_Button_Shop_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Button_Shop();
}

QK_UIWidgetGroupMenu_Button_Shop::~QK_UIWidgetGroupMenu_Button_Shop() = default;

void QK_UIWidgetGroupMenu_Button_Shop::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // Adds no members of its own, so the data is the parent's alone.
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Button_Home);
}

void QK_UIWidgetGroupMenu_Button_Shop::triggerTransition(EWidgetStateID source, EWidgetStateID target)
{
    QK_UIWidgetGroupMenu_Button_Home::triggerTransition(source, target);
    // Arrivals from ST_Enabled or ST_Focused start the music. The return from ST_Selected on
    // MOUSE_UP is left out, so a press and release does not call enterShop again.
    if ((source == ST_Enabled || source == ST_Focused) && target == ST_Highlighted)
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->enterShop();
}

void QK_UIWidgetGroupMenu_Button_Shop::triggerValidate(unsigned int player)
{
    // Tracking is told before the parent acts on the choice, and a missing tracking manager does
    // not stop the validation.
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processCoverFlowShopActivation();
    QK_UIWidgetGroupMenu_Button_Home::triggerValidate(player);
}

} // namespace QAN
