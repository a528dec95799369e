#pragma once

namespace QAN
{

struct RenderPassContext;

// How a pass starts and ends: each pass type of the adapter has one of these
// (the adapter's table). The algorithms hold no data; every state they touch
// is the adapter's. The base steps do nothing here: the pass drawing gives
// them their device work.
class RenderPassAlgo
{
public:
    virtual ~RenderPassAlgo() = default;
    virtual void begin(const RenderPassContext& context, int flag);
    virtual void end(const RenderPassContext& context, int flag);
    virtual void unpause(const RenderPassContext& context, int flag);
    virtual void pause(const RenderPassContext& context, int flag);
};

} // namespace QAN
