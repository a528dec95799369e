/*
 * Files an avatar's descriptor with the avatar database and withdraws it again, with m_registered
 * as the guard that makes a repeated call in either direction do nothing.
 */
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_AvatarDescComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_AvatarDescComponent)

void QK_AvatarDescComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void QK_AvatarDescComponent::registerToDatabase()
{
    if (m_registered)
        return;
    if (QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance)
        database->registerAvatarDesc(this);
    // Set even when there is no database instance, so another call does not try again until
    // unregisterFromDatabase has cleared the flag.
    m_registered = 1;
}

void QK_AvatarDescComponent::unregisterFromDatabase()
{
    if (!m_registered)
        return;
    if (QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance)
        database->unregisterAvatarDesc(this);
    m_registered = 0;
}

} // namespace QAN
