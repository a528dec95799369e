/*
 * Gives the unlock event its name, version and five attribute pointers, so code with the concrete
 * type sets values directly while code with the base asks getName and getVersion.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// An award unlocked.
class QK_TrackingTag_AWARD_UNLOCK : public QK_TrackingTag
{
public:
    QK_TrackingTag_AWARD_UNLOCK();

    static const char* getTagName() { return "AWARD_UNLOCK"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_String8* m_AWDNAME;
    TrackingTagAttrib_String8* m_SKU;
};

} // namespace QAN
