#pragma once

namespace QAN
{

// Key extractor of map: the key is the pair's first member.
template <typename P>
struct Select1st
{
    const typename P::first_type& operator()(const P& p) const { return p.first; }
};

} // namespace QAN
