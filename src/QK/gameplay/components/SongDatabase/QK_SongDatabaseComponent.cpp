/*
 * Links this component to the configuration of the world's root scene for as long as its actor
 * lives. Loading and destruction each look the configuration up afresh, and do nothing when the
 * actor, the world, the root scene or a configuration of the right class is absent.
 */
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"

#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_SongDatabaseComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_SongDatabaseComponent)

void QK_SongDatabaseComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

namespace QK_SongDatabaseComponentImpl
{
QK_SongDatabaseSceneConfig* catalogueConfig(const Actor* actor)
{
    World* world = actor ? actor->getWorld() : nullptr;
    Scene* root = world ? world->getRootScene() : nullptr;
    // The cast gives null for a root scene of another kind, which is then left alone.
    return root ? DynamicCast<QK_SongDatabaseSceneConfig>(root->m_sceneConfigs.getCurrentSceneConfigMutable()) : nullptr;
}
} // namespace QK_SongDatabaseComponentImpl

void QK_SongDatabaseComponent::onActorLoaded(HotReloadType)
{
    if (QK_SongDatabaseSceneConfig* config = QK_SongDatabaseComponentImpl::catalogueConfig(GetActor()))
        config->m_songDatabaseComp = this;
}

void QK_SongDatabaseComponent::onStartDestroy()
{
    QK_SongDatabaseSceneConfig* config = QK_SongDatabaseComponentImpl::catalogueConfig(GetActor());
    // Cleared only while it still points here: a component loaded later may have taken the place,
    // and its link must survive.
    if (config && config->m_songDatabaseComp == this)
        config->m_songDatabaseComp = nullptr;
}

} // namespace QAN
