/*
 * Moves a playback time through one clip's span and samples the clip's user properties there.
 * Choosing an index copies loop, rate and direction from the clip's description and puts the time
 * back at its start. updateTime then derives a new time from dt or the procedural cursor and hands
 * it to setTime, which wraps or clamps it. The finish test, the played fraction and the property
 * sampling read the stored time, so they reflect an update only after updateTime has run.
 */
#include "engine/animation3D/Animation3DPlayerNode.h"

#include "engine/animation3D/Animation3DInfo.h"
#include "engine/animation3D/Animation3DSet.h"

#include <cmath>

namespace QAN
{

namespace
{
// x brought into [0, length): a remainder at either end counts as 0.
f32 wrapInto(f32 x, f32 length)
{
    // The floor lifts negative values too: x = -0.25 with length 2 gives -0.25 - 2 * -1 = 1.75.
    f32 r = x - length * std::floor(x / length);
    // The negated test also catches NaN and a remainder that rounding has pushed up to length.
    if (!(r > 0.0f && r < length))
        r = 0.0f;
    return r;
}
} // namespace

void Animation3DPlayerNode::setAnimation3DIndex(int index)
{
    m_animation3DIndex = index;
    const Animation3DInfo* info = getAnimation3DInfo();
    if (!info || !info->m_template)
        return;
    const Animation3DInfo_Template& desc = *info->m_template;
    // This only raises the flag: a node that is already procedural stays so whichever clip is
    // chosen.
    m_procedural = m_procedural || desc.m_sync != 0;
    m_looped = desc.m_loop != 0;
    m_playRate = desc.m_playRate;
    m_reversed = desc.m_reversed != 0;
    resetTime();
}

Animation3DInfo* Animation3DPlayerNode::getAnimation3DInfo() const
{
    if (!m_animation3DSet || m_animation3DIndex < 0)
        return nullptr;
    Animation3DInfo* info = m_animation3DSet->getAnimation3DInfo(m_animation3DIndex);
    // An entry without a description counts as no clip, so callers may use m_template after a
    // single null check.
    return info && info->m_template ? info : nullptr;
}

f32 Animation3DPlayerNode::getStartTime() const
{
    const Animation3DInfo* info = getAnimation3DInfo();
    if (!info)
        return 0.0f;
    return m_reversed ? info->m_template->m_stop : info->m_template->m_start;
}

void Animation3DPlayerNode::resetTime()
{
    m_time = getStartTime();
    m_userProperties.clear();
}

void Animation3DPlayerNode::updateTime(f32 dt)
{
    const Animation3DInfo* info = getAnimation3DInfo();
    if (!info)
        return;
    const Animation3DInfo_Template& desc = *info->m_template;
    m_reachEndAnim = false;
    if (m_procedural)
    {
        setTime(m_proceduralCursor * (desc.m_stop - desc.m_start));
        return;
    }
    dt *= desc.m_playRate;
    setTime(desc.m_reversed ? m_time - dt : m_time + dt);
}

void Animation3DPlayerNode::setTime(f32 t)
{
    const Animation3DInfo* info = getAnimation3DInfo();
    if (!info)
        return;
    const f32 start = info->m_template->m_start;
    const f32 stop = info->m_template->m_stop;
    const f32 length = stop - start;
    m_time = t;
    // A clip of one frame has no length to wrap in: it stays on its frame.
    if (!(length > 0.0f))
    {
        if (t >= stop || t <= start)
            m_time = start;
        return;
    }
    // With a looping clip from 0 to 2, forward 2.25 becomes 0.25 and reversed -0.25 becomes 1.75.
    if (!m_reversed && t >= stop)
        m_time = m_looped ? start + wrapInto(t - start, length) : stop;
    else if (m_reversed && t <= start)
        m_time = m_looped ? start + wrapInto(t + length - start, length) : start;
}

bool Animation3DPlayerNode::isAnimation3DFinished() const
{
    const Animation3DInfo* info = getAnimation3DInfo();
    if (!info)
        return true;
    const f64 frequency = info->m_template->getFrequency();
    if (!(frequency > 0.0))
        return true;
    // Comparing rounded frames absorbs time error: at 30 frames per second 1.99 s gives
    // floor(60.2) = 60, the same frame as a stop at 2 s.
    const auto frame = [frequency](f32 x) { return std::floor(0.5 + f64(x) * frequency); };
    if (m_reversed)
        return frame(info->m_template->m_start) >= frame(m_time);
    return frame(info->m_template->m_stop) <= frame(m_time);
}

f32 Animation3DPlayerNode::calculateT() const
{
    const Animation3DInfo* info = getAnimation3DInfo();
    if (!info)
        return 0.0f;
    const f32 length = info->m_template->m_stop - info->m_template->m_start;
    if (!(length > 0.0f))
        return 0.0f;
    return std::fabs(m_time - getStartTime()) / length;
}

void Animation3DPlayerNode::updateProperties(vector<UserPropertyKey>& work)
{
    const Animation3DInfo* info = getAnimation3DInfo();
    if (!info)
        return;
    // Saved before the clip is checked, so when sampling is not possible the previous and current
    // values end up equal.
    m_previousUserProperties = m_userProperties;
    const Animation3D* clip = info->m_template->getAnimation3D();
    const f64 frequency = info->m_template->getFrequency();
    if (!clip || !(frequency > 0.0))
        return;
    const f64 frame = std::floor(0.5 + f64(m_time) * frequency);
    // A negative frame is clamped first, since converting it to unsigned would be undefined.
    clip->computeUserProperties(work, frame > 0.0 ? static_cast<unsigned>(frame) : 0u);
    m_userProperties = work;
}

void Animation3DPlayerNode::free()
{
    m_userProperties = vector<UserPropertyKey>();
    m_previousUserProperties = vector<UserPropertyKey>();
}

} // namespace QAN
