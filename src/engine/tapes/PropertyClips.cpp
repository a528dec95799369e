/*
 * Implements the clips that animate a property of their actors, most of whose data is a set of
 * Bezier curves, and the material clips that also carry a layer and a UV modifier index. Each
 * class has two forms: SerializeImpl for the serializer, and a blob pair that writes and reads the
 * same fields in the same order. Neither form stores field names in the blob, so the curve order
 * is the format. Every read starts with the ClipWithActor part and stops at the first failure. The
 * clip type is not written here; ClipFactory consumes it before fillFromBlob runs.
 */
#include "engine/tapes/PropertyClips.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/ClipPlayers.h"

#include <initializer_list>

namespace QAN
{

namespace PropertyClipForms
{
// Visits the curves in list order, without names. Pointers are passed because the elements of an
// initializer_list are const copies, and the serializer has to work on the clip's own curves.
void serializeCurves(CSerializerObject* serializer, u32 flags, std::initializer_list<BezierCurveFloat*> curves)
{
    for (BezierCurveFloat* curve : curves)
        serializer->SerializeObject(nullptr, *curve, flags);
}

// Writes the curves back to back with no count, so the reader must pass a list of the same length
// and order.
void curvesToBlob(Blob* blob, std::initializer_list<const BezierCurveFloat*> curves)
{
    for (const BezierCurveFloat* curve : curves)
        curve->serializeToBlob(*blob);
}

// Fills the curves in place and stops at the first one that fails. The curves before it keep what
// they read and those after it keep their earlier values, so a clip that returned false may be
// partly filled.
bool curvesFromBlob(Blob* blob, std::initializer_list<BezierCurveFloat*> curves)
{
    for (BezierCurveFloat* curve : curves)
        if (!curve->fillFromBlob(*blob))
            return false;
    // Also covers an empty list and a blob that had already failed before the call.
    return !blob->hasFailed();
}
} // namespace PropertyClipForms

// ---------------------------------------------------------------- AlphaClip

QAN_IMPLEMENT_CLIP(AlphaClip)
QAN_IMPLEMENT_CLIP_PLAYING(AlphaClip, ClipType::Alpha, AlphaClipPlayer)

void AlphaClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The parent goes first, here and in the classes below, so that the inherited fields come
    // ahead of the clip's own.
    QAN_SERIALIZE_PARENT(ClipWithActor);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve});
}

void AlphaClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve});
}

// The base part must be taken first: it moves the front of the blob past the common fields and the
// actor paths, to where the curve begins.
bool AlphaClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve}))
        return false;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- ColorClip

QAN_IMPLEMENT_CLIP(ColorClip)
QAN_IMPLEMENT_CLIP_PLAYING(ColorClip, ClipType::Color, ColorClipPlayer)

void ColorClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    // Red, green, blue is the order in all three methods of this class. Swapping two curves in
    // only one of them would exchange the channels without any read failing, since the curves
    // share one type.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_r, &m_curve_g, &m_curve_b});
}

void ColorClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_r, &m_curve_g, &m_curve_b});
}

// If the green curve is damaged, red already holds its new value while green's state is up to the
// curve and blue is untouched.
bool ColorClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_r, &m_curve_g, &m_curve_b}))
        return false;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- SizeClip

QAN_IMPLEMENT_CLIP(SizeClip)
QAN_IMPLEMENT_CLIP_PLAYING(SizeClip, ClipType::Size, SizeClipPlayer)

void SizeClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    // ScaleClip reaches this through its parent call, so a field added here becomes part of its
    // data too.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_x, &m_curve_y});
}

// ScaleClip does not override the blob pair, so this is its blob form as well.
void SizeClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_x, &m_curve_y});
}

bool SizeClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_x, &m_curve_y}))
        return false;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- ScaleClip

QAN_IMPLEMENT_CLIP(ScaleClip)
QAN_IMPLEMENT_CLIP_PLAYING(ScaleClip, ClipType::Size, ScaleClipPlayer)

void ScaleClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // Adds no fields of its own. Its getType also gives ClipType::Size, so in blob form it cannot
    // be told from a SizeClip, and ClipFactory builds a SizeClip for it. Only the player it
    // creates and its class identity differ.
    QAN_SERIALIZE_PARENT(SizeClip);
}

// ---------------------------------------------------------------- ProportionClip

QAN_IMPLEMENT_CLIP(ProportionClip)
QAN_IMPLEMENT_CLIP_PLAYING(ProportionClip, ClipType::Proportion, ProportionClipPlayer)

void ProportionClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    // The same two curves as SizeClip, but the class is not derived from it, so a change to one
    // layout does not carry over to the other.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_x, &m_curve_y});
}

// The bytes are laid out as for a SizeClip; only the type in front, 15 here against 17 there,
// tells a reader which class to build.
void ProportionClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_x, &m_curve_y});
}

bool ProportionClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_x, &m_curve_y}))
        return false;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- RotationClip

QAN_IMPLEMENT_CLIP(RotationClip)
QAN_IMPLEMENT_CLIP_PLAYING(RotationClip, ClipType::Rotation, RotationClipPlayer)

void RotationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    // Three curves, in x, y, z order, where the size and proportion clips have two.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_x, &m_curve_y, &m_curve_z});
}

void RotationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_x, &m_curve_y, &m_curve_z});
}

// Reading this form as a two-curve clip would leave the z curve at the front of the blob, and the
// next clip's type would then be read from the wrong place.
bool RotationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_x, &m_curve_y, &m_curve_z}))
        return false;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- TranslationClip

QAN_IMPLEMENT_CLIP(TranslationClip)
QAN_IMPLEMENT_CLIP_PLAYING(TranslationClip, ClipType::Translation, TranslationClipPlayer)

void TranslationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    // Same curve layout as RotationClip, kept apart by the clip type: 23 here, 16 there.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_x, &m_curve_y, &m_curve_z});
}

void TranslationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_x, &m_curve_y, &m_curve_z});
}

// Reports success only when the actor paths and all three curves were read; on false the caller
// should not go on to another clip, as the blob's failure is sticky.
bool TranslationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_x, &m_curve_y, &m_curve_z}))
        return false;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- PivotClip

QAN_IMPLEMENT_CLIP(PivotClip)
QAN_IMPLEMENT_CLIP_PLAYING(PivotClip, ClipType::Pivot, PivotClipPlayer)

void PivotClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_pivot_curve_x, &m_pivot_curve_y});
    // The begin and end calls form a pair around the enum value; no enumerators are listed between
    // them.
    serializer->SerializeEnumBegin(nullptr, m_selectedAnchor);
    serializer->SerializeEnumEnd();
}

void PivotClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_pivot_curve_x, &m_pivot_curve_y});
    // The anchor follows both curves, and fillFromBlob has to take it at the same place.
    blob->addInt32(blob->getSize(), m_selectedAnchor);
}

bool PivotClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_pivot_curve_x, &m_pivot_curve_y}))
        return false;
    // The value is assigned before the failure test, so after a false return the anchor is not to
    // be relied on.
    m_selectedAnchor = blob->extractInt32(0);
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- MaterialGraphicClip

QAN_IMPLEMENT_CLIP(MaterialGraphicClip)

void MaterialGraphicClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    // In this form both indexes come before the curves of the derived class, because derived
    // classes serialize their parent first. The blob form puts them after the curves, so the two
    // orders must not be mixed up.
    QAN_SERIALIZE_MEMBER(m_layerIdx);
    QAN_SERIALIZE_MEMBER(m_uvModifierIdx);
}

// A separate helper rather than an override of serializeToBlob, so that each derived class can
// place the indexes after its curves. For the same reason those classes call ClipWithActor's blob
// methods directly.
void MaterialGraphicClip::serializeUvIdToBlob(Blob* blob) const
{
    // The blob call takes signed values, so the unsigned index is cast on the way out and back
    // again on the way in. The bits survive: 0xFFFFFFFF is written as -1 and read back as
    // 4294967295.
    blob->addInt32(blob->getSize(), s32(m_layerIdx));
    blob->addInt32(blob->getSize(), s32(m_uvModifierIdx));
}

