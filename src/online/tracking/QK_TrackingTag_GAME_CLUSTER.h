/*
 * Holds one pointer per cluster in place of an array, as each is a separate attribute with its own
 * name and its own value. Code that fills them has to pick the member by number.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// The offline clusters found for the first classified sessions.
class QK_TrackingTag_GAME_CLUSTER : public QK_TrackingTag
{
public:
    QK_TrackingTag_GAME_CLUSTER();

    static const char* getTagName() { return "GAME_CLUSTER"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    // The suffixes run from 03 to 10, so a zero-based index i goes with suffix i + 3: index 0 is
    // 03 and index 7 is 10.
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER03;
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER04;
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER05;
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER06;
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER07;
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER08;
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER09;
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER10;
};

} // namespace QAN
