#pragma once

namespace QAN
{

// Empty type parameter that distinguishes container instantiations without
// adding state; containers hold one as [[no_unique_address]] so it costs nothing.
template <bool B>
struct TagMarker
{
};

} // namespace QAN
