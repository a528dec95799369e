#pragma once

#include "core/Types.h"

namespace QAN
{

// The generic layer's task queue. No task kind exists in this game, so the
// one instance holds nothing; the game interface makes it at start-up and
// fetches it every frame, and releases it at shutdown.
class TaskManager
{
public:
    // A new empty instance when there is none.
    static void createInstance();
    static void releaseInstance();
    static TaskManager* getInstance() { return s_instance; }

    virtual ~TaskManager() = default;

private:
    static TaskManager* s_instance;
};

} // namespace QAN
