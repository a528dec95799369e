#include "engine/display/RenderPassAlgo.h"

namespace QAN
{

void RenderPassAlgo::begin(const RenderPassContext&, int) {}
void RenderPassAlgo::end(const RenderPassContext&, int) {}
void RenderPassAlgo::unpause(const RenderPassContext&, int) {}
void RenderPassAlgo::pause(const RenderPassContext&, int) {}

} // namespace QAN
