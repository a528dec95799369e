#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "engine/karaoke/TolerancePitchTime.h"

namespace KaraokeScoring
{

// One reference note of a song: its pitch (Hz), its own time span (song
// seconds), its loudness, and the tolerance by which sung points are matched
// to it and scored.
class SignalAnnotation : public QAN::IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SignalAnnotation, QAN::IRTTIObject)

public:
    // Size word of the load-in-place form. No table gives it: it is the
    // console's in-memory size, a 4-byte table pointer, four floats and the
    // embedded tolerance (24): 44.
    static constexpr u32 s_cookedSize = 44;
    // Cooked form: start time, end time, pitch, RMS, then the tolerance as an
    // embedded object. The tools wrote the times first, so the order differs
    // from the order of the fields.
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags);
    QAN::IRTTIObject* CreateNewObject() const override;

    f32 m_pitch = 0.0f;
    f32 m_startTime = 0.0f;
    f32 m_endTime = 0.0f;
    f32 m_rms = 0.0f;
    TolerancePitchTime m_tolerance;
};

} // namespace KaraokeScoring
