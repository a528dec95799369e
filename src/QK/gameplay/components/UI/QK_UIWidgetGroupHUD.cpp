/*
 * Adds the group's actor to the HUD manager once the base class has finished its load step, and
 * takes it off again before the base class begins its destroy step. Both calls are skipped when no
 * manager exists, so the group also loads and goes without one.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"

#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupHUD_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD();
}

void QK_UIWidgetGroupHUD::onFinalizeLoad()
{
    QK_UIWidgetGroup::onFinalizeLoad();
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->registerUIWidgetGroup(GetActor());
}

void QK_UIWidgetGroupHUD::onStartDestroy()
{
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->unregisterUIWidgetGroup(GetActor());
    QK_UIWidgetGroup::onStartDestroy();
}

} // namespace QAN
