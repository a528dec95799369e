/*
 * Describes one event for up to six players: shared fields are single values, while per-player
 * fields are arrays indexed by slot. The constructor creates the attributes and the members point
 * at them.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// The players' dancer cards.
class QK_TrackingTag_DANCER_CARD : public QK_TrackingTag
{
public:
    QK_TrackingTag_DANCER_CARD();

    static const char* getTagName() { return "DANCER_CARD"; }
    const char* getName() const override { return getTagName(); }
    // Reports 2, where tags such as GAME_START and LEVEL_STOP report 1; the number belongs to this
    // tag alone.
    u32 getVersion() const override { return 2; }

    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    // The slots are strings, so one that was not set holds the text "-1", not an empty string.
    QK_TrackingTagAttrib_PlayersStrings* m_ADVDCARD;
    QK_TrackingTagAttrib_PlayersI32* m_ADVNBSONGS;
    QK_TrackingTagAttrib_PlayersI32* m_ADVNBSTARS;
    QK_TrackingTagAttrib_PlayersI32* m_ADVNBSWEATCOMP;
    QK_TrackingTagAttrib_PlayersI32* m_ADVTIMEDANCE;
    QK_TrackingTagAttrib_PlayersI32* m_ADVTIMESWEAT;
    TrackingTagAttrib_String8* m_VORTAID;
    QK_TrackingTagAttrib_PlayersStrings* m_ADVSEX;
    QK_TrackingTagAttrib_PlayersStrings* m_ADVAGE;
    QK_TrackingTagAttrib_PlayersAvatars* m_ADVAV;
    QK_TrackingTagAttrib_PlayersStrings* m_ADVCOUNTRY;
    QK_TrackingTagAttrib_Enum<ETrackingGVXDancerCardType>* m_GVXDCTYPE;
    TrackingTagAttrib_String8* m_SKU;
};

} // namespace QAN
