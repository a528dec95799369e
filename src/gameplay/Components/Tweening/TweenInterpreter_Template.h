#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "gameplay/Components/Tweening/TweenInstructionSet_Template.h"

namespace QAN
{

// The tween sets a piece of data offers; its users pick one by name. The
// list is sized once when read, so users may keep pointers into it.
class TweenInterpreter_Template
{
public:
    static constexpr u32 InvalidIndex = 0xFFFFFFFFu;

    // The sets as a counted list. A read with flag 0x1 and without the
    // serializer's no-post-load property starts from no sets.
    QAN_DECLARE_SERIALIZE()

    // Loads every set, in order.
    void onTemplateLoaded();
    // Index of the first set of that name, or InvalidIndex.
    u32 getSetIndex(const StringID& name) const;

    vector<TweenInstructionSet_Template> m_instructionSets;
};

} // namespace QAN
