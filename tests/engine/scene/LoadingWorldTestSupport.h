#pragma once

// A real world manager and loader thread over a data root of cooked files,
// with the services they read: id server, file server, templates, aliases,
// the engine's object factory and an asynchronous resource manager.

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/scene/WorldLogicLoaderThread.h"
#include "engine/scene/WorldManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace QANTest
{

class LoadingWorld
{
public:
    // Brings the services up over `dataRoot` (ending with '/'); the alias
    // table is read from the root's default table.
    void start(const std::string& dataRoot)
    {
        m_previousIndex = QAN::ThreadInfo::getThreadEngineIndex();
        QAN::ThreadInfo::registerThreadEngineIndex(0);
        u32 table[QAN::IdServer::ThreadsWithTable] = {};
        table[0] = 4096;
        table[8] = 4096;
        m_ids = std::make_unique<QAN::IdServer>(table);
        m_server.setDataRoot(QAN::String8(dataRoot.c_str()));
        m_server.rebuildCookDepot(QAN::Platform::current());
        m_templates.enableModeBinary();
        EXPECT_TRUE(m_aliases.loadDefault());
        m_factory = QAN::createBaseObjectFactory();
        m_resources.launchAsyncLoad();
        m_worlds = std::make_unique<QAN::WorldManager>();
        m_worlds->init();
        EXPECT_TRUE(m_worlds->isLoaderRunning());
    }
    void stop()
    {
        m_worlds->prepareShutDown();
        m_worlds.reset();
        m_resources.stopAsyncLoad(0);
        QAN::destroyBaseObjectFactory(m_factory);
        m_ids.reset();
        if (m_previousIndex >= 0)
            QAN::ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            QAN::ThreadInfo::unregisterThreadEngineIndex();
    }
    // One world step and one resource step, each followed by the wait a
    // fixed-step run makes for its loader thread.
    void step(f32 dt)
    {
        m_worlds->update(dt);
        if (QAN::WorldLogicLoaderThread* loader = m_worlds->getLoaderThread())
            loader->flush();
        m_worlds->endFrame();
        m_resources.synchronize(dt);
        EXPECT_TRUE(m_resources.waitUntilIdle(10000));
    }
    // The cooked name of a data path under the root.
    static std::string cookedName(const std::string& path)
    {
        return std::string(QAN::FileServer::buildCookPath(QAN::Platform::current()).toString8().cStr()) + path +
               ".ckd";
    }

    LoggedResourceTypes m_types;
    QAN::QAN_ThreadManager m_threads;
    QAN::FileServer m_server;
    QAN::BundleManager m_bundles;
    QAN::FileManager_QAN_WII m_files;
    QAN::TemplateDatabase m_templates;
    QAN::AliasManager m_aliases;
    std::unique_ptr<QAN::IdServer> m_ids;
    QAN::BaseObjectFactory* m_factory = nullptr;
    QAN::ResourceManager m_resources;
    std::unique_ptr<QAN::WorldManager> m_worlds;
    s32 m_previousIndex = -1;
};

} // namespace QANTest
