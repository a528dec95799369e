/*
 * Declares the tag as a set of typed attribute pointers, filled by the constructor, plus the name
 * and version it reports through virtual calls.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// A pop-up offer and the player's answer.
class QK_TrackingTag_ACTION_POPUP : public QK_TrackingTag
{
public:
    QK_TrackingTag_ACTION_POPUP();

    // Static, so the name can be had without building a tag; getName returns the same text.
    static const char* getTagName() { return "ACTION_POPUP"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_String8* m_ITEM;
    TrackingTagAttrib_Bool* m_CHOICE;
    TrackingTagAttrib_Bool* m_COMPLETE;
    TrackingTagAttrib_String8* m_SKU;
};

} // namespace QAN
