#pragma once

// Where the carousel's anchors stand in the carousel tests and benchmark:
// a row at the reference resolution's width, the pool far off screen.

#include "QK/gameplay/components/UI/QK_UIAnchor.h"
#include "core/Types.h"

namespace QKTest
{

struct AnchorPlace
{
    QAN::EAnchorID id;
    f32 x;
};

// The covers in view sit at y 360.
inline constexpr f32 kCarouselAnchorsY = 360.0f;
inline constexpr AnchorPlace kCarouselAnchors[] = {
        {QAN::UI_ANCHOR_CVF_POOL, -5000.0f},       {QAN::UI_ANCHOR_CVF_OUTLEFT, -900.0f},
        {QAN::UI_ANCHOR_CVF_FARLEFT, -600.0f},     {QAN::UI_ANCHOR_CVF_MIDDLELEFT, -300.0f},
        {QAN::UI_ANCHOR_CVF_BORDERLEFT, 40.0f},    {QAN::UI_ANCHOR_CVF_COVERLEFT, 340.0f},
        {QAN::UI_ANCHOR_CVF_COVERCENTER, 640.0f},  {QAN::UI_ANCHOR_CVF_COVERRIGHT, 940.0f},
        {QAN::UI_ANCHOR_CVF_BORDERRIGHT, 1240.0f}, {QAN::UI_ANCHOR_CVF_MIDDLERIGHT, 1540.0f},
        {QAN::UI_ANCHOR_CVF_FARRIGHT, 1840.0f},    {QAN::UI_ANCHOR_CVF_OUTRIGHT, 2140.0f},
};

} // namespace QKTest
