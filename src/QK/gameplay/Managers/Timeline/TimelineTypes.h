#pragma once

#include "core/Types.h"

namespace QAN
{

// Resource state of a timeline item while a song plays.
enum TimelineClipState : s32
{
    TimelineClipState_ResourceUnloaded = 0,
    TimelineClipState_ResourceLoadRequested = 1,
    TimelineClipState_ResourceLoaded = 2,
    TimelineClipState_Playing = 3,
};

// Which of the two move lists a song is danced with.
enum MoveType : s32
{
    MoveType_HandOnly = 0,
    MoveType_FullBody = 1,
};

// The kinds of items the timeline bricks send, one brick each.
enum TimelineItemType : s32
{
    TimelineItemType_Picto = 0,
    TimelineItemType_Lyric = 1,
    TimelineItemType_Move = 2,
    TimelineItemType_EventKaraoke = 3,
    TimelineItemType_EventGoldmove = 4,
    TimelineItemType_Count = 5,
};

namespace TimelineSerialize
{
// Every timeline class visits its fields only under these flags.
constexpr u32 FieldMask = 0xC3;
// Post-load steps run for reads with any of these flags.
constexpr u32 PostLoadFlags = 0x51;
} // namespace TimelineSerialize

} // namespace QAN
