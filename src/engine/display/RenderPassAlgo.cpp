/*
 * Opens and closes a render pass on the adapter, clearing on begin when the context asks for it.
 * Unpause reopens the pass without that clear, so what was drawn before the pause is kept.
 */
#include "engine/display/RenderPassAlgo.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/RenderPassContext.h"

namespace QAN
{

void RenderPassAlgo::begin(const RenderPassContext& ctx, int)
{
    GFXAdapter* gfx = GFXAdapter::getptr();
    gfx->onRenderPassBegin(ctx.m_pass);
    if (ctx.m_clear)
        gfx->clear(1, ctx.m_clearColor.m_r, ctx.m_clearColor.m_g, ctx.m_clearColor.m_b, ctx.m_clearColor.m_a);
}

void RenderPassAlgo::end(const RenderPassContext& ctx, int flag)
{
    // With a flag of 0 the adapter is not told that the pass ended.
    if (flag)
        GFXAdapter::getptr()->onRenderPassEnd(ctx.m_pass);
}

void RenderPassAlgo::unpause(const RenderPassContext& ctx, int)
{
    GFXAdapter::getptr()->onRenderPassBegin(ctx.m_pass);
}

void RenderPassAlgo::pause(const RenderPassContext& ctx, int flag)
{
    // The qualified call runs this class's end even when a subclass overrides end.
    RenderPassAlgo::end(ctx, flag);
}

} // namespace QAN
