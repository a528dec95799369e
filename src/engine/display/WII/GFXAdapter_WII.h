#pragma once

#include "engine/AdaptersInterfaces/GFXAdapter.h"

namespace QAN
{

// The console's graphics adapter. On the host there is no picture yet: the
// frame state is kept, and the window has the console's output size.
class GFXAdapter_WII : public GFXAdapter
{
public:
    // The console's output frame.
    static constexpr u32 WINDOW_WIDTH = 640;
    static constexpr u32 WINDOW_HEIGHT = 456;

    GFXAdapter_WII();
    ~GFXAdapter_WII() override = default;

    const char* getRenderName() override { return "WII"; }
};

} // namespace QAN
