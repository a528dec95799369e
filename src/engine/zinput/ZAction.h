#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/zinput/ZInput.h"

namespace QAN
{

// One named action of an action map: it fires for a pad in a frame where
// every one of its bindings matched for that pad.
class ZAction
{
    QAN_DECLARE_SERIALIZE()

public:
    struct PlayerStruct
    {
        // Bindings of this action that matched for the pad this frame.
        u32 m_matchs = 0;
        // The value delivered when the action fires.
        f32 m_axis = 0.0f;
    };

    // Sizes the per-pad state of the action and of every binding to
    // `padCount` pads (new entries zero, existing ones kept), then Reset.
    void Init(u32 padCount);
    // Clears the counts and values of every pad.
    void Reset();

    vector<ZInput> m_inputs;
    StringID m_action;
    s32 m_inverted = 0;
    vector<PlayerStruct> m_player;
    // Multiplier of the value; 0 leaves it as it is.
    f32 m_scale = 1.0f;
};

} // namespace QAN
