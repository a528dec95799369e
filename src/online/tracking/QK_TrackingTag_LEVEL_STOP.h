/*
 * Gives typed access to the attributes of the song-end event. The constructor creates them and
 * stores the pointers; a caller then sets single values directly and per-player values by slot, 0
 * to 5. A write to a later slot is ignored and a read of one gives the default.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// Sent when a song ends: the song, the mode, the players' moves by rating band, scores and
// avatars, and the online session it was part of.
class QK_TrackingTag_LEVEL_STOP : public QK_TrackingTag
{
public:
    QK_TrackingTag_LEVEL_STOP();

    static const char* getTagName() { return "LEVEL_STOP"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    // The pointers have no initialisers, so each needs its addAttrib line in the constructor; one
    // declared but not registered would hold an indeterminate value.
    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_String8* m_MAPNAME;
    TrackingTagAttrib_String8* m_SONGID;
    TrackingTagAttrib_String8* m_MAINSONG;
    TrackingTagAttrib_String8* m_MODE;
    TrackingTagAttrib_String8* m_VERSION;
    TrackingTagAttrib_LocalisationId* m_SVER;
    QK_TrackingTagAttrib_SongDifficulty* m_DIFF;
    TrackingTagAttrib_String8* m_SWPROG;
    TrackingTagAttrib_TimeSpan_Sec* m_TIME;
    TrackingTagAttrib_Bool* m_ISCOMPLETE;
    TrackingTagAttrib_Int32* m_NBPLAYER;
    TrackingTagAttrib_Int32* m_NBPLAYEREND;
    TrackingTagAttrib_Bool* m_HL;
    TrackingTagAttrib_String8* m_HL1;
    TrackingTagAttrib_String8* m_HL2;
    TrackingTagAttrib_String8* m_HL3;
    TrackingTagAttrib_Bool* m_RECO;
    TrackingTagAttrib_String8* m_BTLWIN;
    TrackingTagAttrib_Int32* m_BTLWINCOACH;
    TrackingTagAttrib_Int32* m_NBROUND;
    TrackingTagAttrib_Int32* m_MOJOKARA;
    TrackingTagAttrib_Bool* m_MICRO;
    TrackingTagAttrib_Int32* m_MOJOTOT;
    TrackingTagAttrib_Int32* m_MOJOREMAIN;
    // Such counters can be built up with addPlayerValue: from the default -1, adding 1 gives 1 and
    // adding 1 again gives 2. Adding 0 to an untouched slot leaves it at -1 and not given.
    QK_TrackingTagAttrib_PlayersI32* m_ADVMOVEP;
    QK_TrackingTagAttrib_PlayersI32* m_ADVMOVEG;
    QK_TrackingTagAttrib_PlayersI32* m_ADVMOVEO;
    QK_TrackingTagAttrib_PlayersI32* m_ADVMOVEF;
    QK_TrackingTagAttrib_PlayersI32* m_ADVMOVETOT;
    QK_TrackingTagAttrib_PlayersI32* m_ADVSCORE;
    QK_TrackingTagAttrib_PlayersActivity* m_ADVACTIVE;
    // Avatar numbers are ints too, but this type has neither the floor at -1 nor addPlayerValue: a
    // new number replaces the old one.
    QK_TrackingTagAttrib_PlayersAvatars* m_ADVAV;
    QK_TrackingTagAttrib_PlayersI32* m_ADVSWCAL;
    QK_TrackingTagAttrib_PlayersStrings* m_ADVDCARD;
    QK_TrackingTagAttrib_PlayersI32* m_ADVSTAR;
    TrackingTagAttrib_Int32* m_AVANIM;
    TrackingTagAttrib_Int32* m_AVC;
    TrackingTagAttrib_Int32* m_DCC;
    TrackingTagAttrib_Int32* m_SONGSTOT;
    TrackingTagAttrib_Int32* m_UNLOCKORDER;
    TrackingTagAttrib_Int32* m_PURCHORDER;
    TrackingTagAttrib_Bool* m_GVX;
    TrackingTagAttrib_Bool* m_GVXHOTJOIN;
    TrackingTagAttrib_Bool* m_GVXHH;
    TrackingTagAttrib_Int32* m_GVXNBPAUSE;
    TrackingTagAttrib_Int32* m_GVXSCORE;
    QK_TrackingTagAttrib_Enum<ETrackingGVXAccess>* m_GVXENTRY;
    QK_TrackingTagAttrib_Enum<ETrackingGVXSessionAccess>* m_GVXSENTRY;
    TrackingTagAttrib_Int32* m_GVXSONGNB;
};

} // namespace QAN
