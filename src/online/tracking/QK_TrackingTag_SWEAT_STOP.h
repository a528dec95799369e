/*
 * Declares the SWEAT_STOP record with one named pointer per player and per song. As the fields are
 * separate members and not an array, code that fills them from a loop must map its index to a
 * member explicitly and stay within six players and ten songs.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// Sent when a fitness session ends: its schedule, songs and calories.
class QK_TrackingTag_SWEAT_STOP : public QK_TrackingTag
{
public:
    QK_TrackingTag_SWEAT_STOP();

    static const char* getTagName() { return "SWEAT_STOP"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_String8* m_SCHEDULE;
    TrackingTagAttrib_String8* m_ISCOMPLETE;
    // A _Sec time span, while m_TPLAY and m_TDANCE are _Min ones; the pointers cannot be swapped
    // without a compile error.
    TrackingTagAttrib_TimeSpan_Sec* m_DURATION;
    TrackingTagAttrib_Int32* m_MAXNUMPLAYERS;
    TrackingTagAttrib_Int32* m_P1SWCAL;
    TrackingTagAttrib_Int32* m_P2SWCAL;
    TrackingTagAttrib_Int32* m_P3SWCAL;
    TrackingTagAttrib_Int32* m_P4SWCAL;
    TrackingTagAttrib_Int32* m_P5SWCAL;
    TrackingTagAttrib_Int32* m_P6SWCAL;
    TrackingTagAttrib_String8* m_PLAYLIST;
    TrackingTagAttrib_String8* m_SONG1;
    TrackingTagAttrib_String8* m_SONG2;
    TrackingTagAttrib_String8* m_SONG3;
    TrackingTagAttrib_String8* m_SONG4;
    TrackingTagAttrib_String8* m_SONG5;
    TrackingTagAttrib_String8* m_SONG6;
    TrackingTagAttrib_String8* m_SONG7;
    TrackingTagAttrib_String8* m_SONG8;
    TrackingTagAttrib_String8* m_SONG9;
    TrackingTagAttrib_String8* m_SONG10;
};

} // namespace QAN
