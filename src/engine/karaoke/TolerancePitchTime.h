#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"

namespace KaraokeScoring
{

// Where and how strictly a reference note accepts sung points: a time window
// (song seconds) in which a point may be matched to the note, the band of
// pitches accepted at all (Hz), and the semitone distance at which the pitch
// score falls to 0.
class TolerancePitchTime : public QAN::IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TolerancePitchTime, QAN::IRTTIObject)

public:
    // Size word of the load-in-place form. No table gives it: it is the
    // console's in-memory size, a 4-byte table pointer and five floats (24).
    static constexpr u32 s_cookedSize = 24;
    // Cooked form: the five floats in field order.
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags);
    QAN::IRTTIObject* CreateNewObject() const override;

    f32 m_startTime = 0.0f;
    f32 m_endTime = 0.0f;
    f32 m_pitchLow = 0.0f;
    f32 m_pitchHigh = 0.0f;
    f32 m_semitoneTolerance = 0.0f;
};

} // namespace KaraokeScoring
