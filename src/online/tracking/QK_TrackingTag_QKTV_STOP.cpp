/*
 * Sets up the attributes of the QKTV_STOP tag when it is constructed. Each addAttrib call gives
 * the attribute the name it is sent under and returns a typed pointer, which is kept in a member
 * so that later code can set the value without a search by name.
 */
#include "online/tracking/QK_TrackingTag_QKTV_STOP.h"

namespace QAN
{

QK_TrackingTag_QKTV_STOP::QK_TrackingTag_QKTV_STOP()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    m_NBQKTV = addAttrib<TrackingTagAttrib_Int32>("NBQKTV", 7, 0, nullptr);
    m_NBMAINMENU = addAttrib<TrackingTagAttrib_Int32>("NBMAINMENU", 7, 0, nullptr);
    m_NBFEATURED = addAttrib<TrackingTagAttrib_Int32>("NBFEATURED", 7, 0, nullptr);
    m_NBMOSTRECENT = addAttrib<TrackingTagAttrib_Int32>("NBMOSTRECENT", 7, 0, nullptr);
    m_NBMOSTPOPULAR = addAttrib<TrackingTagAttrib_Int32>("NBMOSTPOPULAR", 7, 0, nullptr);
    m_NBMYCHANNEL = addAttrib<TrackingTagAttrib_Int32>("NBMYCHANNEL", 7, 0, nullptr);
    m_NBTAGS = addAttrib<TrackingTagAttrib_Int32>("NBTAGS", 5, 0, nullptr);
    m_NBREPLAY = addAttrib<TrackingTagAttrib_Int32>("NBREPLAY", 5, 0, nullptr);
    m_NBSHARES = addAttrib<TrackingTagAttrib_Int32>("NBSHARES", 5, 0, nullptr);
    m_NBRECOACC = addAttrib<TrackingTagAttrib_Int32>("NBRECOACC", 5, 0, nullptr);
    // The template argument must agree with the pointer type declared in the header, or the
    // assignment does not compile. The serializer writes this enum as "COVER" for 1, "PRELOBBY"
    // for 2 and "NA" for anything else.
    m_ACCESS = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingQKTVLaunchMeth>>("ACCESS", 12, 0, nullptr);
    m_DISABLED = addAttrib<TrackingTagAttrib_Bool>("DISABLED", 5, 0, nullptr);
}

} // namespace QAN
