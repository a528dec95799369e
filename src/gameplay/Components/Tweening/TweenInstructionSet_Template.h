#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"

namespace QAN
{

class ObjectFactory;
class TweenInstruction_Template;

// A named list of tween steps played one after another. The set owns its
// steps, so it moves but never copies: a vector of sets that grows hands the
// steps over instead of freeing them twice.
class TweenInstructionSet_Template
{
public:
    TweenInstructionSet_Template() = default;
    ~TweenInstructionSet_Template();
    TweenInstructionSet_Template(const TweenInstructionSet_Template&) = delete;
    TweenInstructionSet_Template& operator=(const TweenInstructionSet_Template&) = delete;
    TweenInstructionSet_Template(TweenInstructionSet_Template&& other) noexcept;
    TweenInstructionSet_Template& operator=(TweenInstructionSet_Template&& other) noexcept;

    // m_name, the steps as a list of class CRCs and records read through the
    // "tweenInstructionTemplate" factory (an unknown class drops its entry),
    // then m_iterationCount.
    QAN_DECLARE_SERIALIZE()

    // Loads each step, sums the durations and sees whether the set ends where
    // it starts. A step that cannot be played (no positive duration, or no
    // cruise time in its easing) refuses the whole set with an error: the set
    // is left empty and plays no tween.
    void onTemplateLoaded();
    // Deletes every step, leaving null entries.
    void clear();
    f32 getDuration() const { return m_duration; }
    // Whether an interpreter has anything to play.
    bool isPlayable() const { return m_duration > 0.0f; }

    // The factory the steps are read with: the game interface's once
    // published, else one that knows the built-in kinds.
    static void setFactory(ObjectFactory* factory);
    static ObjectFactory* getFactory();

    StringID m_name;
    vector<TweenInstruction_Template*> m_instructions;
    u32 m_iterationCount = 0;
    f32 m_duration = 0.0f;
    f32 m_syncRatio = 0.0f;
    bool m_isLooping = false;
};

} // namespace QAN
