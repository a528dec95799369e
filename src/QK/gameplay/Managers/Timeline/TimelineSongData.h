#pragma once

#include "QK/gameplay/Managers/Timeline/NetworkObject.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/karaoke/LiveSignalAnalyzerParameters.h"
#include "engine/karaoke/SignalAnnotation.h"

namespace QAN
{

// What the cooking tool recorded about the timeline it cooked.
class TimelineGeneralData : public NetworkObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TimelineGeneralData, NetworkObject)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 32;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // Set by every load; zero until then.
    u32 m_qkVersion = 0;
    String8 m_aepPath;
    String8 m_aeComp;
    s32 m_firstSignatureBeat = -1;
};

// The song's singing analysis settings and reference notes.
class TimelineKaraokeScoringData : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TimelineKaraokeScoringData, IRTTIObject)
    QAN_DECLARE_CREATION()

public:
    // Size word of the load-in-place form. No table gives it: it is the
    // console's in-memory size, a 4-byte table pointer, the analyser settings
    // (56) and a vector (20: capacity, size, array, tag, load-in-place flag).
    static constexpr u32 s_cookedSize = 80;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    KaraokeScoring::LiveSignalAnalyzerParameters m_params;
    vector<KaraokeScoring::SignalAnnotation> m_vect;
};

} // namespace QAN
