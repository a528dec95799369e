/*
 * Builds the tag's attributes at construction and keeps each returned pointer in a typed member,
 * so a value can be set without a lookup by name.
 */
#include "online/tracking/QK_TrackingTag_ACTION_POPUP.h"

namespace QAN
{

QK_TrackingTag_ACTION_POPUP::QK_TrackingTag_ACTION_POPUP()
{
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    // The last argument is the default text: "NA" for the two strings, none for the others.
    m_ITEM = addAttrib<TrackingTagAttrib_String8>("ITEM", 30, 0, "NA");
    m_CHOICE = addAttrib<TrackingTagAttrib_Bool>("CHOICE", 1, 0, nullptr);
    m_COMPLETE = addAttrib<TrackingTagAttrib_Bool>("COMPLETE", 1, 0, nullptr);
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
}

} // namespace QAN
