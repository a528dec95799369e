/*
 * Declares the PLAYER_RECAP record as a set of typed attribute pointers on top of QK_TrackingTag.
 * Values are set through the public pointers, while TrackingManager::sendTag reads them back
 * through getAttribs(), so an attribute is sent only if it is in that list. When the service takes
 * the tag, sendTag counts it under the tag's name and calls reset() on it; a refused send leaves
 * the values in place.
 */
#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// The player's recap, sent once per run; most counters and times accumulate over play
// sessions and travel in the save.
class QK_TrackingTag_PLAYER_RECAP : public QK_TrackingTag
{
public:
    QK_TrackingTag_PLAYER_RECAP();

    static const char* getTagName() { return "PLAYER_RECAP"; }
    // Forwards to the static name, so a caller with a base reference and a caller with only the
    // class get the same string. For a persistent tag, QK_TrackingTagsCollection::init() builds
    // the save name from it, here "QK_TrackingTag_PLAYER_RECAP", so renaming the tag moves its
    // record to another save id.
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 16; }

    // The pointers have no initialisers and the class declares no destructor that would delete
    // them.
    TrackingTagAttrib_String8* m_SKU;
    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_Int32* m_NBSONGS;
    TrackingTagAttrib_TimeSpan_Min* m_TPLAY;
    TrackingTagAttrib_TimeSpan_Min* m_TDANCE;
    TrackingTagAttrib_TimeSpan_Min* m_TGVX;
    TrackingTagAttrib_Int32* m_SWSONGS;
    TrackingTagAttrib_TimeSpan_Min* m_SWTDANCE;
    TrackingTagAttrib_Int32* m_SWLAUNCH;
    TrackingTagAttrib_Int32* m_SWCOMP;
    TrackingTagAttrib_Int32* m_NBDCMAX;
    // The NU counters from here to m_NUAUTO pair up with the TB times from m_TBSW to m_TBAUTO:
    // same suffixes, same order. Adding or removing a suffix means touching both runs.
    TrackingTagAttrib_Int32* m_NUSW;
    TrackingTagAttrib_Int32* m_NUSHOP;
    TrackingTagAttrib_Int32* m_NUGVX;
    TrackingTagAttrib_Int32* m_NUQKTV;
    TrackingTagAttrib_Int32* m_NUULK;
    TrackingTagAttrib_Int32* m_NUPUR;
    TrackingTagAttrib_Int32* m_NUSG;
    TrackingTagAttrib_Int32* m_NUALT;
    TrackingTagAttrib_Int32* m_NUMAS;
    TrackingTagAttrib_Int32* m_NUEXT;
    TrackingTagAttrib_Int32* m_NUBAT;
    TrackingTagAttrib_Int32* m_NUOSC;
    TrackingTagAttrib_Int32* m_NUSO;
    TrackingTagAttrib_Int32* m_NUDU;
    TrackingTagAttrib_Int32* m_NUQUA;
    TrackingTagAttrib_Int32* m_NU6O;
    TrackingTagAttrib_Int32* m_NUPM;
    TrackingTagAttrib_Int32* m_NULEAD;
    TrackingTagAttrib_Int32* m_NUAUTO;
    TrackingTagAttrib_TimeSpan_Min* m_TBSW;
    TrackingTagAttrib_TimeSpan_Min* m_TBSHOP;
    TrackingTagAttrib_TimeSpan_Min* m_TBGVX;
    TrackingTagAttrib_TimeSpan_Min* m_TBQKTV;
    TrackingTagAttrib_TimeSpan_Min* m_TBULK;
    TrackingTagAttrib_TimeSpan_Min* m_TBPUR;
    TrackingTagAttrib_TimeSpan_Min* m_TBSG;
    TrackingTagAttrib_TimeSpan_Min* m_TBALT;
    TrackingTagAttrib_TimeSpan_Min* m_TBMAS;
    TrackingTagAttrib_TimeSpan_Min* m_TBEXT;
    TrackingTagAttrib_TimeSpan_Min* m_TBBAT;
    TrackingTagAttrib_TimeSpan_Min* m_TBOSC;
    TrackingTagAttrib_TimeSpan_Min* m_TBSO;
    TrackingTagAttrib_TimeSpan_Min* m_TBDU;
    TrackingTagAttrib_TimeSpan_Min* m_TBQUA;
    TrackingTagAttrib_TimeSpan_Min* m_TB6O;
    TrackingTagAttrib_TimeSpan_Min* m_TBPM;
    TrackingTagAttrib_TimeSpan_Min* m_TBLEAD;
    TrackingTagAttrib_TimeSpan_Min* m_TBAUTO;
    TrackingTagAttrib_Int32* m_MOJOEARN;
    TrackingTagAttrib_Int32* m_MOJOSPENT;
    TrackingTagAttrib_Int32* m_NBADVIEW;
    TrackingTagAttrib_Int32* m_NBADTAG;
    TrackingTagAttrib_Int32* m_NBFRQK;
    TrackingTagAttrib_Int32* m_PTRY;
    TrackingTagAttrib_Int32* m_PULKM;
    TrackingTagAttrib_Int32* m_PULKA;
    TrackingTagAttrib_Int32* m_PSTA;
    TrackingTagAttrib_Int32* m_NBGVXQS;
    TrackingTagAttrib_Int32* m_NBGVXQI;
    TrackingTagAttrib_Bool* m_PCTRLON;
    // The serializer's overload for this enum writes "NA" for Cluster_None but "ERR" for a value
    // it has no text for, so the two cases stay apart.
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* m_CLUSTER;
    TrackingTagAttrib_TimeSpan_Min* m_TCOV;
    TrackingTagAttrib_TimeSpan_Min* m_TSCORE;
    TrackingTagAttrib_TimeSpan_Min* m_TPREL;
    TrackingTagAttrib_TimeSpan_Min* m_TLOB;
    TrackingTagAttrib_TimeSpan_Min* m_TSHOP;
    TrackingTagAttrib_TimeSpan_Min* m_TSW;
    TrackingTagAttrib_TimeSpan_Min* m_TGVXMAP;
    TrackingTagAttrib_TimeSpan_Min* m_TGVXFR;
    TrackingTagAttrib_TimeSpan_Min* m_TQKTV;
    TrackingTagAttrib_TimeSpan_Min* m_TPAUSE;
    TrackingTagAttrib_TimeSpan_Min* m_TOPT;
    TrackingTagAttrib_TimeSpan_Min* m_TLEAD;
};

} // namespace QAN
