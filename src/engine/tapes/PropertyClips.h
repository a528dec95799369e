#pragma once

#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/Clip.h"

namespace QAN
{

// Clips that animate a property of their actors, one float curve per
// component with key times in ticks from the clip's start. A curve without
// keys leaves its component to the actor.

// Opacity of the actors.
class AlphaClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(AlphaClip, ClipWithActor, 64)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve;
};

// Red, green and blue of the actors' colour.
class ColorClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(ColorClip, ClipWithActor, 104)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_r;
    BezierCurveFloat m_curve_g;
    BezierCurveFloat m_curve_b;
};

// Scale of the actors (x, y), set directly.
class SizeClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(SizeClip, ClipWithActor, 84)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_x;
    BezierCurveFloat m_curve_y;
};

// The data of a size clip, played by its own player. Its blob form is the
// size clip's, type included: rebuilt from a blob it comes back as a SizeClip.
class ScaleClip : public SizeClip
{
    QAN_DECLARE_CLIP(ScaleClip, SizeClip, 84)

public:
    QAN_DECLARE_CLIP_PLAYING()
};

// Scale of the actors as a factor (x, y) of their initial scale.
class ProportionClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(ProportionClip, ClipWithActor, 84)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_x;
    BezierCurveFloat m_curve_y;
};

// Rotation of the actors per axis.
class RotationClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(RotationClip, ClipWithActor, 104)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_x;
    BezierCurveFloat m_curve_y;
    BezierCurveFloat m_curve_z;
};

// Position of the actors per axis, as offsets from their initial position.
class TranslationClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(TranslationClip, ClipWithActor, 104)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_x;
    BezierCurveFloat m_curve_y;
    BezierCurveFloat m_curve_z;
};

// Pivot of the actors' texture (x, y) and the anchor it is taken from.
class PivotClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(PivotClip, ClipWithActor, 88)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_pivot_curve_x;
    BezierCurveFloat m_pivot_curve_y;
    // Texture anchor of the actor's graphic (-1 none, 0 top left, 1 middle
    // centre, ... 9 custom).
    s32 m_selectedAnchor = 1;
};

// Base of the clips that drive one layer of the actors' material and, for
// the texture-coordinate clips, one modifier of that layer. Cooked, the
// layer ids come before the derived curves; in a blob, after them.
class MaterialGraphicClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(MaterialGraphicClip, ClipWithActor, 52)

public:
    // The layer ids as two s32 values.
    void serializeUvIdToBlob(Blob* blob) const;
    bool fillUvIdFromBlob(Blob* blob);

    u32 m_layerIdx = 0;
    u32 m_uvModifierIdx = 0;
};

// Diffuse alpha of the layer.
class MaterialGraphicDiffuseAlphaClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicDiffuseAlphaClip, MaterialGraphicClip, 72)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_a;
};

// Diffuse red, green and blue of the layer.
class MaterialGraphicDiffuseColorClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicDiffuseColorClip, MaterialGraphicClip, 112)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_r;
    BezierCurveFloat m_curve_g;
    BezierCurveFloat m_curve_b;
};

// Switches the layer on or off for the clip's time.
class MaterialGraphicEnableLayerClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicEnableLayerClip, MaterialGraphicClip, 56)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    s32 m_layerEnabled = 1;
};

// Rotation angle and pivot of the modifier, with rotation animation on.
class MaterialGraphicUVAnimRotationClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVAnimRotationClip, MaterialGraphicClip, 112)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_angle;
    BezierCurveFloat m_curve_PivotX;
    BezierCurveFloat m_curve_PivotY;
};

// Rotation angle and pivot of the modifier, with rotation animation off.
class MaterialGraphicUVRotationClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVRotationClip, MaterialGraphicClip, 112)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_angle;
    BezierCurveFloat m_curve_PivotX;
    BezierCurveFloat m_curve_PivotY;
};

// Scale (U, V) and scale pivot of the modifier.
class MaterialGraphicUVScaleClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVScaleClip, MaterialGraphicClip, 132)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_scaleU;
    BezierCurveFloat m_curve_scaleV;
    BezierCurveFloat m_curve_PivotX;
    BezierCurveFloat m_curve_PivotY;
};

// Translation of the modifier with translation animation on (scrolling).
class MaterialGraphicUVScrollClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVScrollClip, MaterialGraphicClip, 92)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_scrollU;
    BezierCurveFloat m_curve_scrollV;
};

// Translation (U, V) of the modifier with translation animation off.
class MaterialGraphicUVTranslationClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVTranslationClip, MaterialGraphicClip, 92)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_U;
    BezierCurveFloat m_curve_V;
};

} // namespace QAN
