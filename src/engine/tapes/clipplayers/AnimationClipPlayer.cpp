/*
 * Poses the targets from tape time instead of letting their animation advance. An update turns the
 * local time into a frame number through frameAt, then restarts the clip's sub-animation, frozen
 * on that frame. Because the frame depends only on the time and the clip's data, seeking or
 * playing backwards needs no history. A reinit hands the targets back to their default animation.
 */
#include "engine/tapes/clipplayers/AnimationClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/tapes/clips/AnimationClip.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(AnimationClipPlayer)

namespace AnimationPlaying
{
// One frame of a 60 Hz animation, as the animation data counts it.
constexpr f32 FrameSeconds = 0.016666668f;

// Truncation toward zero kept inside the s32 range (times and rates come
// from data).
s32 truncateToS32(f64 value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // and never reaches the cast.
    if (!(value > -2147483648.0))
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return s32(value);
}

// The loaded animation component of a loaded actor, else null.
AnimLightComponent* loadedAnimation(Actor* actor)
{
    if (!actor->isPhysicalReady())
        return nullptr;
    AnimLightComponent* anim = actor->GetComponent<AnimLightComponent>();
    return anim && anim->isLoaded() ? anim : nullptr;
}
} // namespace AnimationPlaying

u32 AnimationClipPlayer::frameAt(f64 localTime, f32 length, f32 playRate, s32 startFrame, bool loop)
{
    // Rounded to the nearest frame, since the float division can land just under a whole number:
    // 0.5 s gives 30 frames, not 29.
    const s32 frameCount = AnimationPlaying::truncateToS32(std::floor(length / AnimationPlaying::FrameSeconds + 0.5f));
    if (frameCount <= 0)
        return 0;
    const f64 ticks = std::trunc(localTime);
    // The fraction of a tick is dropped before the rate applies, and 0.5 rounds the positive sum:
    // time 10.7, rate 0.25 and start frame 3 give 0.5 + 2.5 + 3 = 6.
    const s32 frame = AnimationPlaying::truncateToS32(0.5 + ticks * f64(playRate) + f64(startFrame));
    if (loop)
        return u32(frame) % u32(frameCount);
    // The upper bound is the frame count itself: with 30 frames, frame 30 stays 30 here, while
    // looping wraps it to 0.
    return u32(frame < 0 ? 0 : (frame > frameCount ? frameCount : frame));
}

void AnimationClipPlayer::update(f64 localTime)
{
    const AnimationClip* clip = DynamicCast<AnimationClip>(m_clip);
    if (!clip)
        return;
    for (Actor* actor : updateActorArray())
    {
        AnimLightComponent* anim = AnimationPlaying::loadedAnimation(actor);
        if (!anim)
            continue;
        const SubAnim* subAnim = anim->getSubAnimSet().getSubAnim(clip->m_animName);
        if (!subAnim)
            continue;
        const u32 frame =
            frameAt(localTime, subAnim->m_template->m_stop - subAnim->m_template->m_start, clip->m_playRate, clip->m_startFrame, clip->m_loop != 0);
        anim->resetSubAnimsToPlay();
        anim->addSubAnimToPlay(clip->m_animName, 1.0f, 1);
        // Rate zero and no looping keep the pose on the frame set below until the next update.
        anim->setPlayRate(0.0f);
        anim->setAnimLoop(0);
        anim->setCurFrame(f32(frame), nullptr);
        anim->commitSubAnimsToPlay();
    }
}

void AnimationClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    for (Actor* actor : updateActorArray())
    {
        AnimLightComponent* anim = AnimationPlaying::loadedAnimation(actor);
        if (!anim)
            continue;
        const StringID& name = anim->getDefaultAnimation();
        // Without a default sub-animation in the set, the target keeps whatever the clip last set
        // on it.
        if (!anim->getSubAnimSet().getSubAnim(name))
            continue;
        anim->resetSubAnimsToPlay();
        anim->addSubAnimToPlay(name, 1.0f, 1);
        anim->setPlayRate(1.0f);
        anim->setAnimLoop(1);
        anim->setCurFrame(0.0f, nullptr);
        anim->commitSubAnimsToPlay();
    }
}

} // namespace QAN
