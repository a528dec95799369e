/*
 * Pairs an access value with a result value, each in an attribute type made for its own
 * enumeration, so the text conversion is picked at compile time from that type.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// The result of joining the online mode.
class QK_TrackingTag_MM_RESGVX : public QK_TrackingTag
{
public:
    QK_TrackingTag_MM_RESGVX();

    static const char* getTagName() { return "MM_RESGVX"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    QK_TrackingTagAttrib_Enum<ETrackingGVXAccess>* m_ACCESS;
    QK_TrackingTagAttrib_Enum<ETrackingGVXResult>* m_RESULT;
};

} // namespace QAN
