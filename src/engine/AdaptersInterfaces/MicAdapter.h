#pragma once

#include "core/Types.h"

namespace QAN
{

// The microphone adapter. Without a microphone it starts and answers as one
// with nothing plugged in.
class MicAdapter
{
public:
    MicAdapter() = default;
    virtual ~MicAdapter() = default;

    virtual void init() { m_initialised = 1; }
    virtual void destroy() { m_initialised = 0; }
    virtual void fastDestroy() { m_initialised = 0; }
    virtual u32 getConnectedCount() const { return 0; }
    bool isInitialised() const { return m_initialised != 0; }

private:
    int m_initialised = 0;
};

} // namespace QAN
