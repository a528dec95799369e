#pragma once

// The services actors need outside the game, for benchmarks that build
// actors by hand: this thread as engine thread 0, an object id server and a
// world manager. Declare it before the actors so that it goes after them.

#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/scene/WorldManager.h"

#include <memory>

namespace qkbench
{

class BenchWorld
{
public:
    explicit BenchWorld(u32 ids)
    {
        QAN::ThreadInfo::registerThreadEngineIndex(0);
        u32 table[QAN::IdServer::ThreadsWithTable] = {};
        table[0] = ids;
        m_ids = std::make_unique<QAN::IdServer>(table);
        m_worlds = std::make_unique<QAN::WorldManager>();
    }
    ~BenchWorld()
    {
        m_worlds.reset();
        m_ids.reset();
    }

private:
    std::unique_ptr<QAN::IdServer> m_ids;
    std::unique_ptr<QAN::WorldManager> m_worlds;
};

} // namespace qkbench
