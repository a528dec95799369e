/*
 * Passes the fifteen floats of the map navigation's tuning through one serializer call, in the
 * order the header declares them.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapNavigationData.h"

#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

void QK_GVX_WorldMapNavigationTuning::serializeTuning(CSerializerObject* serializer)
{
    // This sequence is the layout of the cooked data: adding, dropping or swapping a line gives
    // later fields the wrong values until the data is cooked again.
    QAN_SERIALIZE_MEMBER(m_offsetMinSpeedToDisplayDancerCard);
    QAN_SERIALIZE_MEMBER(m_offsetMinSpeed);
    QAN_SERIALIZE_MEMBER(m_offsetMinRelevantSpeed);
    QAN_SERIALIZE_MEMBER(m_offsetMaxSpeed);
    QAN_SERIALIZE_MEMBER(m_offsetAcceleration);
    QAN_SERIALIZE_MEMBER(m_offsetDeceleration);
    QAN_SERIALIZE_MEMBER(m_snapSpeed);
    QAN_SERIALIZE_MEMBER(m_snapHysteresis);
    QAN_SERIALIZE_MEMBER(m_cursorHysteresis);
    QAN_SERIALIZE_MEMBER(m_touchscreenHysteresis);
    QAN_SERIALIZE_MEMBER(m_dragAndDropAccelBlendCoef);
    QAN_SERIALIZE_MEMBER(m_dragAndDropDecelBlendCoef);
    QAN_SERIALIZE_MEMBER(m_dragAndDropDecelDetectionThreshold);
    QAN_SERIALIZE_MEMBER(m_dragAndDropDecelIgnoreTime);
    QAN_SERIALIZE_MEMBER(m_boundPower);
}

} // namespace QAN
