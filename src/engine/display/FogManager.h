#pragma once

#include "core/Types.h"

namespace QAN
{

// The fog boxes that components add during a frame; all are dropped when the
// next frame starts.
class FogManager
{
public:
    void addFogBox() { ++m_boxCount; }
    u32 getFogBoxCount() const { return m_boxCount; }
    void startFrame();

private:
    u32 m_boxCount = 0;
};

} // namespace QAN
