#include "CookedAvatarDesc.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"

namespace QANTools
{

QAN_IMPLEMENT_CREATION(CookedAvatarDesc, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedAvatarDesc)

// The game's order: edition, song, actor, number, the two enumerations, the
// two prices, the progression flag.
void CookedAvatarDesc::SerializeImpl(QAN::CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QAN::ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_QKVersion);
    QAN_SERIALIZE_MEMBER(m_relativeSongName);
    QAN_SERIALIZE_MEMBER(m_actorPath);
    QAN_SERIALIZE_MEMBER(m_avatarID);
    int status = m_status;
    serializer->SerializeEnumBegin(nullptr, status);
    serializer->SerializeEnumEnd();
    int unlockType = m_unlockType;
    serializer->SerializeEnumBegin(nullptr, unlockType);
    serializer->SerializeEnumEnd();
    QAN_SERIALIZE_MEMBER(m_mojoPrice);
    QAN_SERIALIZE_MEMBER(m_gvxLevel);
    QAN_SERIALIZE_MEMBER(m_countInProgression);
}

} // namespace QANTools
