/*
 * Registers the shared session values and then eight cluster attributes, one for each number from
 * 03 to 10. All eight have the same enumeration type, so they take their text from the same table.
 */
#include "online/tracking/QK_TrackingTag_GAME_CLUSTER.h"

namespace QAN
{

QK_TrackingTag_GAME_CLUSTER::QK_TrackingTag_GAME_CLUSTER()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    // Starts at -1 and goes back to it on innerReset. The attribute template must stay
    // instantiated for this enumeration in its own source, or serialize will not link.
    m_CLUSTER03 = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER03", 4, 0, nullptr);
    m_CLUSTER04 = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER04", 4, 0, nullptr);
    m_CLUSTER05 = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER05", 4, 0, nullptr);
    m_CLUSTER06 = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER06", 4, 0, nullptr);
    m_CLUSTER07 = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER07", 4, 0, nullptr);
    m_CLUSTER08 = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER08", 4, 0, nullptr);
    m_CLUSTER09 = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER09", 4, 0, nullptr);
    m_CLUSTER10 = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER10", 4, 0, nullptr);
}

} // namespace QAN
