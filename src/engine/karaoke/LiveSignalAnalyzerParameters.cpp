/*
 * Holds the settings of the singing analysis, moves them through the serializer and checks that
 * the analysis can run on them. Loading does not check anything by itself; isValid is a separate
 * step, which the evaluator takes before it accepts a set.
 */
#include "engine/karaoke/LiveSignalAnalyzerParameters.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <cmath>

namespace KaraokeScoring
{

void LiveSignalAnalyzerParameters::Serialize(QAN::CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

// The fields are passed without names, so their order and types are the format: cooked data has to
// be written in the same sequence.
void LiveSignalAnalyzerParameters::SerializeImpl(QAN::CSerializerObject* serializer, u32 /*flags*/)
{
    serializer->Serialize(nullptr, m_windowSize);
    serializer->Serialize(nullptr, m_windowHop);
    serializer->Serialize(nullptr, m_RMSThreshold);
    serializer->Serialize(nullptr, m_RMSTendencyToIncrease);
    serializer->Serialize(nullptr, m_RMSTendencyToDecrease);
    serializer->Serialize(nullptr, m_YINpitchThreshold);
    serializer->Serialize(nullptr, m_pitchLowerBound);
    serializer->Serialize(nullptr, m_pitchUpperBound);
    serializer->Serialize(nullptr, m_historySpan);
    serializer->Serialize(nullptr, m_slidingMeanWindowSize);
    serializer->Serialize(nullptr, m_slidingMeanVariationThreshold);
    serializer->Serialize(nullptr, m_noPitchScoring);
}

QAN::IRTTIObject* LiveSignalAnalyzerParameters::CreateNewObject() const
{
    return new (QAN::MemoryId::mId_Serialization) LiveSignalAnalyzerParameters();
}

bool LiveSignalAnalyzerParameters::isValid(const char** why) const
{
    const char* fault = nullptr;
    // A power of two shares no bits with the number below it: 1024 & 1023 is 0, while 1000 & 999
    // is 992.
    const s32 s = m_windowSize;
    if (s < MinWindowSize || s > MaxWindowSize || (s & (s - 1)) != 0)
        fault = "window size is not a power of two between 4 and 2048";
    else if (m_windowHop < 1 || m_windowHop > MaxWindowHop)
        fault = "window hop outside 1 to 10000";
    else if (m_historySpan < 1 || m_historySpan > MaxSpan)
        fault = "history span outside 1 to 4000";
    else if (m_slidingMeanWindowSize < 1 || m_slidingMeanWindowSize > MaxSpan)
        fault = "sliding mean window outside 1 to 4000";
    else if (!(m_pitchLowerBound > 0.0f) || !(m_pitchUpperBound > 0.0f) || !std::isfinite(m_pitchLowerBound) ||
             !std::isfinite(m_pitchUpperBound))
        fault = "pitch bounds not positive and finite";
    // Receives null when the settings are valid, otherwise the first fault found.
    if (why)
        *why = fault;
    return fault == nullptr;
}

} // namespace KaraokeScoring
