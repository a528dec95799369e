#pragma once

// Fixture and small object classes shared by the scene, world, sub-scene
// actor and path tests.

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/MetaFrieze/MetaFrieze.h"
#include "engine/events/Event.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace QANSceneTest
{

// An actor with a template of its own (no template database needed), a
// count of the live instances, and a hook run when it is destroyed.
class TestActor : public QAN::Actor
{
public:
    using QAN::Pickable::m_isSerializable;

    explicit TestActor(const char* name = "")
    {
        setUserFriendly(QAN::String8(name));
        setTemplatePath(QAN::Path("actors/test.tpl"));
        setOverrideTemplate(new (QAN::MemoryId::mId_Serialization) QAN::Actor_Template(), 1);
        ++s_alive;
    }
    ~TestActor() override { --s_alive; }
    void onDestroy(int hotReload) override
    {
        if (m_onDestroy)
            m_onDestroy();
        QAN::Actor::onDestroy(hotReload);
    }

    std::function<void()> m_onDestroy;
    static inline int s_alive = 0;
};

// A frieze that records the events it receives.
class TestFrieze : public QAN::Frise
{
public:
    explicit TestFrieze(const char* name = "") { setUserFriendly(QAN::String8(name)); }
    void onPickableEvent(QAN::Event* event) override
    {
        m_events.push_back(event->GetObjectClassCRC());
        if (m_onEvent)
            m_onEvent(event);
    }

    std::vector<u32> m_events;
    std::function<void(QAN::Event*)> m_onEvent;
};

// The services the scene side reaches: id server, world manager and the
// engine's base object factory.
class SceneFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previousIndex = QAN::ThreadInfo::getThreadEngineIndex();
        QAN::ThreadInfo::registerThreadEngineIndex(0);
        u32 table[QAN::IdServer::ThreadsWithTable] = {4096};
        m_ids = std::make_unique<QAN::IdServer>(table);
        m_manager = std::make_unique<QAN::WorldManager>();
        m_factory = QAN::createBaseObjectFactory();
    }
    void TearDown() override
    {
        for (QAN::World* world : m_worlds)
        {
            m_manager->removeWorld(world);
            QAN::deleteCategory(world);
        }
        m_worlds.clear();
        QAN::destroyBaseObjectFactory(m_factory);
        m_manager.reset();
        m_ids.reset();
        if (m_previousIndex >= 0)
            QAN::ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            QAN::ThreadInfo::unregisterThreadEngineIndex();
    }

    // A world known to the world manager, freed by the fixture, whose root
    // scene has the given file path.
    QAN::World* makeWorld(const char* rootPath)
    {
        QAN::World* world = new (QAN::MemoryId::mId_Scene) QAN::World();
        m_worlds.push_back(world);
        m_manager->addWorld(world);
        QAN::Scene* root = new (QAN::MemoryId::mId_Scene) QAN::Scene();
        root->setPath(QAN::Path(rootPath));
        world->addScene(root);
        return world;
    }
    // Loads, finalises and activates a world.
    static void start(QAN::World* world)
    {
        world->onLoaded();
        world->finalizeLoad();
        world->setActive(1);
    }
    // A sub-scene actor holding a new scene of the given file path.
    static QAN::SubSceneActor* makeHolder(const char* name, const char* scenePath)
    {
        auto* holder = new (QAN::MemoryId::mId_Scene) QAN::SubSceneActor();
        holder->setUserFriendly(QAN::String8(name));
        holder->setTemplatePath(QAN::Path("actors/subscene.tpl"));
        holder->setOverrideTemplate(new (QAN::MemoryId::mId_Serialization) QAN::Actor_Template(), 1);
        auto* scene = new (QAN::MemoryId::mId_Scene) QAN::Scene();
        scene->setPath(QAN::Path(scenePath));
        holder->setLoadedSubScene(scene);
        return holder;
    }

    std::unique_ptr<QAN::IdServer> m_ids;
    std::unique_ptr<QAN::WorldManager> m_manager;
    QAN::BaseObjectFactory* m_factory = nullptr;
    std::vector<QAN::World*> m_worlds;
    s32 m_previousIndex = -1;
};

} // namespace QANSceneTest
