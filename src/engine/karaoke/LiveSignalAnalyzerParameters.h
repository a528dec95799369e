#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"

namespace KaraokeScoring
{

// Settings of the singing analysis: how the microphone stream is cut into
// windows, how loudness is smoothed and when it counts as silence, the band
// of pitches searched, and how the pitch trajectory is corrected and smoothed.
class LiveSignalAnalyzerParameters : public QAN::IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LiveSignalAnalyzerParameters, QAN::IRTTIObject)

public:
    // Size word of the load-in-place form. No table gives it: it is the
    // console's in-memory size, a 4-byte table pointer and the thirteen 4-byte
    // fields (56), not this host's.
    static constexpr u32 s_cookedSize = 56;
    // Largest window the transform's sine table serves, and the smallest the
    // pitch search can look at (it reads two lags beyond the one it tests).
    static constexpr s32 MaxWindowSize = 2048;
    static constexpr s32 MinWindowSize = 4;
    // History spans and smoothing windows beyond the evaluator's point array
    // could never fill, so larger ones only waste memory.
    static constexpr s32 MaxSpan = 4000;
    // A hop beyond the evaluator's sample buffer would skip samples it never
    // holds (and overflow the window position).
    static constexpr s32 MaxWindowHop = 10000;

    // Cooked form: the first twelve fields in order; the display's mean
    // window is not stored and keeps its default.
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags);
    QAN::IRTTIObject* CreateNewObject() const override;

    // True when the evaluator can run on these settings: a power-of-two
    // window between MinWindowSize and MaxWindowSize, a hop from 1 to
    // MaxWindowHop, a history span and smoothing window from 1 to MaxSpan, and
    // positive, finite pitch bounds. `why` receives the first fault.
    bool isValid(const char** why = nullptr) const;

    s32 m_windowSize = 256;
    s32 m_windowHop = 256;
    f32 m_RMSThreshold = 100.0f;
    f32 m_RMSTendencyToIncrease = 0.7f;
    f32 m_RMSTendencyToDecrease = 0.9f;
    f32 m_YINpitchThreshold = 0.75f;
    f32 m_pitchLowerBound = 90.0f;
    f32 m_pitchUpperBound = 900.0f;
    s32 m_historySpan = 10;
    s32 m_slidingMeanWindowSize = 7;
    f32 m_slidingMeanVariationThreshold = 0.8f;
    s32 m_noPitchScoring = 0;
    s32 m_graphicsPitchMeanWindow = 10;
};

} // namespace KaraokeScoring
