/*
 * Supplies the definitions behind the four harlequin brick announcements; an event newly declared
 * in the header needs its own line here as well.
 */
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(QK_GameModuleEvent_Harlequin_SceneBatchRequest)
QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(QK_GameModuleEvent_Harlequin_BrickReady)
QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(QK_GameModuleEvent_Harlequin_AddVideoBrick)
QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(QK_GameModuleEvent_Harlequin_BrickEnd)

} // namespace QAN
