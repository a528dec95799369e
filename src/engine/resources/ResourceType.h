#pragma once

#include "core/Types.h"

namespace QAN
{

// The kinds of resource; each has one concrete class, made by ResourceLoader.
enum ResourceType : u32
{
    ResourceType_Texture = 0,
    ResourceType_Sound = 1,
    ResourceType_AnimTrack = 2,
    ResourceType_AnimSkeleton = 3,
    ResourceType_AnimPatchBank = 4,
    ResourceType_MusicPart = 5,
    ResourceType_MusicTrackResource = 6,
    ResourceType_Mesh3D = 7,
    ResourceType_Skeleton3D = 8,
    ResourceType_Animation3D = 9,
    ResourceType_AnimMeshVertex = 10,
    ResourceType_SoundStreamed = 11,
    ResourceType_Video = 12,
    ResourceType_MoveGesture = 13,
    ResourceType_TextureHttp = 14,
    ResourceType_Count = 15,
    ResourceType_All = 15,
};

} // namespace QAN
