#pragma once

#include "core/Types.h"

namespace QAN
{

// The camera managers, one per id bit; init brings up those the mask names.
class CameraControllerManager
{
public:
    static constexpr u32 MANAGER_COUNT = 2;

    static void init(u32 mask);
    static void destroy();
    static bool isInitialised(u32 id);
};

} // namespace QAN
