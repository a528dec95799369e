#pragma once

#include "core/container/ContainerInterface.h"
#include "core/container/IdentityFunctor.h"
#include "core/container/IsLessThanFunctor.h"
#include "core/container/SacRBTree.h"
#include "core/container/TagMarker.h"

namespace QAN
{

// Ordered set (operator< of T) over the engine's red-black tree; InsertEqual
// gives multiset behaviour. Elements are keys: do not modify them in place.
template <typename T>
class set : public SacRBTree<T, T, ContainerInterface, TagMarker<false>, IsLessThanFunctor<T>, IdentityFunctor<T>>
{
};

} // namespace QAN