// Counterpart of serializeUvIdToBlob, layer first. One test after both takes is enough because a
// failed take leaves the blob failed; its result is also the final result of the derived readers
// that end with this call.
bool MaterialGraphicClip::fillUvIdFromBlob(Blob* blob)
{
    m_layerIdx = u32(blob->extractInt32(0));
    m_uvModifierIdx = u32(blob->extractInt32(0));
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- MaterialGraphicDiffuseAlphaClip

QAN_IMPLEMENT_CLIP(MaterialGraphicDiffuseAlphaClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicDiffuseAlphaClip, ClipType::MaterialGraphicDiffuseAlpha, MaterialGraphicDiffuseAlphaClipPlayer)

void MaterialGraphicDiffuseAlphaClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    // Comes after the two indexes written by the parent, unlike in the blob.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_a});
}

void MaterialGraphicDiffuseAlphaClip::serializeToBlob(Blob* blob) const
{
    // Goes straight to ClipWithActor, past MaterialGraphicClip, since the indexes are added by
    // hand after the curve.
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_a});
    serializeUvIdToBlob(blob);
}

bool MaterialGraphicDiffuseAlphaClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_a}))
        return false;
    // The indexes are the last fields, so this result covers the whole clip.
    return fillUvIdFromBlob(blob);
}

// ---------------------------------------------------------------- MaterialGraphicDiffuseColorClip

QAN_IMPLEMENT_CLIP(MaterialGraphicDiffuseColorClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicDiffuseColorClip, ClipType::MaterialGraphicDiffuseColor, MaterialGraphicDiffuseColorClipPlayer)

void MaterialGraphicDiffuseColorClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_r, &m_curve_g, &m_curve_b});
}

void MaterialGraphicDiffuseColorClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    // The same curve order as ColorClip; the two blob forms differ by the indexes that follow.
    PropertyClipForms::curvesToBlob(blob, {&m_curve_r, &m_curve_g, &m_curve_b});
    serializeUvIdToBlob(blob);
}

// The indexes are reached only when all three curves were read, since they start where the blue
// curve ends.
bool MaterialGraphicDiffuseColorClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_r, &m_curve_g, &m_curve_b}))
        return false;
    return fillUvIdFromBlob(blob);
}

// ---------------------------------------------------------------- MaterialGraphicEnableLayerClip

QAN_IMPLEMENT_CLIP(MaterialGraphicEnableLayerClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicEnableLayerClip, ClipType::MaterialGraphicEnableLayer, MaterialGraphicEnableLayerClipPlayer)

void MaterialGraphicEnableLayerClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    QAN_SERIALIZE_MEMBER(m_layerEnabled);
}

// With no curves to write, the indexes come right after the actor paths and the flag comes last.
void MaterialGraphicEnableLayerClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    serializeUvIdToBlob(blob);
    blob->addBool(blob->getSize(), m_layerEnabled);
}

bool MaterialGraphicEnableLayerClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    // Unlike in the other material clips this is not the last step, so a failure has to return
    // before the flag is taken.
    if (!fillUvIdFromBlob(blob))
        return false;
    // Stored as exactly 1 or 0, whatever the member held when the clip was written.
    m_layerEnabled = blob->extractBool(0) ? 1 : 0;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- MaterialGraphicUVAnimRotationClip

QAN_IMPLEMENT_CLIP(MaterialGraphicUVAnimRotationClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVAnimRotationClip, ClipType::MaterialGraphicUVAnimRotation, MaterialGraphicUVAnimRotationClipPlayer)

void MaterialGraphicUVAnimRotationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    // The angle comes first and then the pivot pair; the blob methods below keep that order.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY});
}

void MaterialGraphicUVAnimRotationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY});
    serializeUvIdToBlob(blob);
}

// Takes three curves and two indexes. MaterialGraphicUVRotationClip has the same layout, so wrong
// types would go unnoticed here: 9 stands for this class and 10 for that one.
bool MaterialGraphicUVAnimRotationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY}))
        return false;
    return fillUvIdFromBlob(blob);
}

// ---------------------------------------------------------------- MaterialGraphicUVRotationClip

