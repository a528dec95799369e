/*
 * Reads and writes an avatar's cooked description, creates the component that goes with it and
 * builds the avatar's unique id from its number and edition. The calls in SerializeImpl follow the
 * cooked order, so a member moved there would no longer match existing data.
 */
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_AvatarDescTemplate, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_AvatarDescTemplate)

void QK_AvatarDescTemplate::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_QKVersion);
    QAN_SERIALIZE_MEMBER(m_relativeSongName);
    QAN_SERIALIZE_MEMBER(m_actorPath);
    QAN_SERIALIZE_MEMBER(m_avatarID);
    // Each enumeration passes through an int local, filled from the member first so that a write
    // has the current value to store.
    int status = m_status;
    serializer->SerializeEnumBegin(nullptr, status);
    serializer->SerializeEnumVar(StatusLocked, "StatusLocked");
    serializer->SerializeEnumVar(StatusHidden, "StatusHidden");
    serializer->SerializeEnumVar(StatusUnlocked, "StatusUnlocked");
    serializer->SerializeEnumEnd();
    int unlockType = m_unlockType;
    serializer->SerializeEnumBegin(nullptr, unlockType);
    serializer->SerializeEnumVar(AvatarUnlockType_None, "AvatarUnlockType_None");
    serializer->SerializeEnumVar(AvatarUnlockType_Mojo, "AvatarUnlockType_Mojo");
    serializer->SerializeEnumVar(AvatarUnlockType_Date, "AvatarUnlockType_Date");
    serializer->SerializeEnumVar(AvatarUnlockType_Mission, "AvatarUnlockType_Mission");
    serializer->SerializeEnumEnd();
    // Only a read copies the locals back; a write leaves the members untouched.
    if (serializer->isReading())
    {
        m_status = static_cast<AvatarStatus>(status);
        m_unlockType = static_cast<AvatarUnlockType>(unlockType);
    }
    QAN_SERIALIZE_MEMBER(m_mojoPrice);
    QAN_SERIALIZE_MEMBER(m_gvxLevel);
    QAN_SERIALIZE_MEMBER(m_countInProgression);
}

ActorComponent* QK_AvatarDescTemplate::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_AvatarDescComponent();
}

u32 QK_AvatarDescTemplate::getComponentClassCRC() const
{
    return QK_AvatarDescComponent::GetClassCRCStatic();
}

u64 QK_AvatarDescTemplate::getAvatarUniqueID() const
{
    // The number goes first here, while makeUniqueSongID takes the edition first. Edition 3 with
    // number 25 gives 0x0000000300000019, and an unset number of -1 fills the low word with
    // 0xFFFFFFFF.
    return QK_AvatarDatabase::makeAvatarUniqueID(u32(m_avatarID), m_QKVersion);
}

} // namespace QAN
