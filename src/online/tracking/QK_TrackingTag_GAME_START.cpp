/*
 * Registers the start-up attributes, two of them arrays and the rest single values, each with
 * persistent at 0.
 */
#include "online/tracking/QK_TrackingTag_GAME_START.h"

namespace QAN
{

QK_TrackingTag_GAME_START::QK_TrackingTag_GAME_START()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    // One "NA" is the default text for the whole array, not for each element.
    m_SAVEDETECT = addAttrib<TrackingTagAttrib_Array<String8>>("SAVEDETECT", 9, 0, "NA");
    m_LANGUAGE = addAttrib<TrackingTagAttrib_String8>("LANGUAGE", 50, 0, "NA");
    m_BUILDDATE = addAttrib<TrackingTagAttrib_String8>("BUILDDATE", 14, 0, "NA");
    m_VERSIONENGINE = addAttrib<TrackingTagAttrib_String8>("VERSIONENGINE", 15, 0, "NA");
    m_VERSIONDATA = addAttrib<TrackingTagAttrib_String8>("VERSIONDATA", 15, 0, "NA");
    m_VORTAUNLOCK = addAttrib<TrackingTagAttrib_Array<u32>>("VORTAUNLOCK", 9, 0, "NA");
    // A number with "NA" as default text, unlike SESSIONORDERID, so a count that was not given
    // need not read as a figure.
    m_NBDANCERCARDS = addAttrib<TrackingTagAttrib_Int32>("NBDANCERCARDS", 2, 0, "NA");
}

} // namespace QAN
