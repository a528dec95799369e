#pragma once

#include "AuloEngine/Engine/StreamingThread.h"

#include <atomic>

namespace QAN
{

// The audio library's streaming thread on the engine's sound thread row. It
// can be held (no request processed) while a disable is asked for.
class QANStreamingThread : public aulo::StreamingThread
{
public:
    QANStreamingThread();
    bool canProcessRequest() override;
    void setDisableRequest(bool disable) { m_disableRequest.store(disable); }

private:
    std::atomic<int> m_isDisabled{0};
    std::atomic<bool> m_disableRequest{false};
};

} // namespace QAN
