#pragma once

#include "core/Types.h"

namespace QAN
{

class CSerializerObject;

// The world-map navigation widget's tuning, cooked after the menu widget's
// template fields: the map's speeds (units a second), its acceleration and
// deceleration, the snap, the pointer hysteresis, the drag's speed blends
// and the rubber band's power. The widget and the data cooker share it so
// both write and read the same order.
struct QK_GVX_WorldMapNavigationTuning
{
    void serializeTuning(CSerializerObject* serializer);

    f32 m_offsetMinSpeedToDisplayDancerCard = 0.0f;
    f32 m_offsetMinSpeed = 0.001f;
    f32 m_offsetMinRelevantSpeed = 0.5f;
    f32 m_offsetMaxSpeed = 600.0f;
    f32 m_offsetAcceleration = 400.0f;
    f32 m_offsetDeceleration = 500.0f;
    f32 m_snapSpeed = 30.0f;
    f32 m_snapHysteresis = 0.1f;
    f32 m_cursorHysteresis = 5.0f;
    f32 m_touchscreenHysteresis = 2.0f;
    f32 m_dragAndDropAccelBlendCoef = 0.9f;
    f32 m_dragAndDropDecelBlendCoef = 0.5f;
    f32 m_dragAndDropDecelDetectionThreshold = 0.1f;
    f32 m_dragAndDropDecelIgnoreTime = 0.1f;
    f32 m_boundPower = 0.7f;
};

} // namespace QAN
