#pragma once

// What an actor's animated component hands its animation tree once the
// sub-animations are loaded: the set in which play nodes find theirs by name.

#include "engine/blendTree/BlendTreeNode.h"

namespace QAN
{

class SubAnimSet;

struct AnimTreeLoadResource : BlendTreeLoadResourceBase
{
    SubAnimSet* m_subAnimSet = nullptr;
};

} // namespace QAN
