#include "QK/gameplay/components/UI/QK_UIPage_Avatar.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Avatar, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Avatar_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Avatar)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Avatar_Template)

ActorComponent* QK_UIPage_Avatar_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Avatar();
}

void QK_UIPage_Avatar::resetData()
{
    m_currentPage = 0;
    m_currentAvatar = -1;
    m_anchorsInitialised = 0;
    m_currentAvatarID = INVALID_AVATAR_ID;
    m_checkIndex = -1;
}

void QK_UIPage_Avatar::unsetShopCut()
{
    m_shopCutSongId = StringID::Invalid;
    m_haveToOpenShopCut = 0;
}

} // namespace QAN
