#pragma once

#include "core/Types.h"

namespace QAN
{

// 3D animation blending; its shared work memory lives between edgeInit and
// edgeDestroy.
class Animation3DPlayer
{
public:
    static constexpr u32 WORK_MEMORY_SIZE = 64 * 1024;

    // Allocates the work memory (nothing when allocated); false when refused.
    static bool edgeInit();
    static void edgeDestroy();
    static void* getWorkMemory();
};

} // namespace QAN
