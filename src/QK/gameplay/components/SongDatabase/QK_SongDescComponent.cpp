/*
 * Brings a loaded song description to the song database and, in a map scene, to the map's
 * configuration, then gives the actor a readable summary of the song as its friendly name.
 * Registration needs an actor and a root scene configuration; without them m_registered stays 0,
 * so a later call can still register.
 */
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_SongDescComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_SongDescComponent)

void QK_SongDescComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void QK_SongDescComponent::onFinalizeLoad()
{
    registerToDatabase();
    const QK_SongDescTemplate* desc = getTemplate();
    if (!desc || !GetActor())
        return;
    String8 name;
    // The console's 32-bit longs: printed as int and unsigned on the host.
    name.setTextFormat("%s : %s - %s\nQKVer = %d, ID = %u, NbCoach = %d, Difficulty = %d", desc->m_mapName.cStr(),
                       desc->m_artist.cStr(), desc->m_title.cStr(), desc->m_QKVersion, desc->getSongID().getId(),
                       desc->m_nbCoach, desc->m_difficulty);
    // Set whether or not the registration above succeeded, as it needs only the template and the
    // actor.
    GetActor()->setUserFriendly(name);
}

void QK_SongDescComponent::onStartDestroy()
{
    unregisterFromDatabase();
}

void QK_SongDescComponent::registerToDatabase()
{
    if (m_registered || !GetActor())
        return;
    World* world = GetActor()->getWorld();
    Scene* root = world ? world->getRootScene() : nullptr;
    SceneConfig* config = root ? root->m_sceneConfigs.getCurrentSceneConfigMutable() : nullptr;
    if (!config)
        return;
    // Comes before the database call and does not depend on it, so a map gets its description even
    // when no database exists.
    if (QK_MapSceneConfig* map = DynamicCast<QK_MapSceneConfig>(config))
        map->m_songDesc = this;
    // The flag tells the database where the description comes from: true when the root scene has
    // the catalogue's configuration, false for a map or another scene.
    if (QK_SongDatabase* database = QK_SongDatabase::getptr())
        database->registerSongDesc(this, DynamicCast<QK_SongDatabaseSceneConfig>(config) != nullptr);
    // Marked even when refused: a duplicate of the catalogue's description
    // still serves its map, and unregistering one the database does not hold
    // does nothing.
    m_registered = 1;
}

void QK_SongDescComponent::unregisterFromDatabase()
{
    if (!m_registered)
        return;
    if (QK_SongDatabase* database = QK_SongDatabase::getptr())
        database->unregisterSongDesc(this);
    m_registered = 0;
}

} // namespace QAN
