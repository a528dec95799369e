#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/animation3D/Animation3D.h"

namespace QAN
{

class Animation3DInfo;
class Animation3DSet;

// The playback cursor of one clip of an actor's 3D clip set: the time within
// the clip's [start, stop], moved by the frame time (backwards for a
// reversed clip) or placed from a fraction, wrapping or stopping at the
// ends, and the clip's user properties sampled at that time with their
// previous values.
class Animation3DPlayerNode
{
public:
    using UserPropertyKey = Animation3D::UserPropertyKey;

    explicit Animation3DPlayerNode(Animation3DSet* set = nullptr) : m_animation3DSet(set) {}

    // Selects the clip; a clip of the set takes its description's
    // procedural, loop, play-rate and reversed values and restarts.
    void setAnimation3DIndex(int index);
    // The set's entry of the clip, null without a set or past its entries.
    Animation3DInfo* getAnimation3DInfo() const;
    // The stop time when reversed, else the start time; 0 without a clip.
    f32 getStartTime() const;
    void resetTime();
    // Procedural: the fraction of the clip's length; otherwise dt at the
    // description's play rate, backwards when reversed.
    void updateTime(f32 dt);
    // Wraps a looping clip at its end (start when reversed), else stops.
    void setTime(f32 t);
    // True without a clip; else whether the cursor's frame (nearest, at the
    // clip's frequency) has reached the end frame.
    bool isAnimation3DFinished() const;
    // The fraction of the clip played, 0 without a clip.
    f32 calculateT() const;
    // The previous values kept, the properties sampled at the cursor's frame
    // into `work` and copied as the current values.
    void updateProperties(vector<UserPropertyKey>& work);
    void free();

    Animation3DSet* m_animation3DSet = nullptr;
    s32 m_animation3DIndex = -1;
    f32 m_playRate = 1.0f;
    f32 m_time = 0.0f;
    f32 m_proceduralCursor = 0.0f;
    bool m_procedural = false;
    bool m_looped = false;
    bool m_reversed = false;
    bool m_reachEndAnim = false;
    vector<UserPropertyKey> m_userProperties;
    vector<UserPropertyKey> m_previousUserProperties;
};

} // namespace QAN
