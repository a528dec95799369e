#pragma once

#include "core/Types.h"

namespace QAN
{

// Kind of a clip, written before each clip of a tape's blob form. The values
// are part of that form and never change.
enum class ClipType : s32
{
    Invalid = 0,
    Alpha = 1,
    Animation = 2,
    Color = 3,
    Fx = 4,
    GameplayEvent = 5,
    MaterialGraphicDiffuseAlpha = 6,
    MaterialGraphicDiffuseColor = 7,
    MaterialGraphicEnableLayer = 8,
    MaterialGraphicUVAnimRotation = 9,
    MaterialGraphicUVRotation = 10,
    MaterialGraphicUVScale = 11,
    MaterialGraphicUVScroll = 12,
    MaterialGraphicUVTranslation = 13,
    Pivot = 14,
    Proportion = 15,
    Rotation = 16,
    Size = 17,
    SoundSet = 18,
    SpawnActor = 19,
    TapeLauncher = 20,
    TapeReference = 21,
    Text = 22,
    Translation = 23,
    ClipType_COUNT = 24,
};

} // namespace QAN
