/*
 * Defines the four block and sequence marks through one macro line per class, so another mark of
 * this kind needs its own line below.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(QK_GameModuleEvent_PartyMaster_BeginBlock)
QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(QK_GameModuleEvent_PartyMaster_EndBlock)
QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(QK_GameModuleEvent_PartyMaster_BeginSequence)
QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(QK_GameModuleEvent_PartyMaster_EndSequence)

} // namespace QAN
