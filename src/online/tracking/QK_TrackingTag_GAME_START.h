/*
 * Declares a tag whose values are filled through public pointers; its two arrays are of the
 * general array type, not the six-slot player type, so nothing in it is indexed by player.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// Sent at the first title of a power-on: the build, the language, the saves found.
class QK_TrackingTag_GAME_START : public QK_TrackingTag
{
public:
    QK_TrackingTag_GAME_START();

    static const char* getTagName() { return "GAME_START"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_Array<String8>* m_SAVEDETECT;
    TrackingTagAttrib_String8* m_LANGUAGE;
    TrackingTagAttrib_String8* m_BUILDDATE;
    TrackingTagAttrib_String8* m_VERSIONENGINE;
    TrackingTagAttrib_String8* m_VERSIONDATA;
    // The elements are u32, so -1 cannot mark a missing one as it does in the signed attributes.
    TrackingTagAttrib_Array<u32>* m_VORTAUNLOCK;
    TrackingTagAttrib_Int32* m_NBDANCERCARDS;
};

} // namespace QAN
