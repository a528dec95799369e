/*
 * Runs a caller's list of curves through the serializer, into a blob or out of one. The helpers
 * keep no state, and the pointers must not be null.
 */
#include "engine/tapes/clips/PropertyClipForms.h"

#include "core/Blob.h"
#include "core/math/BezierCurveFloat.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

namespace PropertyClipForms
{
void serializeCurves(CSerializerObject* serializer, u32 flags, std::initializer_list<BezierCurveFloat*> curves)
{
    for (BezierCurveFloat* curve : curves)
        serializer->SerializeObject(nullptr, *curve, flags);
}

void curvesToBlob(Blob* blob, std::initializer_list<const BezierCurveFloat*> curves)
{
    for (const BezierCurveFloat* curve : curves)
        curve->serializeToBlob(*blob);
}

bool curvesFromBlob(Blob* blob, std::initializer_list<BezierCurveFloat*> curves)
{
    // With three curves and a failure at the second, the first is already filled and the third is
    // left as it was.
    for (BezierCurveFloat* curve : curves)
        if (!curve->fillFromBlob(*blob))
            return false;
    return !blob->hasFailed();
}
} // namespace PropertyClipForms

} // namespace QAN
