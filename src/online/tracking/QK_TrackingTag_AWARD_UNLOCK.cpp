/*
 * Registers five attributes for an unlocked award, each with persistent at 0; the two strings have
 * "NA" as default text and the other three have none.
 */
#include "online/tracking/QK_TrackingTag_AWARD_UNLOCK.h"

namespace QAN
{

QK_TrackingTag_AWARD_UNLOCK::QK_TrackingTag_AWARD_UNLOCK()
{
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    m_AWDNAME = addAttrib<TrackingTagAttrib_String8>("AWDNAME", 5, 0, "NA");
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
}

} // namespace QAN
