/*
 * Serialises a song catalogue's name, rating scene and song list, in that order; the component
 * pointer is left to be set at run time.
 */
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_SongDatabaseSceneConfig, mId_Serialization)

void QK_SongDatabaseSceneConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_skuName);
    QAN_SERIALIZE_MEMBER(m_ratingUiScene);
    QAN_SERIALIZE_CONTAINER(m_coverflowSkuSongs);
}

} // namespace QAN
