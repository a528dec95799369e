/*
 * Frees and serialises the configurations of a scene and the game-mode parameters that each one
 * holds. Both lists own raw pointers, so the objects are deleted before a list is emptied. List
 * entries are read through factories that are published separately, so publication has to come
 * before the first read.
 */
#include "gameplay/SceneConfigs/SceneConfigs.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "gameplay/Managers/GameModeParameters.h"

#include <atomic>

namespace QAN
{

namespace SceneConfigsImpl
{
std::atomic<ObjectFactory*> s_published{nullptr};
} // namespace SceneConfigsImpl

SceneConfig::~SceneConfig()
{
    for (GameModeParameters*& params : m_gameModeParametersList)
        if (params)
            deleteCategory(params);
    m_gameModeParametersList.clear();
}

void SceneConfig::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void SceneConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The list comes first and the layer second; data already stored has this order, so swapping
    // the two makes it unreadable.
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_gameModeParametersList, GameModeParameters::getFactory());
    s32 layer = static_cast<s32>(m_pauseLevel);
    serializer->Serialize(nullptr, layer);
    m_pauseLevel = static_cast<WorldUpdateLayer>(layer);
}

SceneConfigs::~SceneConfigs()
{
    clear();
}

void SceneConfigs::clear()
{
    for (SceneConfig*& config : m_sceneConfigs)
        deleteCategory(config);
    m_sceneConfigs.clear();
}

void SceneConfigs::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void SceneConfigs::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_activeSceneConfig);
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_sceneConfigs, getFactory());
}

const SceneConfig* SceneConfigs::getCurrentSceneConfig() const
{
    // With two entries, index 1 gives the second and index 2 gives null. An empty list gives null
    // even for the default index 0.
    return m_activeSceneConfig < m_sceneConfigs.size() ? m_sceneConfigs[m_activeSceneConfig] : nullptr;
}

SceneConfig* SceneConfigs::getCurrentSceneConfigMutable()
{
    return m_activeSceneConfig < m_sceneConfigs.size() ? m_sceneConfigs[m_activeSceneConfig] : nullptr;
}

void SceneConfigs::setFactory(ObjectFactory* factory)
{
    // Release pairs with the acquire in getFactory: a thread that sees the pointer also sees the
    // classes registered before it was published.
    SceneConfigsImpl::s_published.store(factory, std::memory_order_release);
}

ObjectFactory* SceneConfigs::getFactory()
{
    return SceneConfigsImpl::s_published.load(std::memory_order_acquire);
}

} // namespace QAN
