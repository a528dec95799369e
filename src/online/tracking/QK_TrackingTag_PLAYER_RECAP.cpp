/*
 * Registers the totals of a player recap as one long list of counts and time spans. Unlike the
 * tags for a single event, nearly all of its attributes have persistent at 1; SKU, PCTRLON and
 * CLUSTER are the ones with 0. A large part of the list is two parallel groups, with the prefixes
 * NU and TB, which use the same suffixes in the same order. SKU is the one attribute with a
 * default text.
 */
#include "online/tracking/QK_TrackingTag_PLAYER_RECAP.h"

namespace QAN
{

QK_TrackingTag_PLAYER_RECAP::QK_TrackingTag_PLAYER_RECAP()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    // Persistent here, while tags such as GAME_START register SESSIONORDERID, TPLAY and TDANCE
    // under the same names with 0. The registrations are therefore not interchangeable between
    // tags.
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 1, nullptr);
    m_NBSONGS = addAttrib<TrackingTagAttrib_Int32>("NBSONGS", 5, 1, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 1, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 1, nullptr);
    m_TGVX = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TGVX", 5, 1, nullptr);
    m_SWSONGS = addAttrib<TrackingTagAttrib_Int32>("SWSONGS", 6, 1, nullptr);
    m_SWTDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("SWTDANCE", 5, 1, nullptr);
    m_SWLAUNCH = addAttrib<TrackingTagAttrib_Int32>("SWLAUNCH", 5, 1, nullptr);
    m_SWCOMP = addAttrib<TrackingTagAttrib_Int32>("SWCOMP", 5, 1, nullptr);
    m_NBDCMAX = addAttrib<TrackingTagAttrib_Int32>("NBDCMAX", 3, 1, nullptr);
    // Nineteen NU counts start here and end with NUAUTO, all Int32 with a length of 4. Each suffix
    // comes back in the TB group, so NUSW goes with TBSW and NULEAD with TBLEAD; a new suffix
    // needs a line in both groups to keep the pairs whole.
    m_NUSW = addAttrib<TrackingTagAttrib_Int32>("NUSW", 4, 1, nullptr);
    m_NUSHOP = addAttrib<TrackingTagAttrib_Int32>("NUSHOP", 4, 1, nullptr);
    m_NUGVX = addAttrib<TrackingTagAttrib_Int32>("NUGVX", 4, 1, nullptr);
    m_NUQKTV = addAttrib<TrackingTagAttrib_Int32>("NUQKTV", 4, 1, nullptr);
    m_NUULK = addAttrib<TrackingTagAttrib_Int32>("NUULK", 4, 1, nullptr);
    m_NUPUR = addAttrib<TrackingTagAttrib_Int32>("NUPUR", 4, 1, nullptr);
    m_NUSG = addAttrib<TrackingTagAttrib_Int32>("NUSG", 4, 1, nullptr);
    m_NUALT = addAttrib<TrackingTagAttrib_Int32>("NUALT", 4, 1, nullptr);
    m_NUMAS = addAttrib<TrackingTagAttrib_Int32>("NUMAS", 4, 1, nullptr);
    m_NUEXT = addAttrib<TrackingTagAttrib_Int32>("NUEXT", 4, 1, nullptr);
    m_NUBAT = addAttrib<TrackingTagAttrib_Int32>("NUBAT", 4, 1, nullptr);
    m_NUOSC = addAttrib<TrackingTagAttrib_Int32>("NUOSC", 4, 1, nullptr);
    m_NUSO = addAttrib<TrackingTagAttrib_Int32>("NUSO", 4, 1, nullptr);
    m_NUDU = addAttrib<TrackingTagAttrib_Int32>("NUDU", 4, 1, nullptr);
    m_NUQUA = addAttrib<TrackingTagAttrib_Int32>("NUQUA", 4, 1, nullptr);
    m_NU6O = addAttrib<TrackingTagAttrib_Int32>("NU6O", 4, 1, nullptr);
    m_NUPM = addAttrib<TrackingTagAttrib_Int32>("NUPM", 4, 1, nullptr);
    m_NULEAD = addAttrib<TrackingTagAttrib_Int32>("NULEAD", 4, 1, nullptr);
    m_NUAUTO = addAttrib<TrackingTagAttrib_Int32>("NUAUTO", 4, 1, nullptr);
    // The TB group repeats the nineteen suffixes in the NU order, but as time spans with a length
    // of 5, so a TB member takes a duration where its NU partner takes a count.
    m_TBSW = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBSW", 5, 1, nullptr);
    m_TBSHOP = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBSHOP", 5, 1, nullptr);
    m_TBGVX = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBGVX", 5, 1, nullptr);
    m_TBQKTV = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBQKTV", 5, 1, nullptr);
    m_TBULK = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBULK", 5, 1, nullptr);
    m_TBPUR = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBPUR", 5, 1, nullptr);
    m_TBSG = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBSG", 5, 1, nullptr);
    m_TBALT = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBALT", 5, 1, nullptr);
    m_TBMAS = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBMAS", 5, 1, nullptr);
    m_TBEXT = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBEXT", 5, 1, nullptr);
    m_TBBAT = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBBAT", 5, 1, nullptr);
    m_TBOSC = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBOSC", 5, 1, nullptr);
    m_TBSO = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBSO", 5, 1, nullptr);
    m_TBDU = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBDU", 5, 1, nullptr);
    m_TBQUA = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBQUA", 5, 1, nullptr);
    m_TB6O = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TB6O", 5, 1, nullptr);
    m_TBPM = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBPM", 5, 1, nullptr);
    m_TBLEAD = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBLEAD", 5, 1, nullptr);
    m_TBAUTO = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TBAUTO", 5, 1, nullptr);
    // Earned and spent are two separate counts, so neither of them gives the balance: 300 earned
    // and 120 spent are reported as 300 and 120, not as 180.
    m_MOJOEARN = addAttrib<TrackingTagAttrib_Int32>("MOJOEARN", 5, 1, nullptr);
    m_MOJOSPENT = addAttrib<TrackingTagAttrib_Int32>("MOJOSPENT", 5, 1, nullptr);
    m_NBADVIEW = addAttrib<TrackingTagAttrib_Int32>("NBADVIEW", 5, 1, nullptr);
    m_NBADTAG = addAttrib<TrackingTagAttrib_Int32>("NBADTAG", 5, 1, nullptr);
    m_NBFRQK = addAttrib<TrackingTagAttrib_Int32>("NBFRQK", 5, 1, nullptr);
    m_PTRY = addAttrib<TrackingTagAttrib_Int32>("PTRY", 3, 1, nullptr);
    m_PULKM = addAttrib<TrackingTagAttrib_Int32>("PULKM", 3, 1, nullptr);
    m_PULKA = addAttrib<TrackingTagAttrib_Int32>("PULKA", 3, 1, nullptr);
    m_PSTA = addAttrib<TrackingTagAttrib_Int32>("PSTA", 3, 1, nullptr);
    m_NBGVXQS = addAttrib<TrackingTagAttrib_Int32>("NBGVXQS", 4, 1, nullptr);
    m_NBGVXQI = addAttrib<TrackingTagAttrib_Int32>("NBGVXQI", 4, 1, nullptr);
    // This line and the next have persistent at 0 in the middle of persistent ones, so keep that
    // argument in mind when adding or moving lines around them.
    m_PCTRLON = addAttrib<TrackingTagAttrib_Bool>("PCTRLON", 1, 0, nullptr);
    // The same enumeration as the eight clusters of GAME_CLUSTER, here as a single value that is
    // -1 until given.
    m_CLUSTER = addAttrib<QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>>("CLUSTER", 4, 0, nullptr);
    // Persistent time spans resume here and run to TLEAD. TSHOP, TSW, TQKTV and TLEAD differ by
    // one letter from TBSHOP, TBSW, TBQKTV and TBLEAD, and both sets have the same type, so the
    // compiler will not catch a mix-up.
    m_TCOV = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TCOV", 5, 1, nullptr);
    m_TSCORE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TSCORE", 5, 1, nullptr);
    m_TPREL = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPREL", 5, 1, nullptr);
    m_TLOB = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TLOB", 5, 1, nullptr);
    m_TSHOP = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TSHOP", 5, 1, nullptr);
    m_TSW = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TSW", 5, 1, nullptr);
    m_TGVXMAP = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TGVXMAP", 5, 1, nullptr);
    m_TGVXFR = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TGVXFR", 5, 1, nullptr);
    m_TQKTV = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TQKTV", 5, 1, nullptr);
    m_TPAUSE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPAUSE", 5, 1, nullptr);
    m_TOPT = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TOPT", 5, 1, nullptr);
    m_TLEAD = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TLEAD", 5, 1, nullptr);
}

} // namespace QAN
