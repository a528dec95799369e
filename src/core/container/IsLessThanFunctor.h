#pragma once

namespace QAN
{

// Ordering of the engine's trees: keys are compared with their operator< only;
// two keys are equal when neither is less than the other.
template <typename K>
struct IsLessThanFunctor
{
    bool operator()(const K& a, const K& b) const { return a < b; }
};

} // namespace QAN
