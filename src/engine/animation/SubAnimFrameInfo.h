#pragma once

#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

class AnimMarkerEvent;
class SubAnimSet;
struct SubAnim;

// The playback cursor of one playing sub-animation: its time in seconds
// inside the sub-animation's range, advanced by the frame time (or placed by
// its owner, or by the music's bar position), wrapping or stopping at the
// range ends and collecting the markers whose frames it crosses. A plain
// value: the owner copies it freely.
class SubAnimFrameInfo
{
public:
    QAN_DECLARE_SERIALIZE()

    // The f32 nearest 1/60 s.
    static constexpr f32 FrameSeconds = 0.016666668f;
    // Frame of a time: rounded to the nearest 60th of a second.
    static int frameOf(f32 time);

    explicit SubAnimFrameInfo(SubAnimSet* set = nullptr) : m_subAnimSet(set) {}

    // Null without a set or for an index outside its list.
    SubAnim* getSubAnim() const;
    // Binds the cursor to a sub-animation and takes its timing; with no
    // sub-animation only the index changes.
    void setSubAnimIndex(int index, f32 startOffset);
    int getSubAnimIndex() const { return m_subAnimIndex; }
    void resetCurTime();
    // A negative offset starts at a random point of the range (shared
    // generator); any other is a fraction of the range added to the start.
    void resetCurTime(f32 startOffset);
    // The events appended are copies owned by the caller, named after the
    // sub-animation; `eventList` may be null.
    void setCurTime(f32 time, SafeArray<AnimMarkerEvent*>* eventList);
    void updateAnimTime(f32 delta, SafeArray<AnimMarkerEvent*>* eventList);
    bool isSubAnimFinished() const;
    // The played fraction of the range.
    f32 calculateT() const;

    f32 getCurTime() const { return m_currentTime; }
    f32 getFrame() const { return m_currentTime * 60.f; }
    // Frame intervals collected by the last move, (-1, -1) when none.
    int m_lastE1[2] = {-1, -1};
    int m_lastE2[2] = {-1, -1};

    SubAnimSet* m_subAnimSet = nullptr;
    int m_subAnimIndex = -1;
    f32 m_proceduralCursor = 0.f;
    f32 m_currentPlayRate = 1.f;
    f32 m_currentTime = 0.f;
    int m_procedural = 0;
    int m_looped = 0;
    int m_isReversed = 0;
};

} // namespace QAN
