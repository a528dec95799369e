#pragma once

#include "core/Types.h"

namespace QAN
{

// Two constant buffers filled for a renderer that draws from shader
// constants: each with its fill position in floats and its count of
// four-float vectors to flush.
struct GFXAdapter_shaderBuffer
{
    static constexpr u32 FloatCount = 512;

    u32 m_curBuffFloatPos[2] = {0, 0};
    u32 m_numberVector4ConstToFlush[2] = {0, 0};
    f32 m_bufferFloat[2][FloatCount] = {};
};

} // namespace QAN
