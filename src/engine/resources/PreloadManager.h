#pragma once

#include "core/Types.h"
#include "core/system/OSMutex.h"
#include "engine/resources/ServiceThread.h"

namespace QAN
{

// Preloads the files of the maps to come on its own thread. One instance,
// made by create and gone after destroy.
class PreloadManager
{
public:
    // Creates the instance and starts its thread (nothing when it exists).
    static void create();
    // Stops the thread of the instance, if any, and keeps the instance.
    static void stopThread();
    static void destroy();
    static PreloadManager* getInstance() { return s_instance; }

    bool isThreadRunning() const { return m_thread.isRunning(); }

    PreloadManager() = default;
    ~PreloadManager();

private:
    OSMutex m_lock;
    ServiceThread m_thread;

    static PreloadManager* s_instance;
};

} // namespace QAN
