/*
 * Anchors the virtual destructor of the curve data emitters read.
 */
#include "gameplay/Components/Misc/BezierBranchCore.h"

namespace QAN
{

BezierBranchCore::~BezierBranchCore() = default;

} // namespace QAN
