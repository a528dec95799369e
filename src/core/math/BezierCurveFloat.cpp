#include "core/math/BezierCurveFloat.h"

#include "core/Blob.h"
#include "core/math/Bezier4.h"
#include "core/math/Mathf32.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

namespace
{
// One tagged 32-bit value in a blob: tag byte and word.
constexpr u32 BlobWordBytes = 5;
constexpr u32 BlobKeyBytes = 6 * BlobWordBytes;

// The blob's flags alone cannot tell whether one take succeeded: hasFailed()
// may stem from an earlier reader, and outside safe mode a success leaves the
// last-check flag as it was. A take that succeeded consumed its whole tagged
// word; a refused one takes nothing or only the tag.
bool tookWholeBlobWord(const Blob& blob, u32 bytesLeftBefore)
{
    return bytesLeftBefore - blob.getBytesLeft() == BlobWordBytes;
}

// Records a damaged form in the blob's sticky failure, so a reader that takes
// several objects and tests once at the end sees it: a take past the end is
// refused, sets the flags and consumes nothing.
void markBlobFailed(Blob& blob)
{
    blob.extract(blob.getBytesLeft(), 1);
}
} // namespace

namespace helpers
{
f32 interpolate(const KeyFloat& k0, const KeyFloat& k1, f32 t)
{
    const f32 t0 = k0.m_value.m_x;
    const f32 t1 = k1.m_value.m_x;
    f32 s = (t - t0) / (t1 - t0);
    f32 lo = 0.0f;
    f32 hi = 1.0f;
    Vec2d b;
    for (u32 i = 0; i < 20; ++i)
    {
        b = getBezierPosition(k0.m_value, k0.m_normalOut, k1.m_normalIn, k1.m_value, s);
        if (f32_Abs(b.m_x - t) < 0.001f)
            break;
        if (b.m_x < t)
            lo = s;
        else
            hi = s;
        s = 0.5f * (lo + hi);
    }
    return b.m_y;
}
} // namespace helpers

f32 BezierCurveFloat::getValueAt(f32 t) const
{
    const u32 count = m_keys.size();
    if (count == 0)
        return 0.0f;
    if (t < m_keys[0].m_value.m_x)
        return m_keys[0].m_value.m_y;
    if (t >= m_keys[count - 1].m_value.m_x)
        return m_keys[count - 1].m_value.m_y;
    u32 i = 0;
    while (i + 2 < count && m_keys[i + 1].m_value.m_x <= t)
        ++i;
    return helpers::interpolate(m_keys[i], m_keys[i + 1], t);
}

bool BezierCurveFloat::serializeToBlob(Blob& blob) const
{
    if (!blob.addInt32(blob.getSize(), static_cast<s32>(m_keys.size())))
        return false;
    for (const KeyFloat& key : m_keys)
    {
        const f32 fields[] = {key.m_value.m_x,    key.m_value.m_y,     key.m_normalIn.m_x,
                              key.m_normalIn.m_y, key.m_normalOut.m_x, key.m_normalOut.m_y};
        for (f32 field : fields)
        {
            if (!blob.addFloat32(blob.getSize(), field))
                return false;
        }
    }
    return true;
}

bool BezierCurveFloat::fillFromBlob(Blob& blob)
{
    m_keys.clear();
    u32 left = blob.getBytesLeft();
    const s32 count = blob.extractInt32(0);
    if (!tookWholeBlobWord(blob, left))
        return false;
    if (count == 0)
        return true;
    // The count is outside data: checked against the bytes left before
    // anything is allocated.
    if (count < 0 || static_cast<u32>(count) > blob.getBytesLeft() / BlobKeyBytes)
    {
        markBlobFailed(blob);
        return false;
    }
    m_keys.resize(static_cast<u32>(count));
    for (KeyFloat& key : m_keys)
    {
        f32* const fields[] = {&key.m_value.m_x,    &key.m_value.m_y,     &key.m_normalIn.m_x,
                               &key.m_normalIn.m_y, &key.m_normalOut.m_x, &key.m_normalOut.m_y};
        for (f32* field : fields)
        {
            left = blob.getBytesLeft();
            *field = blob.extractFloat32(0);
            if (!tookWholeBlobWord(blob, left))
            {
                // Half a curve would animate wrongly without notice.
                m_keys.clear();
                return false;
            }
        }
    }
    return true;
}


QAN_IMPLEMENT_SERIALIZE(KeyFloat)

void KeyFloat::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_value);
    QAN_SERIALIZE_MEMBER(m_normalIn);
    QAN_SERIALIZE_MEMBER(m_normalOut);
}

QAN_IMPLEMENT_SERIALIZE(BezierCurveFloat)

void BezierCurveFloat::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_keys);
}

} // namespace QAN
