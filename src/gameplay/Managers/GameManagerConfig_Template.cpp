/*
 * Serializes the game's configuration template and manages the player identity records it holds by
 * pointer, which are released on destruction in a way that depends on how the template was loaded.
 */
#include "gameplay/Managers/GameManagerConfig_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "gameplay/PlayerIDInfo.h"

namespace QAN
{

GameManagerConfig_Template::~GameManagerConfig_Template()
{
    releaseIdentities();
}

// Null entries are skipped, and the list ends up empty, so a repeated call does nothing.
void GameManagerConfig_Template::releaseIdentities()
{
    for (PlayerIDInfo*& info : m_playersIDInfo)
    {
        if (!info)
            continue;
        // In-place loading gets only the destructor call, leaving the record's memory unfreed
        // here.
        if (isLoadedInPlace())
            info->~PlayerIDInfo();
        else
            deleteCategory(info);
        info = nullptr;
    }
    m_playersIDInfo.clear();
}

QAN_IMPLEMENT_SERIALIZE(GameManagerConfig_Template)

void GameManagerConfig_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_maps);
    QAN_SERIALIZE_CONTAINER(m_menuPath);
    QAN_SERIALIZE_MEMBER(m_gameTextFilePath);
    QAN_SERIALIZE_MEMBER(m_loadingScreenAct);
    // The elements are pointers, hence the factory for creating records.
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_playersIDInfo, PlayerIDInfo::getFactory());
    QAN_SERIALIZE_MEMBER(m_cameraShakeConfig);
    QAN_SERIALIZE_MEMBER(m_cutSceneDefaultUnskippableDurationFirstTime);
    QAN_SERIALIZE_MEMBER(m_maxLocalPlayers);
    QAN_SERIALIZE_MEMBER(m_maxOnlinePlayers);
    QAN_SERIALIZE_MEMBER(m_maxBonusCollectibles);
}

IRTTIObject* GameManagerConfig_Template::CreateNewObject() const
{
    // Default-constructed: nothing is copied from this instance.
    return new (MemoryId::mId_GameplayTemplate) GameManagerConfig_Template();
}

} // namespace QAN
