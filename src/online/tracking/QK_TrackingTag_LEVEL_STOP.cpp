/*
 * Registers what is reported about one song: the session, the song and mode, the results, the
 * per-player arrays and the online play. Many attributes have "NA" as default text and the others
 * pass nullptr, as the player arrays do. Those arrays have six slots, hold their default until set
 * and are written as one comma-joined text, which explains several of the lengths.
 */
#include "online/tracking/QK_TrackingTag_LEVEL_STOP.h"

namespace QAN
{

QK_TrackingTag_LEVEL_STOP::QK_TrackingTag_LEVEL_STOP()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    m_MAPNAME = addAttrib<TrackingTagAttrib_String8>("MAPNAME", 25, 0, "NA");
    m_SONGID = addAttrib<TrackingTagAttrib_String8>("SONGID", 30, 0, "NA");
    m_MAINSONG = addAttrib<TrackingTagAttrib_String8>("MAINSONG", 20, 0, "NA");
    m_MODE = addAttrib<TrackingTagAttrib_String8>("MODE", 2, 0, "NA");
    m_VERSION = addAttrib<TrackingTagAttrib_String8>("VERSION", 4, 0, "NA");
    m_SVER = addAttrib<TrackingTagAttrib_LocalisationId>("SVER", 6, 0, "NA");
    // This type keeps the int storage and the starting -1 but overrides the text conversion, so
    // the value goes out through serializeSongDifficulty and not as a plain decimal.
    m_DIFF = addAttrib<QK_TrackingTagAttrib_SongDifficulty>("DIFF", 4, 0, nullptr);
    m_SWPROG = addAttrib<TrackingTagAttrib_String8>("SWPROG", 4, 0, "NA");
    m_TIME = addAttrib<TrackingTagAttrib_TimeSpan_Sec>("TIME", 9, 0, nullptr);
    m_ISCOMPLETE = addAttrib<TrackingTagAttrib_Bool>("ISCOMPLETE", 4, 0, nullptr);
    m_NBPLAYER = addAttrib<TrackingTagAttrib_Int32>("NBPLAYER", 1, 0, nullptr);
    m_NBPLAYEREND = addAttrib<TrackingTagAttrib_Int32>("NBPLAYEREND", 1, 0, nullptr);
    // The "NA" lets this flag read as not given beside true and false; ISCOMPLETE has no such
    // text.
    m_HL = addAttrib<TrackingTagAttrib_Bool>("HL", 1, 0, "NA");
    m_HL1 = addAttrib<TrackingTagAttrib_String8>("HL1", 20, 0, "NA");
    m_HL2 = addAttrib<TrackingTagAttrib_String8>("HL2", 20, 0, "NA");
    m_HL3 = addAttrib<TrackingTagAttrib_String8>("HL3", 20, 0, "NA");
    m_RECO = addAttrib<TrackingTagAttrib_Bool>("RECO", 1, 0, "NA");
    m_BTLWIN = addAttrib<TrackingTagAttrib_String8>("BTLWIN", 3, 0, "NA");
    m_BTLWINCOACH = addAttrib<TrackingTagAttrib_Int32>("BTLWINCOACH", 1, 0, "NA");
    m_NBROUND = addAttrib<TrackingTagAttrib_Int32>("NBROUND", 1, 0, "NA");
    m_MOJOKARA = addAttrib<TrackingTagAttrib_Int32>("MOJOKARA", 1, 0, nullptr);
    m_MICRO = addAttrib<TrackingTagAttrib_Bool>("MICRO", 1, 0, "NA");
    m_MOJOTOT = addAttrib<TrackingTagAttrib_Int32>("MOJOTOT", 5, 0, nullptr);
    m_MOJOREMAIN = addAttrib<TrackingTagAttrib_Int32>("MOJOREMAIN", 5, 0, nullptr);
    // A length of 23 fits six values of three characters and five commas: 6 * 3 + 5 = 23. Six
    // values of 1000 would need 29.
    m_ADVMOVEP = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVMOVEP", 23, 0, nullptr);
    m_ADVMOVEG = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVMOVEG", 23, 0, nullptr);
    m_ADVMOVEO = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVMOVEO", 23, 0, nullptr);
    m_ADVMOVEF = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVMOVEF", 23, 0, nullptr);
    m_ADVMOVETOT = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVMOVETOT", 23, 0, nullptr);
    // By the same sum, 35 leaves five characters a player: 6 * 5 + 5.
    m_ADVSCORE = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVSCORE", 35, 0, nullptr);
    // One character a slot: 6 + 5 = 11. Slots not set hold 'A', the constructor's default, not -1.
    m_ADVACTIVE = addAttrib<QK_TrackingTagAttrib_PlayersActivity>("ADVACTIVE", 11, 0, nullptr);
    m_ADVAV = addAttrib<QK_TrackingTagAttrib_PlayersAvatars>("ADVAV", 24, 0, nullptr);
    m_ADVSWCAL = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVSWCAL", 25, 0, nullptr);
    m_ADVDCARD = addAttrib<QK_TrackingTagAttrib_PlayersStrings>("ADVDCARD", 11, 0, nullptr);
    // 17 leaves two characters a slot, just enough for the -1 of a player not set: 6 * 2 + 5.
    m_ADVSTAR = addAttrib<QK_TrackingTagAttrib_PlayersI32>("ADVSTAR", 17, 0, nullptr);
    m_AVANIM = addAttrib<TrackingTagAttrib_Int32>("AVANIM", 3, 0, nullptr);
    m_AVC = addAttrib<TrackingTagAttrib_Int32>("AVC", 1, 0, nullptr);
    m_DCC = addAttrib<TrackingTagAttrib_Int32>("DCC", 1, 0, nullptr);
    m_SONGSTOT = addAttrib<TrackingTagAttrib_Int32>("SONGSTOT", 8, 0, nullptr);
    m_UNLOCKORDER = addAttrib<TrackingTagAttrib_Int32>("UNLOCKORDER", 3, 0, "NA");
    m_PURCHORDER = addAttrib<TrackingTagAttrib_Int32>("PURCHORDER", 3, 0, "NA");
    m_GVX = addAttrib<TrackingTagAttrib_Bool>("GVX", 1, 0, nullptr);
    m_GVXHOTJOIN = addAttrib<TrackingTagAttrib_Bool>("GVXHOTJOIN", 1, 0, "NA");
    m_GVXHH = addAttrib<TrackingTagAttrib_Bool>("GVXHH", 1, 0, "NA");
    m_GVXNBPAUSE = addAttrib<TrackingTagAttrib_Int32>("GVXNBPAUSE", 3, 0, "NA");
    m_GVXSCORE = addAttrib<TrackingTagAttrib_Int32>("GVXSCORE", 2, 0, "NA");
    // The same enumeration as ACCESS in MM_RESGVX, but with "NA" as default text and a length of
    // 6, not 8.
    m_GVXENTRY = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingGVXAccess>>("GVXENTRY", 6, 0, "NA");
    m_GVXSENTRY = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingGVXSessionAccess>>("GVXSENTRY", 8, 0, "NA");
    // The one attribute of this tag with persistent at 1, so mind this argument when copying a
    // line.
    m_GVXSONGNB = addAttrib<TrackingTagAttrib_Int32>("GVXSONGNB", 5, 1, "NA");
}

} // namespace QAN
