#pragma once

#include "extern/KNT_LIB/BaseSignal.h"
#include "extern/KNT_LIB/ClassifierFile.h"
#include "extern/KNT_LIB/KNT_Types.h"

#include <array>
#include <vector>

namespace KNT_LIB
{

// Scores the moves of one remote. A move's classifier (ClassifierFile.h)
// chooses the measures; the readings of the remote's accelerometer arrive
// with the move's progress (0 at its start, 1 at its end), are resampled to a
// fixed number of samples per second of move, run through a graph of derived
// signals, and per-part measures are compared with the classifier at the end.
//
// One manager serves one thread; it holds no state shared with others.
class ScoreManager
{
public:
    ScoreManager();
    ~ScoreManager();
    ScoreManager(const ScoreManager&) = delete;
    ScoreManager& operator=(const ScoreManager&) = delete;

    // Checks the header of a classifier and builds the signal graph its
    // measure mask asks for, replacing any earlier graph. The defaults stand
    // for thresholds of -1 in later classifiers; sampleRate is samples per
    // second of move. False for null data, an unknown format, a size below
    // the header, a zero mask or a failed allocation (no graph then).
    bool bInit(const u8* data, u32 size, f32 defaultLow, f32 defaultHigh, f32 sampleRate);
    // Reads a move's classifier and starts the move. False (nothing started)
    // without a graph, for a file refused by the reader, or for a classifier
    // that does not match the graph (another mask, energy use or count).
    bool bStartMoveAnalysis(const u8* data, u32 size);
    // Whether a classifier asks for the graph this manager has: when not, a
    // client rebuilds the graph with bInit before starting the move.
    bool bClassifierMatchesGraph(const u8* data, u32 size) const;
    void StartMoveAnalysis(f32 duration, f32 low, f32 high, u32 flags);
    // Feeds one reading; true when a sample entered the graph.
    bool bUpdateFromProgressRatioAndAccels(f32 progress, f32 x, f32 y, f32 z);
    void StopMoveAnalysis();

    // Results of the last move.
    f32 fGetLastMoveStatisticalDistance(bool trim, bool tryOffsets);
    f32 fGetLastMoveStatisticalDistanceOnOffsetedPart(bool trim, s8 offset) const;
    f32 fGetLastMoveRatioScore(bool trim, bool tryOffsets);
    f32 fGetLastMoveEnergyAmount(f32 weight) const;
    f32 fGetLastMoveEnergyFactor(f32 weight) const;
    bool bCanComputeDirectionStatDistsByPart();
    u8 ucGetSureRightDirectionPartsCount(f32 tolerance) const;
    u8 ucGetSureWrongDirectionPartsCount(f32 tolerance) const;
    // Shake check; centres the stored samples, so it answers once per move.
    f32 fGetAutoCorrelationValidationTime(f32 step, f32 maxLag, f32 ratio, f32 maxNorm);

    // The current move's values and what the last move left.
    f32 fGetMoveDuration() const { return m_fMoveDuration; }
    f32 fGetLowDistanceThreshold() const { return m_fLowDistanceThreshold; }
    f32 fGetHighDistanceThreshold() const { return m_fHighDistanceThreshold; }
    u32 ulGetFlags() const { return m_ulFlags; }
    bool bIsRunning() const { return m_ucRunning != 0; }
    bool bIsRawReadings() const { return m_fResamplingRate == -1.0f; }
    u64 ullGetGraphMask() const { return m_ullGraphMask; }
    u32 ulGetDistanceMeasureCount() const;
    const stMoveClassifier& GetMoveClassifier() const { return m_stClassifier; }
    const std::vector<stMeasuresResultAtMoveEnd>& GetResultsAtMoveEnd() const { return m_aResultsAtMoveEnd; }
    const std::vector<f32>& GetMoveEnergies() const { return m_afMoveEnergies; }
    const std::vector<stShakeSample>& GetAutoCorrelationSamples() const { return m_aShakeSamples; }

private:
    void FreeSignalsAndMeasures();
    bool bCreateSignalsAndMeasures(u64 mask, bool energy);
    bool bCreateAdvancedSignalIfNotDoneYet(u8 id, std::vector<stSignalDefinition>& definitions);
    bool bCreateMeasureAndNeededAdvancedSignals(const stWishedMeasures& wished, const stMeasureDefinition& definition,
                                                std::vector<stSignalDefinition>& definitions);
    bool bCreateBaseSignal(u8 id);
    AbstractSignal* pFindSignal(u8 id) const;
    bool bFillMoveClassifierStructFromFileData(const u8* data, u32 size, stClassifierHeader& header);
    void UpdateSignalsAndMeasures(f32 progress, f32 x, f32 y, f32 z);
    void StoreAutoCorrelationAccelNormSample(f32 progress, f32 norm);
    f32 fComputeSqrDistFromAccelAvgResultAndClassifierData(const stPartAccelAvg& part, bool mirrored) const;
    f32 fComputeAutoCorrelationNormalizedIntegral(f32 lag) const;

    f32 m_fDefaultLowDistanceThreshold = -1.0f;
    f32 m_fDefaultHighDistanceThreshold = -1.0f;
    f32 m_fMoveDuration = 0.0f;
    f32 m_fLowDistanceThreshold = -1.0f;
    f32 m_fHighDistanceThreshold = -1.0f;
    u32 m_ulFlags = 0;
    f32 m_fSampleRate = 0.0f;
    f32 m_fResamplingRate = 0.0f;
    f32 m_fSliceEnd = 0.0f;
    u32 m_ulSliceReadingCount = 0;
    f32 m_fSliceSumX = 0.0f;
    f32 m_fSliceSumY = 0.0f;
    f32 m_fSliceSumZ = 0.0f;
    f32 m_fLastDistance = -1.0f;
    u8 m_ucRunning = 0;
    u8 m_ucFirstSampleDone = 0;
    // What the graph was built for: a classifier must ask for the same.
    u64 m_ullGraphMask = 0;
    bool m_bGraphEnergy = false;

    // The graph's inputs live here; the derived signals and the measures
    // come from the allocation hooks.
    std::array<BaseSignal, eBaseSignal_Count> m_aBaseSignals;
    std::vector<stSignal> m_aSignals;
    std::vector<stMeasure> m_aMeasures;
    std::vector<stMeasuresResultAtMoveEnd> m_aResultsAtMoveEnd;
    std::vector<f32> m_afMoveEnergies;
    std::vector<f32> m_afDirectionDistances;
    std::vector<f32> m_afMirroredDirectionDistances;
    stMoveClassifier m_stClassifier;

    std::vector<stShakeSample> m_aShakeSamples;
    f32 m_fShakeLargestNorm = -1e32f;
    f32 m_fShakeNormSum = 0.0f;
};

} // namespace KNT_LIB
