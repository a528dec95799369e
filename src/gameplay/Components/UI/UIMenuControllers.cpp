#include "gameplay/Components/UI/UIMenuControllers.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIMenuControllers)
QAN_IMPLEMENT_CREATION(UIMenuControllers, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIMenuControllers_Template)
QAN_IMPLEMENT_CREATION(UIMenuControllers_Template, mId_Serialization)

void UIMenuControllers_Template::ControllerLayout::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void UIMenuControllers_Template::ControllerLayout::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_numControllers);
    QAN_SERIALIZE_CONTAINER(m_position);
    QAN_SERIALIZE_CONTAINER(m_scale);
}

UIMenuControllers_Template::UIMenuControllers_Template() = default;
UIMenuControllers_Template::~UIMenuControllers_Template() = default;

void UIMenuControllers_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIMenuBasic_Template);
    QAN_SERIALIZE_CONTAINER(m_ControllerLayouts);
    QAN_SERIALIZE_CONTAINER(m_ControllerActorPaths);
}

ActorComponent* UIMenuControllers_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIMenuControllers();
}

const Path& UIMenuControllers_Template::getControllerPath(u32 i) const
{
    return i < m_ControllerActorPaths.size() ? m_ControllerActorPaths[i] : Path::EmptyPath;
}

UIMenuControllers::UIMenuControllers() = default;

UIMenuControllers::~UIMenuControllers() = default;

void UIMenuControllers::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIMenuBasic);
}

void UIMenuControllers::onFinalizeLoad()
{
    UIMenuBasic::onFinalizeLoad();
    // Without a game manager the game's usual number of local slots.
    const u32 players = GameManager::s_instance ? GameManager::s_instance->getMaxLocalPlayers()
                                                : GameManagerConfig_Template::DefaultMaxLocalPlayers;
    m_controllers.resize(players);
    for (Controller& controller : m_controllers)
    {
        controller.m_Connected = 0;
        controller.m_isLoading = 0;
    }
    // A second finalisation (hot reload) must not stack a second share in
    // each pool.
    for (ActorSpawner& spawner : m_actorSpawner)
        spawner.clear();
    const auto* t = DynamicCast<UIMenuControllers_Template>(m_template);
    const u32 paths = t ? t->m_ControllerActorPaths.size() : 0;
    m_actorSpawner.clear();
    m_actorSpawner.resize(paths);
    if (!m_actor)
        return;
    for (u32 i = 0; i < paths; ++i)
        m_actorSpawner[i].registerInPool(m_actor->getRef(), &m_actor->getResourceContainer(), t->getControllerPath(i),
                                         players, players);
}

void UIMenuControllers::onStartDestroy()
{
    UIMenuBasic::onStartDestroy();
    for (ActorSpawner& spawner : m_actorSpawner)
        spawner.clear();
}

} // namespace QAN
