#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"

namespace QAN
{

// One block of a block flow: a stretch of beats of one song and edition.
class QK_BlockDescriptor
{
public:
    // Cooked only under the flow's condition flags.
    static constexpr u32 CONDITION_FLAGS = 0xC3;

    QAN_DECLARE_SERIALIZE()

    String8 m_songName;
    u32 m_qkVersion = 5;
    int m_songSwitch = 0;
    int m_frstBeat = 0;
    int m_lastBeat = 0;
    Vec2d m_coachOffset{0.0f, 0.0f};
    f32 m_coachScale = 1.0f;
    String8 m_danceStepName;
};

} // namespace QAN
