#pragma once

#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "engine/actors/components/graphiccomponent.h"

namespace QAN
{

class StringID;

// One evaluated bone of a skeletal animation: its position relative to the
// actor's position, its x axis and its alpha.
struct AnimBoneDyn
{
    Vec2d m_Pos = Vec2d(0.f, 0.f);
    Vec2d m_XAxe = Vec2d(1.f, 0.f);
    f32 m_Alpha = 1.f;
};

// The skeletal animation component, as far as binds reach into it: whether
// it is loaded and has evaluated a frame, its bones by name, and the two
// flags a bone bind sets so that the bone is evaluated every frame. The
// evaluation itself belongs to the animation; this base holds no skeleton,
// so it finds no bone.
class AnimLightComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimLightComponent, GraphicComponent)

public:
    virtual bool isLoaded() const { return false; }
    // The bone index of the name, or -1.
    virtual s32 getBoneIndex(const StringID& /*name*/) const { return -1; }
    // Null for an index without a bone.
    virtual AnimBoneDyn* getBone(u32 /*index*/) const { return nullptr; }

    // Non-empty once a frame has been evaluated.
    vector<u32> m_currentFrameSubAnims;
    u32 m_forceSynchro : 1 = 0;
    u32 m_disableVisiblePrediction : 1 = 0;
};

} // namespace QAN
