/*
 * Declares the SHOP_START record: the common session values plus the way into the shop and the
 * entry's order. It has no action or counter fields; those belong to SHOP_ACTION and SHOP_EXIT.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// Sent when the shop opens, with how it was reached.
class QK_TrackingTag_SHOP_START : public QK_TrackingTag
{
public:
    QK_TrackingTag_SHOP_START();

    static const char* getTagName() { return "SHOP_START"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    QK_TrackingTagAttrib_Enum<ETrackingShopLaunchMeth>* m_LAUNCHMETH;
    TrackingTagAttrib_Int32* m_SHOPENTRYORDER;
};

} // namespace QAN
