#pragma once

namespace QAN
{

// Two values kept together; map stores its entries as pair<const K, V>.
// Copy operations stay implicit so that a pair of plain types is itself plain
// (SafeArray stores such pairs as bytes).
template <typename A, typename B>
struct pair
{
    using first_type = A;
    using second_type = B;

    A first;
    B second;

    pair() : first(), second() {}
    pair(const A& a, const B& b) : first(a), second(b) {}
    template <typename U, typename V>
    pair(const pair<U, V>& other) : first(other.first), second(other.second)
    {
    }

    bool operator==(const pair& other) const { return first == other.first && second == other.second; }
    bool operator!=(const pair& other) const { return !(*this == other); }
    // Lexicographic, through operator< only (the trees' ordering).
    bool operator<(const pair& other) const
    {
        return first < other.first || (!(other.first < first) && second < other.second);
    }
};

template <typename A, typename B>
pair<A, B> make_pair(const A& a, const B& b)
{
    return pair<A, B>(a, b);
}

} // namespace QAN
