/*
 * Implements the two workout events, which serialise nothing beyond their base part, and adds both
 * to the object factory passed in.
 */
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_GameModuleEvent_Sweat_NextIsReady)
QAN_IMPLEMENT_EVENT(QK_GameModuleEvent_Sweat_RefreshPlaylist)

void QK_GameModuleEvent_Sweat_NextIsReady::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_GameModuleEvent);
}

void QK_GameModuleEvent_Sweat_RefreshPlaylist::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The event has no fields of its own, so the parent's part is all there is to serialise.
    QAN_SERIALIZE_PARENT(QK_GameModuleEvent);
}

void registerSweatEvents(ObjectFactory& factory)
{
    factory.RegisterObject<QK_GameModuleEvent_Sweat_NextIsReady>();
    factory.RegisterObject<QK_GameModuleEvent_Sweat_RefreshPlaylist>();
}

} // namespace QAN
