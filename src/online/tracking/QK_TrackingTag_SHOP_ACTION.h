/*
 * Declares the SHOP_ACTION record, a single shape shared by purchases, unlocks and downloads.
 * m_ACTION tells the kinds apart, so code that fills the tag must set it together with the values
 * that belong to that kind.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// One shop action: a purchase, an unlock or a download again.
class QK_TrackingTag_SHOP_ACTION : public QK_TrackingTag
{
public:
    QK_TrackingTag_SHOP_ACTION();

    static const char* getTagName() { return "SHOP_ACTION"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 4; }

    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_String8* m_MAINSONG;
    TrackingTagAttrib_String8* m_MAPNAME;
    TrackingTagAttrib_Array<String8>* m_VERSIONS;
    TrackingTagAttrib_Array<LocalisationId>* m_SVERSIONS;
    TrackingTagAttrib_Int32* m_UNLOCKORDER;
    TrackingTagAttrib_TimeSpan_Sec* m_UNLOCKDANCETIME;
    TrackingTagAttrib_Int32* m_PURCHASEORDER;
    TrackingTagAttrib_Int32* m_GLOBALORDER;
    // The three shop tags, SHOP_START, SHOP_ACTION and SHOP_EXIT, each declare this field. Their
    // records can be matched through it only if they are given the same value.
    TrackingTagAttrib_Int32* m_SHOPENTRYORDER;
    TrackingTagAttrib_String8* m_CURRENCY;
    TrackingTagAttrib_Int32* m_PRICE;
    QK_TrackingTagAttrib_Enum<ETrackingShopActionType>* m_ACTION;
    QK_TrackingTagAttrib_Enum<ETrackingShopLaunchMeth>* m_LAUNCHMETH;
    // Has its own attribute type because product states are plain integers, which would otherwise
    // be written as digits.
    QK_TrackingTagAttrib_ProductState* m_PROMO;
    TrackingTagAttrib_Bool* m_POPUP;
    TrackingTagAttrib_String8* m_SKU;
};

} // namespace QAN
