/*
 * Declares the UGC_SHARED record. The public pointers are the way to set values, and the
 * constructor is what links them to the attributes that sendTag later walks, so nothing can be set
 * before construction is complete.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// A player video shared, and where to.
class QK_TrackingTag_UGC_SHARED : public QK_TrackingTag
{
public:
    QK_TrackingTag_UGC_SHARED();

    static const char* getTagName() { return "UGC_SHARED"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_U64ID* m_UGCID;
    TrackingTagAttrib_Bool* m_FACEBOOK;
    TrackingTagAttrib_Bool* m_QKTV;
    TrackingTagAttrib_Bool* m_FRIENDS;
    TrackingTagAttrib_Bool* m_TWITTER;
    TrackingTagAttrib_String8* m_SONGID;
    TrackingTagAttrib_String8* m_CONTEXT;
    TrackingTagAttrib_String8* m_ADSHARESTOP;
};

} // namespace QAN
