#pragma once

#include "core/Types.h"

#include <initializer_list>

namespace QAN
{

class BezierCurveFloat;
class Blob;
class CSerializerObject;

// The curves of a property clip in both forms, in the order given: cooked,
// each curve an embedded object; in a blob, each curve's own form.
namespace PropertyClipForms
{
void serializeCurves(CSerializerObject* serializer, u32 flags, std::initializer_list<BezierCurveFloat*> curves);
void curvesToBlob(Blob* blob, std::initializer_list<const BezierCurveFloat*> curves);
// False when a curve's form is short or damaged.
bool curvesFromBlob(Blob* blob, std::initializer_list<BezierCurveFloat*> curves);
} // namespace PropertyClipForms

} // namespace QAN
