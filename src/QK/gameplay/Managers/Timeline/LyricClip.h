#pragma once

#include "QK/gameplay/Managers/Timeline/TimelineItem.h"
#include "core/strings/String8.h"

namespace QAN
{

// One piece of the lyrics; needs no resource, so it starts loaded.
class LyricClip : public TimelineItem
{
public:
    static constexpr u32 s_cookedSize = 36;

    LyricClip() { m_currentState = TimelineClipState_ResourceLoaded; }
    ~LyricClip() override = default;

    // Text, layer, line ending, start, end.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    String8 m_lyricsLine;
    s32 m_islineEnding = 0;
};

} // namespace QAN
