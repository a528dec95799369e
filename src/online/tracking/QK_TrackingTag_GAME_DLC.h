/*
 * Gives the event one string array for the songs beside four single values, with the name and
 * version fixed in the class and the attributes created by the constructor.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// The downloaded songs present at start-up.
class QK_TrackingTag_GAME_DLC : public QK_TrackingTag
{
public:
    QK_TrackingTag_GAME_DLC();

    static const char* getTagName() { return "GAME_DLC"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_Array<String8>* m_SONGS;
};

} // namespace QAN
