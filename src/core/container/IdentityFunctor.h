#pragma once

namespace QAN
{

// Key extractor of set: the element is its own key.
template <typename T>
struct IdentityFunctor
{
    const T& operator()(const T& v) const { return v; }
};

} // namespace QAN
