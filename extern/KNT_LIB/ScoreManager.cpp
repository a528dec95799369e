/*
 * Builds a graph of derived signals and per-part measures from a classifier's mask, then runs a
 * move's readings through it. bInit must build the graph before bStartMoveAnalysis can load a
 * classifier and clear the last move's state; after that each reading is averaged into a slice of
 * progress, and a finished slice enters the graph as one sample. Signals are stored with their
 * inputs ahead of them and measures in a list of their own, so one pass over each list evaluates a
 * sample. The order of the measures also ties them to the classifier's values.
 */
#include "extern/KNT_LIB/ScoreManager.h"

#include "extern/KNT_LIB/KNT_Memory.h"
#include "extern/KNT_LIB/Measure_ValueInPart.h"
#include "extern/KNT_LIB/Signal_Average.h"
#include "extern/KNT_LIB/Signal_Derivative.h"
#include "extern/KNT_LIB/Signal_Norm3D.h"

#include <cmath>

namespace KNT_LIB
{

// Unused slots are dropped but the order is kept, because the builder takes inputs by position and
// checks their number: a derivative, for instance, needs its value first and progress second.
stSignalDefinition::stSignalDefinition(u8 id, eSignalCalcIds calc, u8 in0, u8 in1, u8 in2) : ucId(id), eCalc(calc)
{
    aucInputs.push_back(in0);
    if (in1 != ucNoInput)
        aucInputs.push_back(in1);
    if (in2 != ucNoInput)
        aucInputs.push_back(in2);
}

// Input 0 is the signal to measure and input 1 the progress; a definition with fewer than two
// inputs builds no measure.
stMeasureDefinition::stMeasureDefinition(u8 id, eMeasureCalcIds calc, u8 in0, u8 in1, u8 in2, u8 in3)
    : ucId(id), eCalc(calc)
{
    aucInputs.push_back(in0);
    for (u8 input : {in1, in2, in3})
        if (input != ucNoInput)
            aucInputs.push_back(input);
}

namespace
{
// Mask bits that have a measure definition; other bits build nothing.
constexpr u64 ullDefinedMeasureMask = (1ull << ucMeasureId_DirectionX) | (1ull << ucMeasureId_DirectionY) |
                                      (1ull << ucMeasureId_DirectionZ) | (1ull << ucMeasureId_AccelEnergy) |
                                      (1ull << ucMeasureId_JerkEnergy);

bool bIsEnergyMeasureId(u32 id)
{
    return id == ucMeasureId_AccelEnergy || id == ucMeasureId_JerkEnergy;
}

// The order of this table is free, since inputs are built on demand: 29 needs 5, which needs 6, 7
// and 8. It must hold no cycle, or that recursion would not end.
std::vector<stSignalDefinition> aMakeSignalDefinitions()
{
    std::vector<stSignalDefinition> definitions;
    // Derivatives of the acceleration with respect to progress.
    definitions.emplace_back(6, eSignalCalc_Derivative, 1, 0, ucNoInput);
    definitions.emplace_back(7, eSignalCalc_Derivative, 2, 0, ucNoInput);
    definitions.emplace_back(8, eSignalCalc_Derivative, 3, 0, ucNoInput);
    // Norms of the acceleration and of its derivative (jerk per progress).
    definitions.emplace_back(4, eSignalCalc_Norm3D, 1, 2, 3);
    definitions.emplace_back(5, eSignalCalc_Norm3D, 6, 7, 8);
    definitions.emplace_back(17, eSignalCalc_Average, 4, ucNoInput, ucNoInput);
    definitions.emplace_back(29, eSignalCalc_Average, 5, ucNoInput, ucNoInput);
    definitions.emplace_back(33, eSignalCalc_Average, 6, ucNoInput, ucNoInput);
    definitions.emplace_back(34, eSignalCalc_Average, 7, ucNoInput, ucNoInput);
    definitions.emplace_back(35, eSignalCalc_Average, 8, ucNoInput, ucNoInput);
    return definitions;
}

// Each measure reads an average, not the raw signal: 17 averages the acceleration norm, 29 the
// jerk norm, and 33 to 35 the derivatives of x, y and z. The direction measures therefore follow
// changes of acceleration, not acceleration itself.
std::vector<stMeasureDefinition> aMakeMeasureDefinitions()
{
    std::vector<stMeasureDefinition> definitions;
    definitions.emplace_back(ucMeasureId_AccelEnergy, eMeasureCalc_ValueInPart, 17, 0, ucNoInput, ucNoInput);
    definitions.emplace_back(ucMeasureId_JerkEnergy, eMeasureCalc_ValueInPart, 29, 0, ucNoInput, ucNoInput);
    definitions.emplace_back(ucMeasureId_DirectionX, eMeasureCalc_ValueInPart, 33, 0, ucNoInput, ucNoInput);
    definitions.emplace_back(ucMeasureId_DirectionY, eMeasureCalc_ValueInPart, 34, 0, ucNoInput, ucNoInput);
    definitions.emplace_back(ucMeasureId_DirectionZ, eMeasureCalc_ValueInPart, 35, 0, ucNoInput, ucNoInput);
    return definitions;
}

// An empty array passes, so a classifier without reference energies is not refused here.
bool bAllFinite(const std::vector<f32>& values)
{
    for (f32 value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}
} // namespace

ScoreManager::ScoreManager() = default;

ScoreManager::~ScoreManager()
{
    FreeSignalsAndMeasures();
}

void ScoreManager::FreeSignalsAndMeasures()
{
    // Measures go first because they point at signals.
    for (stMeasure& measure : m_aMeasures)
        DeleteWithHooks(measure.pMeasure);
    m_aMeasures.clear();
    // Ids below eBaseSignal_Count point into m_aBaseSignals, inside the manager itself; giving
    // them to the free hook would release memory it never handed out.
    for (stSignal& signal : m_aSignals)
        if (signal.ucId >= eBaseSignal_Count)
            DeleteWithHooks(signal.pSignal);
    m_aSignals.clear();
    m_ullGraphMask = 0;
    m_bGraphEnergy = false;
}

// Only the header is read here; the arrays are checked at each move start. A refused header
// returns before the old graph is touched, while a failed allocation leaves the manager without
// any graph.
bool ScoreManager::bInit(const u8* data, u32 size, f32 defaultLow, f32 defaultHigh, f32 sampleRate)
{
    stClassifierHeader header;
    if (!bReadClassifierHeader(data, size, header) || header.ullMask == 0)
        return false;
    m_fDefaultLowDistanceThreshold = defaultLow;
    m_fDefaultHighDistanceThreshold = defaultHigh;
    m_fSampleRate = sampleRate;
    // Ends a move still running on the old graph; otherwise StartMoveAnalysis would ignore the
    // next start.
    m_ucRunning = 0;
    // A manager holds one graph: a new classifier layout replaces the old one.
    FreeSignalsAndMeasures();
    if (!bCreateSignalsAndMeasures(header.ullMask, header.ucEnergyCount != 0))
    {
        // Signals and measures are listed as soon as they are built, so a half-built graph is
        // released in full.
        FreeSignalsAndMeasures();
        return false;
    }
    return true;
}

// The stored pointer leads into this manager, which is why the manager cannot be copied. An input
// has a proper value from the first sample on, hence the normal first update.
bool ScoreManager::bCreateBaseSignal(u8 id)
{
    BaseSignal& signal = m_aBaseSignals[id];
    signal.m_ucNormalFirstUpdate = 1;
    signal.Reset();
    m_aSignals.push_back(stSignal{id, &signal});
    return true;
}

AbstractSignal* ScoreManager::pFindSignal(u8 id) const
{
    for (const stSignal& signal : m_aSignals)
        if (signal.ucId == id)
            return signal.pSignal;
    return nullptr;
}

// Turns the mask into a list of wished measures, then builds each one with the signals it needs.
// Returns false only when an allocation fails.
bool ScoreManager::bCreateSignalsAndMeasures(u64 mask, bool energy)
{
    for (u8 id = 0; id < eBaseSignal_Count; ++id)
        bCreateBaseSignal(id);

    std::vector<stWishedMeasures> wished;
    // Distance measures are built in rising id order, ten parts each, and the classifier's values
    // must follow the same order.
    for (u32 i = 0; i < ucMeasureIdCount; ++i)
        if (mask & (1ull << i))
            wished.push_back(stWishedMeasures{static_cast<u8>(i), true, energy && bIsEnergyMeasureId(i)});
    // Energy measures the mask leaves out are still built, but kept out of the distance. A mask of
    // 50, 51 and 52 with energy gives 50 measures, of which 30 count for distance.
    if (energy)
        for (u32 i = 0; i < ucMeasureIdCount; ++i)
            if (bIsEnergyMeasureId(i) && !(mask & (1ull << i)))
                wished.push_back(stWishedMeasures{static_cast<u8>(i), false, true});

    std::vector<stSignalDefinition> signalDefinitions = aMakeSignalDefinitions();
    const std::vector<stMeasureDefinition> measureDefinitions = aMakeMeasureDefinitions();
    for (const stWishedMeasures& measure : wished)
        for (const stMeasureDefinition& definition : measureDefinitions)
            if (definition.ucId == measure.ucId &&
                !bCreateMeasureAndNeededAdvancedSignals(measure, definition, signalDefinitions))
                return false;

    // Undefined bits are dropped here and in bClassifierMatchesGraph alike, so two masks that
    // differ only in those bits share a graph.
    m_ullGraphMask = mask & ullDefinedMeasureMask;
    m_bGraphEnergy = energy;
    return true;
}

// Builds the inputs first by recursion and then appends the signal, which keeps m_aSignals in an
// order where inputs are updated before their users. False means a failed allocation; an unknown
// id or a missing input returns true and builds nothing, so callers look the signal up afterwards.
bool ScoreManager::bCreateAdvancedSignalIfNotDoneYet(u8 id, std::vector<stSignalDefinition>& definitions)
{
    if (id < eBaseSignal_Count)
        return true;
    stSignalDefinition* definition = nullptr;
    for (stSignalDefinition& candidate : definitions)
        if (candidate.ucId == id)
            definition = &candidate;
    // A signal with several users is built once: 6 feeds both the norm 5 and the average 33.
    if (!definition || definition->bCreated)
        return true;
    for (u8 input : definition->aucInputs)
        if (!bCreateAdvancedSignalIfNotDoneYet(input, definitions))
            return false;

    std::vector<AbstractSignal*> inputs;
    // One input without a normal first update is enough to deny it to this signal, so the
    // derivatives pass the 0 on to 5, 29 and 33 to 35, while 4 and 17 keep 1.
    u8 normalFirstUpdate = 1;
    for (u8 input : definition->aucInputs)
    {
        AbstractSignal* signal = pFindSignal(input);
        if (!signal)
            return true; // an input is missing: this signal is not built
        inputs.push_back(signal);
        if (signal->m_ucNormalFirstUpdate == 0)
            normalFirstUpdate = 0;
    }

    AbstractSignal* created = nullptr;
    switch (definition->eCalc)
    {
    case eSignalCalc_Derivative:
        if (inputs.size() != 2)
            return true;
        created = pNewWithHooks<Signal_Derivative>(inputs[0], inputs[1]);
        // A derivative has no earlier sample to compare the first one with, whatever its inputs
        // allow.
        normalFirstUpdate = 0;
        break;
    case eSignalCalc_Norm3D:
        if (inputs.size() != 3)
            return true;
        created = pNewWithHooks<Signal_Norm3D>(inputs[0], inputs[1], inputs[2]);
        break;
    case eSignalCalc_Average:
        if (inputs.size() != 1)
            return true;
        created = pNewWithHooks<Signal_Average>(inputs[0]);
        break;
    }
    if (!created)
        return false;
    created->m_ucNormalFirstUpdate = normalFirstUpdate;
    m_aSignals.push_back(stSignal{id, created});
    definition->bCreated = true;
    return true;
}

bool ScoreManager::bCreateMeasureAndNeededAdvancedSignals(const stWishedMeasures& wished,
                                                          const stMeasureDefinition& definition,
                                                          std::vector<stSignalDefinition>& definitions)
{
    for (u8 input : definition.aucInputs)
        if (!bCreateAdvancedSignalIfNotDoneYet(input, definitions))
            return false;
    if (definition.eCalc != eMeasureCalc_ValueInPart || definition.aucInputs.size() < 2)
        return true;
    AbstractSignal* measured = pFindSignal(definition.aucInputs[0]);
    AbstractSignal* progress = pFindSignal(definition.aucInputs[1]);
    if (!measured || !progress)
        return true;
    // Measures inherit the rule too: 56 takes the first sample normally, while 61 and 50 to 52
    // skip it.
    const u8 normalFirstUpdate = (measured->m_ucNormalFirstUpdate && progress->m_ucNormalFirstUpdate) ? 1 : 0;
    // Rising part order matters, as the parts share one average and each restarts it when its
    // window begins.
    for (u8 part = 1; part <= ucPartCount; ++part)
    {
        AbstractSignal* measure = pCreateMeasureValueInPart(part, measured, progress);
        if (!measure)
            return false;
        measure->m_ucNormalFirstUpdate = normalFirstUpdate;
        m_aMeasures.push_back(
            stMeasure{definition.ucId, measure, wished.bUsedForDistance, wished.bUsedForEnergy, part, ucPartCount});
    }
    return true;
}

// Counts parts, not ids: three direction measures give 30, the number of means a matching
// classifier must hold.
u32 ScoreManager::ulGetDistanceMeasureCount() const
{
    u32 count = 0;
    for (const stMeasure& measure : m_aMeasures)
        if (measure.bUsedForDistance)
            ++count;
    return count;
}

// Reads the header alone, so it can be asked before a move starts without changing the manager.
bool ScoreManager::bClassifierMatchesGraph(const u8* data, u32 size) const
{
    stClassifierHeader header;
    if (m_aSignals.empty() || !bReadClassifierHeader(data, size, header))
        return false;
    return (header.ullMask & ullDefinedMeasureMask) == m_ullGraphMask &&
           (header.ucEnergyCount != 0) == m_bGraphEnergy && header.ucMeanCount == ulGetDistanceMeasureCount();
}

bool ScoreManager::bFillMoveClassifierStructFromFileData(const u8* data, u32 size, stClassifierHeader& header)
{
    // Cleared before any check, so a refused file leaves lN at 0 instead of the previous move's
    // values.
    m_stClassifier = stMoveClassifier{};
    if (!bReadClassifierHeader(data, size, header))
        return false;
    stMoveClassifier classifier;
    classifier.lN = header.lN;
    if (!bReadClassifierArrays(data, size, header, classifier.afMeans, classifier.afWeights, classifier.afEnergies,
                               nullptr))
        return false;
    // Results are matched to the classifier's values by position: a
    // classifier made for another graph would compare unrelated numbers.
    if (!bClassifierMatchesGraph(data, size))
        return false;
    // A good classifier holds only finite numbers and a move that lasts.
    if (!bAllFinite(classifier.afMeans) || !bAllFinite(classifier.afWeights) || !bAllFinite(classifier.afEnergies) ||
        !std::isfinite(header.fLowThreshold) || !std::isfinite(header.fHighThreshold) ||
        !std::isfinite(header.fDuration) || !(header.fDuration > 0.0f))
        return false;
    m_stClassifier = static_cast<stMoveClassifier&&>(classifier);
    return true;
}

bool ScoreManager::bStartMoveAnalysis(const u8* data, u32 size)
{
    stClassifierHeader header;
    if (!data || m_aSignals.empty() || !bFillMoveClassifierStructFromFileData(data, size, header))
        return false;
    StartMoveAnalysis(header.fDuration, header.fLowThreshold, header.fHighThreshold, header.ulFlags);
    return true;
}

// Ignored while a move is running, so the samples already gathered are kept.
void ScoreManager::StartMoveAnalysis(f32 duration, f32 low, f32 high, u32 flags)
{
    if (m_ucRunning)
        return;
    m_fMoveDuration = duration;
    // Only exactly -1 selects the default; another negative threshold is used as given.
    m_fLowDistanceThreshold = low == -1.0f ? m_fDefaultLowDistanceThreshold : low;
    m_fHighDistanceThreshold = high == -1.0f ? m_fDefaultHighDistanceThreshold : high;
    m_ulFlags = flags;
    // Set again for each move, because a move that began late switches itself to raw readings by
    // writing -1 here.
    m_fResamplingRate = m_fSampleRate;
    // A slice is one sample's share of progress: a move of 2 s at 50 samples per second has slices
    // 0.01 wide, the first ending at 0.01.
    m_fSliceEnd = 1.0f / (duration * m_fSampleRate);
    m_ulSliceReadingCount = 0;
    m_fSliceSumX = m_fSliceSumY = m_fSliceSumZ = 0.0f;
    m_fLastDistance = -1.0f;
    m_ucRunning = 1;
    for (stSignal& signal : m_aSignals)
        signal.pSignal->Reset();
    for (stMeasure& measure : m_aMeasures)
        measure.pMeasure->Reset();
    m_aResultsAtMoveEnd.clear();
    m_afMoveEnergies.clear();
    m_afDirectionDistances.clear();
    m_afMirroredDirectionDistances.clear();
    m_aShakeSamples.clear();
    // Lies below any norm, so the first sample becomes the largest.
    m_fShakeLargestNorm = -1e32f;
    m_fShakeNormSum = 0.0f;
    m_ucFirstSampleDone = 0;
}

// Adds readings up until one passes the end of the slice, then feeds their mean to the graph. With
// slices of 0.01, readings at 0.002 and 0.006 are averaged when one at 0.012 arrives.
bool ScoreManager::bUpdateFromProgressRatioAndAccels(f32 progress, f32 x, f32 y, f32 z)
{
    // Readings outside a move would change the samples the results of the
    // last move are computed from.
    if (!m_ucRunning)
        return false;
    if (m_fResamplingRate == -1.0f)
    {
        UpdateSignalsAndMeasures(progress, x, y, z);
        return true;
    }
    bool entered = false;
    if (progress > m_fSliceEnd)
    {
        // Only a move's first reading can find the count at zero, because the reading that closes
        // a slice is counted in the next one.
        if (m_ulSliceReadingCount == 0)
        {
            // The move began before its first reading: slices cannot be
            // rebuilt, so the whole move goes on with the readings as they
            // come.
            m_fResamplingRate = -1.0f;
            UpdateSignalsAndMeasures(progress, x, y, z);
            return true;
        }
        const f32 width = 1.0f / (m_fMoveDuration * m_fSampleRate);
        const f32 count = static_cast<f32>(m_ulSliceReadingCount);
        // The sample is placed at the middle of its slice, 0.005 for the first slice of 0.01, not
        // at the progress of the reading that closed it.
        UpdateSignalsAndMeasures(m_fSliceEnd - width / 2.0f, m_fSliceSumX / count, m_fSliceSumY / count,
                                 m_fSliceSumZ / count);
        // One slice per reading: a jump over several slices is caught up by
        // the readings that follow.
        m_fSliceEnd += width;
        m_ulSliceReadingCount = 0;
        m_fSliceSumX = m_fSliceSumY = m_fSliceSumZ = 0.0f;
        entered = true;
    }
    // The reading that closed a slice is not part of the mean just fed; it opens the next slice
    // here, even if its progress lies further on.
    m_fSliceSumX += x;
    m_fSliceSumY += y;
    m_fSliceSumZ += z;
    ++m_ulSliceReadingCount;
    return entered;
}

// Runs one sample through the graph: inputs first, then signals in stored order, then measures,
// which need this sample's averages.
void ScoreManager::UpdateSignalsAndMeasures(f32 progress, f32 x, f32 y, f32 z)
{
    m_aBaseSignals[eBaseSignal_Progress].m_fValue = progress;
    m_aBaseSignals[eBaseSignal_AccelX].m_fValue = x;
    m_aBaseSignals[eBaseSignal_AccelY].m_fValue = y;
    m_aBaseSignals[eBaseSignal_AccelZ].m_fValue = z;
    for (stSignal& signal : m_aSignals)
    {
        if (!m_ucFirstSampleDone && signal.pSignal->m_ucNormalFirstUpdate == 0)
            signal.pSignal->UpdateSpeciallyForFirstTime();
        else
            signal.pSignal->Update();
        // Signal 4 is built only for measure 56, so a graph without that measure stores no shake
        // samples.
        if (signal.ucId == ucAccelNormSignalId)
            StoreAutoCorrelationAccelNormSample(progress, signal.pSignal->m_fValue);
    }
    for (stMeasure& measure : m_aMeasures)
    {
        if (!m_ucFirstSampleDone && measure.pMeasure->m_ucNormalFirstUpdate == 0)
            measure.pMeasure->UpdateSpeciallyForFirstTime();
        else
            measure.pMeasure->Update();
    }
    // Set after both loops, so signals and measures alike treat the same sample as the first.
    m_ucFirstSampleDone = 1;
}

void ScoreManager::StoreAutoCorrelationAccelNormSample(f32 progress, f32 norm)
{
    // Progress becomes seconds of move here: 0.005 in a move of 2 s is stored as 0.01.
    m_aShakeSamples.push_back(stShakeSample{progress * m_fMoveDuration, norm});
    if (norm > m_fShakeLargestNorm)
        m_fShakeLargestNorm = norm;
    m_fShakeNormSum += norm;
}

} // namespace KNT_LIB