QAN_IMPLEMENT_CLIP(MaterialGraphicUVRotationClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVRotationClip, ClipType::MaterialGraphicUVRotation, MaterialGraphicUVRotationClipPlayer)

void MaterialGraphicUVRotationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    // Repeats the layout of the UV anim rotation clip without sharing a base for it, so a change
    // to the format of one leaves the other as it is.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY});
}

void MaterialGraphicUVRotationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY});
    serializeUvIdToBlob(blob);
}

// A failure in a pivot curve leaves the new angle in place but returns before the indexes are
// touched.
bool MaterialGraphicUVRotationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_angle, &m_curve_PivotX, &m_curve_PivotY}))
        return false;
    return fillUvIdFromBlob(blob);
}

// ---------------------------------------------------------------- MaterialGraphicUVScaleClip

QAN_IMPLEMENT_CLIP(MaterialGraphicUVScaleClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVScaleClip, ClipType::MaterialGraphicUVScale, MaterialGraphicUVScaleClipPlayer)

void MaterialGraphicUVScaleClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    // Four curves: the scale pair, then the pivot pair. The rotation clips have a single angle
    // ahead of the same pivot pair.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_scaleU, &m_curve_scaleV, &m_curve_PivotX, &m_curve_PivotY});
}

void MaterialGraphicUVScaleClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_scaleU, &m_curve_scaleV, &m_curve_PivotX, &m_curve_PivotY});
    serializeUvIdToBlob(blob);
}

// Leaving out a curve here would make the next read start inside the curve data, so this list has
// to name all four in the order serializeToBlob wrote them.
bool MaterialGraphicUVScaleClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_scaleU, &m_curve_scaleV, &m_curve_PivotX, &m_curve_PivotY}))
        return false;
    return fillUvIdFromBlob(blob);
}

// ---------------------------------------------------------------- MaterialGraphicUVScrollClip

QAN_IMPLEMENT_CLIP(MaterialGraphicUVScrollClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVScrollClip, ClipType::MaterialGraphicUVScroll, MaterialGraphicUVScrollClipPlayer)

void MaterialGraphicUVScrollClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    // U before V, with no pivot curves in this class.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_scrollU, &m_curve_scrollV});
}

void MaterialGraphicUVScrollClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_scrollU, &m_curve_scrollV});
    serializeUvIdToBlob(blob);
}

// The resulting layout is two curves and then two indexes, which the UV translation clip shares;
// type 12 selects this class and 13 the other.
bool MaterialGraphicUVScrollClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_scrollU, &m_curve_scrollV}))
        return false;
    return fillUvIdFromBlob(blob);
}

// ---------------------------------------------------------------- MaterialGraphicUVTranslationClip

QAN_IMPLEMENT_CLIP(MaterialGraphicUVTranslationClip)
QAN_IMPLEMENT_CLIP_PLAYING(MaterialGraphicUVTranslationClip, ClipType::MaterialGraphicUVTranslation, MaterialGraphicUVTranslationClipPlayer)

void MaterialGraphicUVTranslationClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicClip);
    // Same shape as the scroll clip, though the two classes are siblings and each keeps its own
    // curves.
    PropertyClipForms::serializeCurves(serializer, flags, {&m_curve_U, &m_curve_V});
}

void MaterialGraphicUVTranslationClip::serializeToBlob(Blob* blob) const
{
    ClipWithActor::serializeToBlob(blob);
    PropertyClipForms::curvesToBlob(blob, {&m_curve_U, &m_curve_V});
    serializeUvIdToBlob(blob);
}

// Follows the common order of the material clips that have curves: actor part, curves, indexes. A
// new field added at the end would need its own step after fillUvIdFromBlob, as in the enable
// layer clip.
bool MaterialGraphicUVTranslationClip::fillFromBlob(Blob* blob)
{
    if (!ClipWithActor::fillFromBlob(blob))
        return false;
    if (!PropertyClipForms::curvesFromBlob(blob, {&m_curve_U, &m_curve_V}))
        return false;
    return fillUvIdFromBlob(blob);
}

} // namespace QAN
