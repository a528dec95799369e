/*
 * Registers the outcome of a session search as counts, two durations and three enumerations. Every
 * attribute has persistent at 0, and SKU alone has a default text.
 */
#include "online/tracking/QK_TrackingTag_MM_RESGVXS.h"

namespace QAN
{

QK_TrackingTag_MM_RESGVXS::QK_TrackingTag_MM_RESGVXS()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    // Shares the name ACCESS with MM_RESGVX but uses the session enumeration, so values of one
    // must not be stored in the other.
    m_ACCESS = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingGVXSessionAccess>>("ACCESS", 8, 0, nullptr);
    m_NBSESSIONS = addAttrib<TrackingTagAttrib_Int32>("NBSESSIONS", 2, 0, nullptr);
    m_NBJOINFAIL = addAttrib<TrackingTagAttrib_Int32>("NBJOINFAIL", 2, 0, nullptr);
    m_NBSEARCH = addAttrib<TrackingTagAttrib_Int32>("NBSEARCH", 2, 0, nullptr);
    m_RESULT = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingGVXSessionResult>>("RESULT", 6, 0, nullptr);
    // The two durations use the Ms type with a length of 7, where TPLAY and TDANCE use the Min
    // type with 5.
    m_TIMEENUM = addAttrib<TrackingTagAttrib_TimeSpan_Ms>("TIMEENUM", 7, 0, nullptr);
    m_TIMEJOIN = addAttrib<TrackingTagAttrib_TimeSpan_Ms>("TIMEJOIN", 7, 0, nullptr);
    m_NBPARTICIPANTS = addAttrib<TrackingTagAttrib_Int32>("NBPARTICIPANTS", 2, 0, nullptr);
    m_FAILFUL = addAttrib<TrackingTagAttrib_Int32>("FAILFUL", 2, 0, nullptr);
    m_FAILNOE = addAttrib<TrackingTagAttrib_Int32>("FAILNOE", 2, 0, nullptr);
    m_FAILOTH = addAttrib<TrackingTagAttrib_Int32>("FAILOTH", 2, 0, nullptr);
    m_ABORT = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingGVXSessionAbort>>("ABORT", 4, 0, nullptr);
}

} // namespace QAN
