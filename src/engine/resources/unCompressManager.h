#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "engine/resources/ServiceThread.h"

namespace QAN
{

// Uncompresses packed files ahead of use on its worker thread and puts them
// in the file manager's uncompression cache.
class unCompressManager : public TemplateSingleton<unCompressManager>
{
public:
    unCompressManager() = default;
    ~unCompressManager() override;

    // Starts the worker (nothing when it runs).
    void init();
    // Asks the worker to end and waits a bounded time.
    void destroy(int fast);
    bool isRunning() const { return m_worker.isRunning(); }

private:
    ServiceThread m_worker;
};

} // namespace QAN
