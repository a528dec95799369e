/*
 * Declares the SHOP_EXIT record, which sums up a shop visit in counters where SHOP_ACTION
 * describes a single action. Both the constructor and these pointers have to change when an
 * attribute is added.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// Sent when the shop is left: what was bought, unlocked or downloaded again.
class QK_TrackingTag_SHOP_EXIT : public QK_TrackingTag
{
public:
    QK_TrackingTag_SHOP_EXIT();

    static const char* getTagName() { return "SHOP_EXIT"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_Int32* m_NBUNLOCK;
    TrackingTagAttrib_Int32* m_NBPURCHASE;
    TrackingTagAttrib_Int32* m_NBREDOWNLOAD;
    TrackingTagAttrib_Int32* m_NBCODE;
    // Same enum type as in SHOP_START and SHOP_ACTION, so the three tags share one set of texts.
    QK_TrackingTagAttrib_Enum<ETrackingShopLaunchMeth>* m_LAUNCHMETH;
    TrackingTagAttrib_Bool* m_FILTER;
    TrackingTagAttrib_Int32* m_SHOPENTRYORDER;
};

} // namespace QAN
