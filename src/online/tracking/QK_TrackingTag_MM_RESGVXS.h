/*
 * Keeps the counts, durations and enumerations of one session search as separate attributes. The
 * constructor sets each pointer; the members are public and not const, so callers should write
 * through them and never reassign them.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// The result of looking for an online session.
class QK_TrackingTag_MM_RESGVXS : public QK_TrackingTag
{
public:
    QK_TrackingTag_MM_RESGVXS();

    static const char* getTagName() { return "MM_RESGVXS"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    QK_TrackingTagAttrib_Enum<ETrackingGVXSessionAccess>* m_ACCESS;
    TrackingTagAttrib_Int32* m_NBSESSIONS;
    TrackingTagAttrib_Int32* m_NBJOINFAIL;
    TrackingTagAttrib_Int32* m_NBSEARCH;
    // Takes the session result enumeration, not the ETrackingGVXResult that MM_RESGVX uses under
    // the same attribute name.
    QK_TrackingTagAttrib_Enum<ETrackingGVXSessionResult>* m_RESULT;
    TrackingTagAttrib_TimeSpan_Ms* m_TIMEENUM;
    TrackingTagAttrib_TimeSpan_Ms* m_TIMEJOIN;
    TrackingTagAttrib_Int32* m_NBPARTICIPANTS;
    TrackingTagAttrib_Int32* m_FAILFUL;
    TrackingTagAttrib_Int32* m_FAILNOE;
    TrackingTagAttrib_Int32* m_FAILOTH;
    QK_TrackingTagAttrib_Enum<ETrackingGVXSessionAbort>* m_ABORT;
};

} // namespace QAN
