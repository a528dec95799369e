/*
 * Gives a new context a zero target size and a black clear colour; 2D passes need the real size
 * set, because mesh placement uses its height.
 */
#include "engine/display/RenderPassContext.h"

namespace QAN
{

RenderPassContext::RenderPassContext()
    : m_passRenderTargetSize(SIMDSoftware::simd::loadXYZW(0.0f, 0.0f, 0.0f, 0.0f)), m_clearColor(0.0f, 0.0f, 0.0f, 1.0f)
{
}

} // namespace QAN
