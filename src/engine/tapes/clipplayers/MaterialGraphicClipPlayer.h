#pragma once

#include "core/Color.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"

namespace QAN
{

struct GFX_MATERIAL;
struct MaterialLayer;
class UVModifier;

// What one update of a material clip writes; each player passes its own.
struct MaterialGraphicParams
{
};

struct MaterialGraphicParams_AlphaColor : MaterialGraphicParams
{
    Color color;
};

struct MaterialGraphicParams_Color : MaterialGraphicParams
{
    FrameValue3 color;
};

struct MaterialGraphicParams_Enable : MaterialGraphicParams
{
    s32 enable = 0;
};

struct MaterialGraphicParams_Translation : MaterialGraphicParams
{
    FrameValue2 uv;
};

struct MaterialGraphicParams_Scroll : MaterialGraphicParams
{
    s32 enable = 0;
    FrameValue2 uv;
};

struct MaterialGraphicParams_Rotation : MaterialGraphicParams
{
    FrameValue1 angle;
    FrameValue2 pivot;
};

struct MaterialGraphicParams_AnimRotation : MaterialGraphicParams
{
    FrameValue1 angle;
    FrameValue2 pivot;
    s32 enable = 0;
};

struct MaterialGraphicParams_Scale : MaterialGraphicParams
{
    FrameValue2 uv;
    FrameValue2 pivot;
};

// Base of the players that drive one layer (or one texture-coordinate
// modifier of it) of the targets' materials: the material graphic's and the
// current mesh element's. A layer or modifier index the material does not
// have skips that material.
class MaterialGraphicClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER_CLASS(MaterialGraphicClipPlayer, ClipPlayerWithActor)

public:
    virtual void applyValue(MaterialLayer&, MaterialGraphicParams*) {}
    virtual void applyValue(UVModifier&, MaterialGraphicParams*) {}

    void forEachMaterialLayer(MaterialGraphicParams* params);
    void forEachUvModifier(MaterialGraphicParams* params);

protected:
    // The clip's layer of that material, or null when the index is past its
    // layers.
    MaterialLayer* layerOf(GFX_MATERIAL* material) const;

private:
    // The clip's layer of every target's material graphic, then of its mesh.
    template <typename Fn>
    void forEachLayer(Fn&& fn);
};

} // namespace QAN
