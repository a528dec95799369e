/*
 * Registers the session values and two enumerations, for access and result, which start at -1,
 * have no default text and take their wording from their own tables.
 */
#include "online/tracking/QK_TrackingTag_MM_RESGVX.h"

namespace QAN
{

QK_TrackingTag_MM_RESGVX::QK_TrackingTag_MM_RESGVX()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    m_ACCESS = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingGVXAccess>>("ACCESS", 8, 0, nullptr);
    m_RESULT = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingGVXResult>>("RESULT", 18, 0, nullptr);
}

} // namespace QAN
