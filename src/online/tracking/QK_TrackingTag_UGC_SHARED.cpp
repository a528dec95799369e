/*
 * Sets up the attributes of the UGC_SHARED tag, which identify the shared video and its song and
 * flag the places it was shared to.
 */
#include "online/tracking/QK_TrackingTag_UGC_SHARED.h"

namespace QAN
{

QK_TrackingTag_UGC_SHARED::QK_TrackingTag_UGC_SHARED()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    // Uses the U64ID type, as a 64-bit id would not fit in the Int32 attributes used for the
    // counters.
    m_UGCID = addAttrib<TrackingTagAttrib_U64ID>("UGCID", 20, 0, nullptr);
    // Four independent flags instead of one enum, so a single record can name several destinations
    // at once. The serializer writes a bool as "Y" or "N".
    m_FACEBOOK = addAttrib<TrackingTagAttrib_Bool>("FACEBOOK", 1, 0, nullptr);
    m_QKTV = addAttrib<TrackingTagAttrib_Bool>("QKTV", 1, 0, nullptr);
    m_FRIENDS = addAttrib<TrackingTagAttrib_Bool>("FRIENDS", 1, 0, nullptr);
    m_TWITTER = addAttrib<TrackingTagAttrib_Bool>("TWITTER", 1, 0, nullptr);
    m_SONGID = addAttrib<TrackingTagAttrib_String8>("SONGID", 30, 0, "NA");
    m_CONTEXT = addAttrib<TrackingTagAttrib_String8>("CONTEXT", 7, 0, "NA");
    m_ADSHARESTOP = addAttrib<TrackingTagAttrib_String8>("ADSHARESTOP", 9, 0, "NA");
}

} // namespace QAN
