#pragma once

#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/SubAnimSet.h"

namespace QAN
{

class AnimMarkerEvent;

// A sub-animation asked to play, with its blend weight.
struct SubAnimToPlay
{
    StringID m_name;
    f32 m_weight = 1.0f;
    s32 m_usePlayRate = 1;
};
// The skeletal animation component, as far as binds reach into it: whether
// it is loaded and has evaluated a frame, its bones by name, and the two
// flags a bone bind sets so that the bone is evaluated every frame. The
// evaluation itself belongs to the animation; this base holds no skeleton,
// so it finds no bone. What plays is chosen in two steps: the sub-animations
// are gathered (reset, add) and then committed as the playing set, so that a
// frame never shows a half-built choice.
class AnimLightComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimLightComponent, GraphicComponent)

public:
    virtual bool isLoaded() const { return false; }
    // The bone index of the name, or -1.
    virtual s32 getBoneIndex(const StringID& /*name*/) const { return -1; }
    // Null for an index without a bone.
    virtual AnimBoneDyn* getBone(u32 /*index*/) const { return nullptr; }
    // The bone's position in the world at the actor's depth; false, with
    // nothing written, before the animation is loaded or for no such bone.
    // Bones carry no length here, so their end point is their start.
    bool getBonePos(u32 index, Vec3d& pos, int end) const;

    void resetSubAnimsToPlay() { m_pendingSubAnims.clear(); }
    void addSubAnimToPlay(const StringID& name, f32 weight, int usePlayRate);
    void commitSubAnimsToPlay() { m_playingSubAnims = m_pendingSubAnims; }
    void setPlayRate(f32 rate) { m_playRate = rate; }
    void setAnimLoop(int loop) { m_animLoop = loop; }
    // Jumps to that frame; markers crossed are not reported when `events`
    // is null.
    void setCurFrame(f32 frame, vector<AnimMarkerEvent*>* events = nullptr);
    const SubAnimSet& getSubAnimSet() const { return m_subAnimSet; }
    // The template's animation played when nothing else asks.
    const StringID& getDefaultAnimation() const { return m_defaultAnimation; }
    // Drawing on or off; the animation keeps playing either way.
    void enableDraw(bool enable) { m_drawEnabled = enable ? 1 : 0; }
    // Per-instance 2D offset added to the template's position offset.
    void setInstancePositionOffset(const Vec2d& offset) { m_instancePositionOffset = offset; }
    // Extra 2D scale of the drawn animation.
    void setScaleMultiplier(const Vec2d& scale) { m_scaleMultiplier = scale; }

    SubAnimSet m_subAnimSet;
    StringID m_defaultAnimation;
    vector<SubAnimToPlay> m_pendingSubAnims;
    vector<SubAnimToPlay> m_playingSubAnims;
    f32 m_playRate = 1.0f;
    s32 m_animLoop = 1;
    f32 m_curFrame = 0.0f;
    // Non-empty once a frame has been evaluated.
    vector<u32> m_currentFrameSubAnims;
    Vec2d m_instancePositionOffset = Vec2d(0.0f, 0.0f);
    Vec2d m_scaleMultiplier = Vec2d(1.0f, 1.0f);
    u32 m_drawEnabled : 1 = 1;
    u32 m_forceSynchro : 1 = 0;
    u32 m_disableVisiblePrediction : 1 = 0;
};

} // namespace QAN
