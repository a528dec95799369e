/*
 * Sets up the attributes of the SHOP_EXIT tag, binding each sent name to the typed member through
 * which its value is set.
 */
#include "online/tracking/QK_TrackingTag_SHOP_EXIT.h"

namespace QAN
{

QK_TrackingTag_SHOP_EXIT::QK_TrackingTag_SHOP_EXIT()
{
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    // The four NB counters are separate attributes, so one visit to the shop can report unlocks,
    // purchases, repeated downloads and codes side by side.
    m_NBUNLOCK = addAttrib<TrackingTagAttrib_Int32>("NBUNLOCK", 2, 0, nullptr);
    m_NBPURCHASE = addAttrib<TrackingTagAttrib_Int32>("NBPURCHASE", 2, 0, nullptr);
    m_NBREDOWNLOAD = addAttrib<TrackingTagAttrib_Int32>("NBREDOWNLOAD", 2, 0, nullptr);
    m_NBCODE = addAttrib<TrackingTagAttrib_Int32>("NBCODE", 2, 0, nullptr);
    m_LAUNCHMETH = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingShopLaunchMeth>>("LAUNCHMETH", 7, 0, nullptr);
    m_FILTER = addAttrib<TrackingTagAttrib_Bool>("FILTER", 1, 0, nullptr);
    m_SHOPENTRYORDER = addAttrib<TrackingTagAttrib_Int32>("SHOPENTRYORDER", 5, 0, nullptr);
}

} // namespace QAN
