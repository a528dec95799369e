/*
 * Declares the QKTV_STOP record, whose constructor ties each public pointer to an attribute of the
 * base tag. Sending goes through the base's attribute list and not through these fields, so a new
 * field also needs its addAttrib call in the constructor.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// Sent when the video channel is left: what was watched and shared.
class QK_TrackingTag_QKTV_STOP : public QK_TrackingTag
{
public:
    QK_TrackingTag_QKTV_STOP();

    static const char* getTagName() { return "QKTV_STOP"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    // Indeterminate until the constructor has assigned them, as none of the pointers has an
    // initialiser.
    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_Int32* m_NBQKTV;
    TrackingTagAttrib_Int32* m_NBMAINMENU;
    TrackingTagAttrib_Int32* m_NBFEATURED;
    TrackingTagAttrib_Int32* m_NBMOSTRECENT;
    TrackingTagAttrib_Int32* m_NBMOSTPOPULAR;
    TrackingTagAttrib_Int32* m_NBMYCHANNEL;
    TrackingTagAttrib_Int32* m_NBTAGS;
    TrackingTagAttrib_Int32* m_NBREPLAY;
    TrackingTagAttrib_Int32* m_NBSHARES;
    TrackingTagAttrib_Int32* m_NBRECOACC;
    QK_TrackingTagAttrib_Enum<ETrackingQKTVLaunchMeth>* m_ACCESS;
    TrackingTagAttrib_Bool* m_DISABLED;
};

} // namespace QAN
