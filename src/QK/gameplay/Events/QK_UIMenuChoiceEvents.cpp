/*
 * Registers the nine menu choice events and gives each a serializer that covers only the Event
 * base. What was chosen, such as a song name, a player or a coach, stays in the event object,
 * where the listeners read it. A field added to one of these classes is likewise not serialized
 * unless its SerializeImpl is extended.
 */
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_UIEventCoverSelected)
QAN_IMPLEMENT_EVENT(QK_UIArrowSelected)
QAN_IMPLEMENT_EVENT(QK_UICoachSelected)
QAN_IMPLEMENT_EVENT(QK_UIEventThumbnailSelected)
QAN_IMPLEMENT_EVENT(QK_UIEventAlbumSelected)
QAN_IMPLEMENT_EVENT(QK_UIEventLobbyPlayer)
QAN_IMPLEMENT_EVENT(QK_UIEventBattleCoach1stRound)
QAN_IMPLEMENT_EVENT(QK_UIEventRefreshDancercard)
QAN_IMPLEMENT_EVENT(QK_UIEventChangeAvatar)

void QK_UIEventCoverSelected::SerializeImpl(CSerializerObject* serializer, u32 flags) { QAN_SERIALIZE_PARENT(Event); }
void QK_UIArrowSelected::SerializeImpl(CSerializerObject* serializer, u32 flags) { QAN_SERIALIZE_PARENT(Event); }
void QK_UICoachSelected::SerializeImpl(CSerializerObject* serializer, u32 flags) { QAN_SERIALIZE_PARENT(Event); }
void QK_UIEventThumbnailSelected::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}
// The database entry is a raw pointer, which would mean nothing once read back.
void QK_UIEventAlbumSelected::SerializeImpl(CSerializerObject* serializer, u32 flags) { QAN_SERIALIZE_PARENT(Event); }
void QK_UIEventLobbyPlayer::SerializeImpl(CSerializerObject* serializer, u32 flags) { QAN_SERIALIZE_PARENT(Event); }
void QK_UIEventBattleCoach1stRound::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}
void QK_UIEventRefreshDancercard::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}
// Loading into a newly built event leaves the defaults: PLAYER_NONE and an avatar id of -1.
void QK_UIEventChangeAvatar::SerializeImpl(CSerializerObject* serializer, u32 flags) { QAN_SERIALIZE_PARENT(Event); }

} // namespace QAN
