#pragma once

#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

class Blob;

// Key of a float curve: (time, value) and its two control points, absolute.
struct KeyFloat
{
    Vec2d m_value{0.0f, 0.0f};
    Vec2d m_normalIn{0.0f, 0.0f};
    Vec2d m_normalOut{0.0f, 0.0f};

    // Size word of a key in cooked data.
    static constexpr u32 s_cookedSize = 24;

    QAN_DECLARE_SERIALIZE()
};

namespace helpers
{
// Value of the cubic segment between two keys at time t, found by bisecting
// the segment's parameter until its time is within 0.001 of t (20 tries).
f32 interpolate(const KeyFloat& k0, const KeyFloat& k1, f32 t);
} // namespace helpers

// A float over time made of cubic Bezier segments between keys in time order.
class BezierCurveFloat
{
public:
    // First value before the first key, last value from the last key on, 0
    // without keys.
    f32 getValueAt(f32 t) const;
    f32 getValueAt(f64 t) const { return getValueAt(static_cast<f32>(t)); }

    // Appends the key count (int32), then per key six float32: time and value
    // of the key, of its in-point and of its out-point. False when the blob
    // refused a value (its error flags tell which).
    bool serializeToBlob(Blob& blob) const;
    // Takes that form from the front of the blob. A short or damaged form
    // (negative count, count beyond the bytes left, a value refused) leaves
    // no keys, returns false and sets the blob's sticky hasFailed().
    bool fillFromBlob(Blob& blob);

    // Size word of a curve in cooked data (the 32-bit layout of the key
    // vector), whatever this host's vector takes.
    static constexpr u32 s_cookedSize = 20;

    // The keys, each an object group.
    QAN_DECLARE_SERIALIZE()

    vector<KeyFloat> m_keys;
};

} // namespace QAN
