/*
 * Reads a song's cooked description and then derives what the getters use: a pointer for each
 * accepted mode, a bit mask of those modes and the id of the map name. Until onTemplateLoaded has
 * run, the mode getters report no modes and the song id is unset. Colours are looked up in the
 * mode first, then in the song, with pink as the last resort.
 */
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

namespace QK_SongDescTemplateImpl
{
// Indexed by SongGameMode, so the order must follow that enumeration. The exclusion check in
// onTemplateLoaded also goes by these names.
const char* const s_GameModeNames[SongGameMode_Max] = {"Classic", "Mashup", "PartyMaster", "Sweat", "Battle", "OnStage"};
} // namespace QK_SongDescTemplateImpl

QAN_IMPLEMENT_SERIALIZE(QK_SongDescTemplate::AudioPreview)

void QK_SongDescTemplate::AudioPreview::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_start);
    QAN_SERIALIZE_MEMBER(m_end);
}

QAN_IMPLEMENT_SERIALIZE(QK_SongDescTemplate::GameModeDesc)

void QK_SongDescTemplate::GameModeDesc::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_mode);
    QAN_SERIALIZE_MEMBER(m_subFlags);
    QAN_SERIALIZE_MEMBER(m_status);
    QAN_SERIALIZE_MEMBER(m_mojoValue);
    QAN_SERIALIZE_MEMBER(m_colors);
    QAN_SERIALIZE_MEMBER(m_configTemplate);
    QAN_SERIALIZE_MEMBER(m_countInProgression);
}

StringID QK_SongDescTemplate::GameModeDesc::getModeName() const
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and gives a
    // default StringID, as SongGameMode_Max does.
    return u32(m_mode) < SongGameMode_Max ? StringID(QK_SongDescTemplateImpl::s_GameModeNames[m_mode]) : StringID();
}

Color QK_SongDescTemplate::GameModeDesc::getColor(const StringID& key) const
{
    auto it = m_colors.find(key);
    return it != m_colors.end() ? it->second : pink();
}

QAN_IMPLEMENT_CREATION(QK_SongDescTemplate, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_SongDescTemplate)

void QK_SongDescTemplate::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    // This order differs from the order of the members in the class; the data follows the calls
    // here, not the declarations.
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

ActorComponent* QK_SongDescTemplate::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_SongDescComponent();
}

u32 QK_SongDescTemplate::getComponentClassCRC() const
{
    return QK_SongDescComponent::GetClassCRCStatic();
}

bool QK_SongDescTemplate::onTemplateLoaded(int)
{
    // Mask and pointers start empty, so a repeated load cannot keep a mode that the new data
    // dropped.
    m_gameModesFlags = 0;
    for (const GameModeDesc*& direct : m_directGameModes)
        direct = nullptr;
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    for (const GameModeDesc& desc : m_gameModes)
    {
        if (u32(desc.m_mode) >= SongGameMode_Max)
            continue;
        // Without a database no mode is excluded.
        if (database && database->isGameModeExcluded(m_mapName, desc.getModeName()))
            continue;
        // Points into m_gameModes, so that vector must not be resized or replaced unless this
        // method runs again. If two accepted entries share a mode, the later one wins.
        m_directGameModes[desc.m_mode] = &desc;
        // One bit for each mode number: accepting modes 0 and 3 gives 1 | 8 = 9.
        m_gameModesFlags |= 1u << u32(desc.m_mode);
    }
    m_mapNameID = StringID(m_mapName);
    return true;
}

u64 QK_SongDescTemplate::getUniqueSongID() const
{
    return QK_SongDatabase::makeUniqueSongID(m_QKVersion, m_mapNameID.getId());
}

const QK_SongDescTemplate::AudioPreview* QK_SongDescTemplate::getAudioPreview(const char* name) const
{
    const StringID id(name);
    // The first preview of that name wins, and the pointer refers into m_audioPreviews.
    for (const AudioPreview& preview : m_audioPreviews)
        if (preview.m_name == id)
            return &preview;
    return nullptr;
}

Color QK_SongDescTemplate::getColor(SongGameMode mode, const StringID& key) const
{
    // hasColor is asked first because the mode's own getColor answers pink for an absent key,
    // which would hide the song's colour.
    if (const GameModeDesc* desc = getGameModeDesc(mode); desc && desc->hasColor(key))
        return desc->getColor(key);
    auto it = m_colors.find(key);
    return it != m_colors.end() ? it->second : pink();
}

} // namespace QAN
