/*
 * Moves a playback time through a sub-animation's range and works out which frames the move
 * crossed, so that the markers in them can be reported. setSubAnimIndex copies the timing from the
 * template and places the cursor. updateAnimTime then turns the frame time, the procedural cursor
 * or the music's bar position into a new time and hands it to setCurTime, which wraps or stops it
 * and collects the marker copies. Times are in seconds, but the range ends are compared as whole
 * 60 Hz frames.
 */
#include "engine/animation/SubAnimFrameInfo.h"

#include "core/math/Seeder.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/Metronome.h"
#include "engine/sound/MetronomeManager.h"

#include <cmath>

namespace QAN
{

namespace
{
// The remainder of x by a positive duration, in [0, duration); the rounding
// ends (0 or the duration itself) count as 0.
f32 wrapInside(f32 x, f32 duration)
{
    // floor rounds towards minus infinity, so a negative x also lands in the range: -0.25 with a
    // duration of 1 gives -0.25 + 1 = 0.75.
    const f32 r = x - duration * std::floor(x / duration);
    // Rounding can yield the duration itself: a tiny negative x plus 1 is exactly 1 in f32.
    return r <= 0.f || r >= duration ? 0.f : r;
}
} // namespace

QAN_IMPLEMENT_SERIALIZE(SubAnimFrameInfo)

void SubAnimFrameInfo::SerializeImpl(CSerializerObject* serializer, u32)
{
    // The set pointer, the direction and the last intervals stay out of the data; setSubAnimIndex
    // takes the direction from the template again.
    QAN_SERIALIZE_MEMBER(m_subAnimIndex);
    QAN_SERIALIZE_MEMBER(m_proceduralCursor);
    QAN_SERIALIZE_MEMBER(m_currentPlayRate);
    QAN_SERIALIZE_MEMBER(m_currentTime);
    QAN_SERIALIZE_MEMBER(m_procedural);
    QAN_SERIALIZE_MEMBER(m_looped);
}

// floor, unlike a cast to int, treats negative times like positive ones: -0.02 s is -1.2 frames,
// plus 0.5 is -0.7, so frame -1.
int SubAnimFrameInfo::frameOf(f32 time) { return int(std::floor(time / FrameSeconds + 0.5f)); }

// Looked up on each call, so the cursor keeps no SubAnim pointer that SubAnimSet::clear would
// leave dangling.
SubAnim* SubAnimFrameInfo::getSubAnim() const
{
    if (!m_subAnimSet || m_subAnimIndex < 0)
        return nullptr;
    return m_subAnimSet->getSubAnimAt(u32(m_subAnimIndex));
}

void SubAnimFrameInfo::setSubAnimIndex(int index, f32 startOffset)
{
    m_subAnimIndex = index;
    const SubAnim* subAnim = getSubAnim();
    if (!subAnim)
        return;
    const SubAnim_Template& tpl = *subAnim->m_template;
    m_procedural = tpl.m_procedural || tpl.m_sync;
    m_looped = int(tpl.m_loop);
    m_currentPlayRate = tpl.m_playRate;
    // Must be set before resetCurTime, which chooses between m_stop and m_start by it.
    m_isReversed = int(tpl.m_reversed);
    resetCurTime(startOffset);
}

void SubAnimFrameInfo::resetCurTime()
{
    if (const SubAnim* subAnim = getSubAnim())
        m_currentTime = m_isReversed ? subAnim->m_template->m_stop : subAnim->m_template->m_start;
}

void SubAnimFrameInfo::resetCurTime(f32 startOffset)
{
    resetCurTime();
    const SubAnim* subAnim = getSubAnim();
    if (startOffset == 0.f || !subAnim)
        return;
    if (startOffset < 0.f)
        startOffset = Seeder::getSharedSeeder().GetFloat();
    // The offset is a fraction, not seconds: 0.25 in a range from 2 to 4 s adds 0.5 s.
    m_currentTime += startOffset * (subAnim->m_template->m_stop - subAnim->m_template->m_start);
}

void SubAnimFrameInfo::setCurTime(f32 time, SafeArray<AnimMarkerEvent*>* eventList)
{
    const SubAnim* subAnim = getSubAnim();
    if (!subAnim)
        return;
    const SubAnim_Template& tpl = *subAnim->m_template;
    // The old frame has to be taken before m_currentTime is overwritten.
    const int f0 = frameOf(m_currentTime);
    m_currentTime = time;
    const int f1 = frameOf(time);
    const int fs = frameOf(tpl.m_start);
    const int fe = frameOf(tpl.m_stop);
    const f32 duration = tpl.m_stop - tpl.m_start;
    int e1[2] = {-1, -1};
    int e2[2] = {-1, -1};
    const auto set = [](int (&e)[2], int lower, int upper) {
        e[0] = lower;
        e[1] = upper;
    };

    // The negated test also catches a NaN duration.
    if (!(duration > 0.f))
        m_currentTime = tpl.m_start; // an empty range cannot wrap: it holds, finished
    else if (!m_isReversed && f1 >= fe)
    {
        set(e1, f0, fe);
        // In a range of 0 to 1 s, a move from frame 57 to 1.1 s gives e1 = (57, 60), wraps the
        // time to 0.1 s and gives e2 = (0, 6).
        if (m_looped)
        {
            // Rounding lets f1 reach fe while the time is still up to half a frame short of
            // m_stop; the loop then restarts exactly at m_start.
            m_currentTime = m_currentTime > tpl.m_stop ? tpl.m_start + wrapInside(time - tpl.m_start, duration) : tpl.m_start;
            set(e2, fs, frameOf(m_currentTime));
        }
        else
            m_currentTime = tpl.m_stop;
    }
    else if (m_isReversed && f1 <= fs)
    {
        set(e1, fs, f0);
        if (m_looped)
        {
            // Adding whole durations leaves the remainder unchanged: in a range of 0 to 1 s, -0.1
            // s becomes 0.9 s and e2 is (54, 60).
            m_currentTime = m_currentTime < tpl.m_start
                                ? tpl.m_start + wrapInside(time + 1024.f * duration - tpl.m_start, duration)
                                : tpl.m_stop;
            set(e2, frameOf(m_currentTime), fe);
        }
        else
            m_currentTime = tpl.m_start;
    }
    else if (!m_isReversed)
    {
        // A jump back during forward play, as when a synced bar restarts, counts as a pass through
        // the end: from frame 55 to 3 in a range of 0 to 60 gives (55, 60) and (0, 3). Equal
        // frames leave both intervals at -1.
        if (f0 < f1)
            set(e1, f0, f1);
        else if (f0 > f1)
        {
            set(e1, f0, fe);
            set(e2, fs, f1);
        }
    }
    else
    {
        // Intervals run from low to high even though time runs down, and a jump up counts as a
        // pass through the start.
        if (f0 > f1)
            set(e1, f1, f0);
        else if (f0 < f1)
        {
            set(e1, fs, f0);
            set(e2, f1, fe);
        }
    }
    // Stored before the early return, so the intervals are current even without an event list or a
    // track.
    m_lastE1[0] = e1[0];
    m_lastE1[1] = e1[1];
    m_lastE2[0] = e2[0];
    m_lastE2[1] = e2[1];

    const AnimTrack* track = tpl.getTrack();
    if (!eventList || !track)
        return;
    SafeArray<const AnimMarkerEvent*> crossed;
    // e1 goes first because it holds the frames played before the wrap.
    for (const int* e : {e1, e2})
        if (e[0] >= 0 && e[1] >= 0)
            track->GetEvents(f32(e[0]), f32(e[1]), crossed, 0);
    // The track's markers stay untouched: the owner gets named copies.
    for (const AnimMarkerEvent* event : crossed)
    {
        AnimMarkerEvent* copy = event->clone();
        copy->m_animFriendly = tpl.m_friendlyName;
        eventList->push_back(copy);
    }
}

void SubAnimFrameInfo::updateAnimTime(f32 delta, SafeArray<AnimMarkerEvent*>* eventList)
{
    const SubAnim* subAnim = getSubAnim();
    if (!subAnim)
        return;
    const SubAnim_Template& tpl = *subAnim->m_template;
    if (!m_procedural)
    {
        const f32 step = delta * m_currentPlayRate * tpl.m_playRate;
        setCurTime(m_isReversed ? m_currentTime - step : m_currentTime + step, eventList);
        return;
    }
    // From here delta plays no part: the cursor alone sets the time, with 0 at m_start and 1 at
    // m_stop.
    f32 cursor = m_proceduralCursor;
    if (tpl.m_sync)
    {
        // Without a metronome manager a synced sub-animation rests at m_start.
        cursor = 0.f;
        if (const MetronomeManager* metronomes = Singletons::get()->m_MetronomeManager)
        {
            const Metronome* metronome = metronomes->getMetronome(tpl.m_metronomeType);
            const f32 oneOverBeatsPerBar = metronome ? metronome->m_oneOverBeatsPerBar : 0.f;
            const f32 offset =
                Metronome::EighthNote * f32(tpl.m_syncEighthNote) * oneOverBeatsPerBar + subAnim->m_syncOffset;
            cursor = metronomes->getBarPercentage(offset, tpl.m_syncRatio, 0, tpl.m_metronomeType);
        }
    }
    setCurTime(tpl.m_start + cursor * (tpl.m_stop - tpl.m_start), eventList);
}

// Compared in frames, so a time that rounds to the end frame already counts as finished.
bool SubAnimFrameInfo::isSubAnimFinished() const
{
    const SubAnim* subAnim = getSubAnim();
    if (!subAnim)
        return true;
    const SubAnim_Template& tpl = *subAnim->m_template;
    return m_isReversed ? frameOf(m_currentTime) <= frameOf(tpl.m_start) : frameOf(m_currentTime) >= frameOf(tpl.m_stop);
}

f32 SubAnimFrameInfo::calculateT() const
{
    const SubAnim* subAnim = getSubAnim();
    if (!subAnim)
        return 0.f;
    const SubAnim_Template& tpl = *subAnim->m_template;
    const f32 duration = tpl.m_stop - tpl.m_start;
    if (!(duration > 0.f))
        return 1.f; // an empty range is played through
    // Reversed play is measured from m_stop: at 0.75 s in a range of 0 to 1 s the result is 0.25.
    return std::fabs(m_currentTime - (m_isReversed ? tpl.m_stop : tpl.m_start)) / duration;
}

} // namespace QAN
