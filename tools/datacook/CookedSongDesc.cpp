#include "CookedSongDesc.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QANTools
{

QAN_IMPLEMENT_SERIALIZE(CookedSongDesc::Preview)

void CookedSongDesc::Preview::SerializeImpl(QAN::CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_start);
    QAN_SERIALIZE_MEMBER(m_end);
}

QAN_IMPLEMENT_SERIALIZE(CookedSongDesc::Mode)

void CookedSongDesc::Mode::SerializeImpl(QAN::CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_mode);
    QAN_SERIALIZE_MEMBER(m_subFlags);
    QAN_SERIALIZE_MEMBER(m_status);
    QAN_SERIALIZE_MEMBER(m_mojoValue);
    QAN_SERIALIZE_MEMBER(m_colors);
    QAN_SERIALIZE_MEMBER(m_configTemplate);
    QAN_SERIALIZE_MEMBER(m_countInProgression);
}

QAN_IMPLEMENT_CREATION(CookedSongDesc, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedSongDesc)

// The game's order: map name and edition first, the texts after the modes.
void CookedSongDesc::SerializeImpl(QAN::CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QAN::ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_mapName);
    QAN_SERIALIZE_MEMBER(m_QKVersion);
    QAN_SERIALIZE_MEMBER(m_relatedAlbums);
    QAN_SERIALIZE_CONTAINER(m_gameModes);
    QAN_SERIALIZE_MEMBER(m_artist);
    QAN_SERIALIZE_MEMBER(m_title);
    QAN_SERIALIZE_MEMBER(m_nbCoach);
    QAN_SERIALIZE_MEMBER(m_difficulty);
    QAN_SERIALIZE_MEMBER(m_energy);
    QAN_SERIALIZE_MEMBER(m_audioPreviewFadeTime);
    QAN_SERIALIZE_CONTAINER(m_audioPreviews);
    QAN_SERIALIZE_MEMBER(m_colors);
    QAN_SERIALIZE_MEMBER(m_avatars);
}

} // namespace QANTools
