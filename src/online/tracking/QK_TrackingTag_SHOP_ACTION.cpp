/*
 * Sets up the attributes of the SHOP_ACTION tag and keeps a typed pointer to each. The quoted
 * names are what sendTag hands to the adapter, so changing one changes the sent record even though
 * the C++ member keeps its name.
 */
#include "online/tracking/QK_TrackingTag_SHOP_ACTION.h"

namespace QAN
{

QK_TrackingTag_SHOP_ACTION::QK_TrackingTag_SHOP_ACTION()
{
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_TPLAY = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TPLAY", 5, 0, nullptr);
    m_TDANCE = addAttrib<TrackingTagAttrib_TimeSpan_Min>("TDANCE", 5, 0, nullptr);
    m_MAINSONG = addAttrib<TrackingTagAttrib_String8>("MAINSONG", 20, 0, "NA");
    m_MAPNAME = addAttrib<TrackingTagAttrib_String8>("MAPNAME", 20, 0, "NA");
    // The two arrays differ in element type: VERSIONS holds String8 texts, SVERSIONS holds
    // LocalisationId values, which the serializer writes as unsigned numbers.
    m_VERSIONS = addAttrib<TrackingTagAttrib_Array<String8>>("VERSIONS", 40, 0, nullptr);
    m_SVERSIONS = addAttrib<TrackingTagAttrib_Array<LocalisationId>>("SVERSIONS", 40, 0, nullptr);
    m_UNLOCKORDER = addAttrib<TrackingTagAttrib_Int32>("UNLOCKORDER", 3, 0, nullptr);
    // Uses the _Sec time span, unlike TPLAY and TDANCE above, so its pointer type differs from
    // theirs.
    m_UNLOCKDANCETIME = addAttrib<TrackingTagAttrib_TimeSpan_Sec>("UNLOCKDANCETIME", 15, 1, nullptr);
    m_PURCHASEORDER = addAttrib<TrackingTagAttrib_Int32>("PURCHASEORDER", 3, 0, nullptr);
    m_GLOBALORDER = addAttrib<TrackingTagAttrib_Int32>("GLOBALORDER", 3, 0, nullptr);
    m_SHOPENTRYORDER = addAttrib<TrackingTagAttrib_Int32>("SHOPENTRYORDER", 5, 0, nullptr);
    m_CURRENCY = addAttrib<TrackingTagAttrib_String8>("CURRENCY", 4, 0, "NA");
    m_PRICE = addAttrib<TrackingTagAttrib_Int32>("PRICE", 8, 0, nullptr);
    // As text, 1 is "PURCHASE", 2 is "UNLOCK", 3 is "REDOWNLOAD"; 0 or any other value is "NA".
    m_ACTION = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingShopActionType>>("ACTION", 10, 0, nullptr);
    m_LAUNCHMETH = addAttrib<QK_TrackingTagAttrib_Enum<ETrackingShopLaunchMeth>>("LAUNCHMETH", 8, 0, nullptr);
    m_PROMO = addAttrib<QK_TrackingTagAttrib_ProductState>("PROMO", 10, 0, nullptr);
    m_POPUP = addAttrib<TrackingTagAttrib_Bool>("POPUP", 1, 0, nullptr);
    m_SKU = addAttrib<TrackingTagAttrib_String8>("SKU", 12, 0, "NA");
}

} // namespace QAN
