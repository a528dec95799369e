#include "engine/scene/WorldManager.h"

#include "core/Log.h"
#include "core/system/ThreadSettings.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"

namespace QAN
{

WorldManager::~WorldManager()
{
    m_loader.stop(false);
}

void WorldManager::init()
{
    m_loader.start(eThreadId_WorldLogicLoader, nullptr, nullptr);
}

void WorldManager::startFrame()
{
    if (m_inFrame)
        QAN_LOG_WARNING("WorldManager: a frame started before the last one ended");
    m_inFrame = 1;
    // What each camera sees this frame, before anything is updated or drawn.
    for (View* view : View::m_views)
    {
        if (view->m_isActive && view->getCamera())
            view->getCamera()->startFrame();
    }
}

void WorldManager::update(f32 dt)
{
    m_totalUpdateTime += dt;
}

void WorldManager::draw() {}

void WorldManager::endFrame()
{
    if (m_inFrame)
        ++m_frames;
    m_inFrame = 0;
}

void WorldManager::flushAsyncThread()
{
    // The loader keeps no queue of its own yet: nothing to drain.
}

void WorldManager::prepareShutDown()
{
    flushAsyncThread();
    m_shutDown = 1;
}

void WorldManager::fastStopAsyncLoad()
{
    m_loader.stop(true);
}

} // namespace QAN
