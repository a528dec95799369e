// The end of a move and its results: distance to the classifier, ratio
// score, energies, direction check and shake check.

#include "extern/KNT_LIB/ScoreManager.h"

#include "extern/KNT_LIB/AbstractSignal.h"

#include <cmath>

namespace KNT_LIB
{

namespace
{
// Relies on the three direction ids being consecutive, with X lowest and Z highest; an id placed
// between them would count as a direction too.
bool bIsDirectionMeasureId(u32 id)
{
    return id >= ucMeasureId_DirectionX && id <= ucMeasureId_DirectionZ;
}

// Weight limited to 0 ... 1; a weight that is not a number counts as 0.
f32 fClampUnitWeight(f32 weight)
{
    // The test is negated because each comparison with NaN is false; written as weight <= 0 it
    // would let NaN through.
    if (!(weight > 0.0f))
        return 0.0f;
    return weight > 1.0f ? 1.0f : weight;
}

// Index of entry (i, j), i <= j, of a packed upper triangle of size n.
s64 llPackedIndex(s64 i, s64 j, s64 n)
{
    // Row i holds n - i entries, so the rows before it take i * n - i * (i - 1) / 2. With n = 4,
    // entry (1, 2) is 4 - 0 + 1 = 5, right after row 0 (0 to 3) and entry (1, 1) at 4.
    return i * n - i * (i - 1) / 2 + (j - i);
}

// Parts count from 1, and the range is tested on the shifted part, the one compared against. With
// 5 parts, trim and offset 1, measured parts 1 to 3 pass because they shift to 2 to 4. With trim
// and fewer than 3 parts nothing passes.
bool bIsIncludedPart(u32 part, s32 offset, u32 partCount, bool trim)
{
    // Signed arithmetic, so that an offset of -1 can go below the first part without wrapping to a
    // huge number.
    const s32 shifted = static_cast<s32>(part) + offset;
    const s32 first = trim ? 2 : 1;
    const s32 last = trim ? static_cast<s32>(partCount) - 1 : static_cast<s32>(partCount);
    return shifted >= first && shifted <= last;
}
} // namespace

// Freezes the current value of each measure and reduces the energy measures to at most two means.
// Clearing m_ucRunning first makes a second call do nothing, so results are not appended twice.
// Both member lists are appended to here, not emptied.
void ScoreManager::StopMoveAnalysis()
{
    if (!m_ucRunning)
        return;
    m_ucRunning = 0;
    std::vector<stMeasuresResultAtMoveEnd> energyResults;
    for (const stMeasure& measure : m_aMeasures)
    {
        const stMeasuresResultAtMoveEnd result{measure.ucId, measure.pMeasure->m_fValue, measure.ucPart,
                                               measure.ucPartCount};
        // The order of m_aMeasures is kept, and it matters: the position in m_aResultsAtMoveEnd is
        // the index used later into the classifier's means and weights. One measure may serve both
        // distance and energy.
        if (measure.bUsedForDistance)
            m_aResultsAtMoveEnd.push_back(result);
        if (measure.bUsedForEnergy)
            energyResults.push_back(result);
    }
    // The last part is left out: the move's end is often cut short.
    f32 accelSum = 0.0f, jerkSum = 0.0f;
    u32 accelCount = 0, jerkCount = 0;
    for (const stMeasuresResultAtMoveEnd& result : energyResults)
    {
        // A measure that spans the move as a single part (1 of 1) is its own last part, so it is
        // left out as well.
        if (result.ucPart >= result.ucPartCount)
            continue;
        if (result.ucId == ucMeasureId_AccelEnergy)
        {
            accelSum += result.fValue;
            ++accelCount;
        }
        else if (result.ucId == ucMeasureId_JerkEnergy)
        {
            jerkSum += result.fValue;
            ++jerkCount;
        }
    }
    // Acceleration goes in before jerk: the energy getters read index 0 as acceleration and index
    // 1 as jerk. If one of the two has no value, fewer than two entries are added and a list that
    // was empty makes those getters return -1.
    if (accelCount)
        m_afMoveEnergies.push_back(accelSum / static_cast<f32>(accelCount));
    if (jerkCount)
        m_afMoveEnergies.push_back(jerkSum / static_cast<f32>(jerkCount));
}

// Stores its result in m_fLastDistance, which fGetLastMoveRatioScore reuses. With tryOffsets the
// move is also compared with the neighbouring reference parts, so one performed slightly early or
// late can still match.
f32 ScoreManager::fGetLastMoveStatisticalDistance(bool trim, bool tryOffsets)
{
    f32 distance = -1.0f;
    if (tryOffsets)
    {
        // The smallest distance that could be computed; -1 when none.
        for (s8 offset : {s8(-1), s8(0), s8(1)})
        {
            const f32 candidate = fGetLastMoveStatisticalDistanceOnOffsetedPart(trim, offset);
            // The failure value -1 is kept out of the minimum: candidates -1, 0.8 and 0.5 give
            // 0.5.
            if (candidate >= 0.0f && (distance < 0.0f || candidate < distance))
                distance = candidate;
        }
    }
    else
    {
        distance = fGetLastMoveStatisticalDistanceOnOffsetedPart(trim, 0);
    }
    m_fLastDistance = distance;
    return distance;
}

// Root of the mean weighted squared deviation from the classifier's means, or -1 when there is
// none. The sign of lN picks the layout of the weights: positive means one weight per measure,
// negative a packed upper triangle with a weight for each pair.
f32 ScoreManager::fGetLastMoveStatisticalDistanceOnOffsetedPart(bool trim, s8 offset) const
{
    const stMoveClassifier& classifier = m_stClassifier;
    if (classifier.lN == 0)
        return -1.0f;
    // Sizes are held as signed values so that i + offset can be negative and still compare
    // correctly.
    const s64 resultCount = static_cast<s64>(m_aResultsAtMoveEnd.size());
    const s64 meanCount = static_cast<s64>(classifier.afMeans.size());
    const s64 weightCount = static_cast<s64>(classifier.afWeights.size());
    f32 sum = 0.0f;
    u32 included = 0;

    if (classifier.lN > 0)
    {
        for (s64 i = 0; i < resultCount; ++i)
        {
            const stMeasuresResultAtMoveEnd& result = m_aResultsAtMoveEnd[size_t(i)];
            // Direction measures are skipped in this layout; bCanComputeDirectionStatDistsByPart
            // rates them separately.
            if (bIsDirectionMeasureId(result.ucId) ||
                !bIsIncludedPart(result.ucPart, offset, result.ucPartCount, trim))
                continue;
            // The offset moves by one list entry, which is the next part of the same measure only
            // if the measures of one kind are listed part by part.
            const s64 reference = i + offset;
            if (reference < 0 || reference >= meanCount || reference >= weightCount)
                continue;
            const f32 deviation = result.fValue - classifier.afMeans[size_t(reference)];
            sum += classifier.afWeights[size_t(reference)] * deviation * deviation;
            ++included;
        }
    }
    else
    {
        std::vector<stDeviation> deviations(static_cast<size_t>(resultCount));
        std::vector<u8> isIncluded(static_cast<size_t>(resultCount), 0);
        for (s64 i = 0; i < resultCount; ++i)
        {
            const stMeasuresResultAtMoveEnd& result = m_aResultsAtMoveEnd[size_t(i)];
            const s64 reference = i + offset;
            if (!bIsIncludedPart(result.ucPart, offset, result.ucPartCount, trim) || reference < 0 ||
                reference >= meanCount)
                continue;
            deviations[size_t(i)] = stDeviation{result.fValue - classifier.afMeans[size_t(reference)], offset};
            isIncluded[size_t(i)] = 1;
            ++included;
        }
        // Entries left out carry a zero deviation: only pairs of included
        // entries add to the form.
        for (s64 i = 0; i < resultCount; ++i)
        {
            if (!isIncluded[size_t(i)])
                continue;
            for (s64 j = i; j < resultCount; ++j)
            {
                if (!isIncluded[size_t(j)])
                    continue;
                const stDeviation& a = deviations[size_t(i)];
                const stDeviation& b = deviations[size_t(j)];
                // The triangle is packed for resultCount entries, so the weights must have been
                // built for the same number of measures. The shifts below turn the index of (i, j)
                // into that of (i - 1, j - 1) or (i + 1, j + 1) without unpacking it. With n = 4,
                // (1, 2) is 5; offset 1 adds 3 and gives 8, entry (2, 3), while offset -1 adds -4
                // and gives 1, entry (0, 1).
                s64 index = llPackedIndex(i, j, resultCount);
                // Both compared with the neighbouring part: the weight of the
                // neighbours' pair.
                if (a.cPartOffset == -1 && b.cPartOffset == -1)
                    index += i - resultCount - 1;
                else if (a.cPartOffset == 1 && b.cPartOffset == 1)
                    index += resultCount - i;
                if (index < 0 || index >= weightCount)
                    continue;
                const f32 term = classifier.afWeights[size_t(index)] * a.fDeviation * b.fDeviation;
                sum += term;
                // Only one half of the symmetric matrix is stored, so a pair off the diagonal
                // counts twice.
                if (j > i)
                    sum += term;
            }
        }
    }

    // Nothing to compare, or a weight matrix that is not positive: no
    // distance rather than a division by zero or a root of a negative.
    if (included == 0 || !(sum >= 0.0f))
        return -1.0f;
    // The divisor is the number of compared entries, in the pair layout too. Two entries of weight
    // 1 with deviations 1 and 7 give sqrt(50 / 2) = 5.
    const f32 distance = std::sqrt(sum / static_cast<f32>(included));
    // A sum that overflowed to infinity passes the test above and is caught here.
    return std::isfinite(distance) ? distance : -1.0f;
}

// Maps the distance linearly to a score: 1 at the low threshold, 0 at the high one, clamped
// outside. With thresholds 1 and 3, a distance of 1.5 gives (1.5 - 3) / (1 - 3) = 0.75.
f32 ScoreManager::fGetLastMoveRatioScore(bool trim, bool tryOffsets)
{
    f32 distance = m_fLastDistance;
    // A distance already stored is used as it is; trim and tryOffsets then have no effect.
    if (distance == -1.0f)
        distance = fGetLastMoveStatisticalDistance(trim, tryOffsets);
    const f32 low = m_fLowDistanceThreshold;
    const f32 high = m_fHighDistanceThreshold;
    if (low == -1.0f || high == -1.0f)
        return 0.0f;
    // No distance must not rate as perfect, and equal thresholds leave no
    // range to place a distance in.
    if (distance < 0.0f || low == high)
        return 0.0f;
    const f32 score = (distance - high) / (low - high);
    if (!(score > 0.0f))
        return 0.0f;
    return score > 1.0f ? 1.0f : score;
}

// Blends the two mean energies: weight 0 takes acceleration alone, weight 1 jerk alone.
// Acceleration 1.5, jerk 2 and weight 0.25 give 0.75 * 0.5 + 0.25 * 2 = 0.875. Returns -1 when
// either mean is missing.
f32 ScoreManager::fGetLastMoveEnergyAmount(f32 weight) const
{
    if (m_afMoveEnergies.size() < 2)
        return -1.0f;
    const f32 w = fClampUnitWeight(weight);
    // 1 g of the acceleration is gravity.
    const f32 accel = m_afMoveEnergies[0] - 1.0f;
    // A mean below 1 g counts as no movement, so it cannot lower the jerk share.
    const f32 amount = (1.0f - w) * (accel > 0.0f ? accel : 0.0f) + w * m_afMoveEnergies[1];
    return std::isfinite(amount) ? amount : -1.0f;
}

// Energy relative to the classifier's reference, where 1 means equal. Unlike the amount above,
// gravity is not subtracted. Means of 3 and 1 against references of 2 and 1 with weight 0.5 give
// 0.75 + 0.5 = 1.25.
f32 ScoreManager::fGetLastMoveEnergyFactor(f32 weight) const
{
    const std::vector<f32>& reference = m_stClassifier.afEnergies;
    if (m_afMoveEnergies.size() < 2 || reference.size() < 2 || m_stClassifier.lN == 0)
        return -1.0f;
    if (reference[0] == 0.0f || reference[1] == 0.0f)
        return -1.0f;
    const f32 w = fClampUnitWeight(weight);
    const f32 factor = (1.0f - w) * m_afMoveEnergies[0] / reference[0] + w * m_afMoveEnergies[1] / reference[1];
    return std::isfinite(factor) ? factor : -1.0f;
}

// Gathers the three direction measures of each part and computes its distance to the reference
// twice, as measured and with the sign reversed. Both lists are emptied first and filled only
// after the last check, so a false result leaves them empty.
bool ScoreManager::bCanComputeDirectionStatDistsByPart()
{
    m_afDirectionDistances.clear();
    m_afMirroredDirectionDistances.clear();
    if (m_stClassifier.lN == 0 || (m_ulFlags & ulClassifierFlag_NoDirectionCheck))
        return false;
    const std::vector<f32>& means = m_stClassifier.afMeans;
    const std::vector<f32>& weights = m_stClassifier.afWeights;
    // ucPartCount alone is the constant number of parts, not the field of the same name in a
    // result.
    stPartAccelAvg parts[ucPartCount];
    u32 found = 0;
    for (size_t i = 0; i < m_aResultsAtMoveEnd.size(); ++i)
    {
        const stMeasuresResultAtMoveEnd& result = m_aResultsAtMoveEnd[i];
        if (!bIsDirectionMeasureId(result.ucId))
            continue;
        // Checked before the part number is used as an array index; a part of 0 would otherwise
        // index before the array.
        if (result.ucPart < 1 || result.ucPart > ucPartCount || i >= means.size() || i >= weights.size())
            return false;
        stPartAccelAvg& part = parts[result.ucPart - 1];
        if (result.ucId == ucMeasureId_DirectionX)
        {
            part.fX = result.fValue;
            part.fMeanX = means[i];
            part.fWeightX = weights[i];
        }
        else if (result.ucId == ucMeasureId_DirectionY)
        {
            part.fY = result.fValue;
            part.fMeanY = means[i];
            part.fWeightY = weights[i];
        }
        else
        {
            part.fZ = result.fValue;
            part.fMeanZ = means[i];
            part.fWeightZ = weights[i];
        }
        ++found;
    }
    // Three axes for each part are required; with fewer, default values would enter the distances.
    if (found != 3u * ucPartCount)
        return false;
    for (const stPartAccelAvg& part : parts)
    {
        m_afDirectionDistances.push_back(std::sqrt(fComputeSqrDistFromAccelAvgResultAndClassifierData(part, false)));
        m_afMirroredDirectionDistances.push_back(
            std::sqrt(fComputeSqrDistFromAccelAvgResultAndClassifierData(part, true)));
    }
    return true;
}

// Mean weighted squared deviation over the three axes; the caller takes the root. Mirroring
// negates the measured values only, so a move made the opposite way gets the smaller mirrored
// distance. With X and its mean at 1, weight 3 and the other axes zero, the result is 0 as
// measured and 4 mirrored.
f32 ScoreManager::fComputeSqrDistFromAccelAvgResultAndClassifierData(const stPartAccelAvg& part, bool mirrored) const
{
    const f32 sign = mirrored ? -1.0f : 1.0f;
    const f32 dx = sign * part.fX - part.fMeanX;
    const f32 dy = sign * part.fY - part.fMeanY;
    const f32 dz = sign * part.fZ - part.fMeanZ;
    return (part.fWeightX * dx * dx + part.fWeightY * dy * dy + part.fWeightZ * dz * dz) / 3.0f;
}

// A part counts when its mirrored distance exceeds the direct one by more than the tolerance: 0
// direct and 2 mirrored count at tolerance 0.5. The count is 0 when no distances were computed.
u8 ScoreManager::ucGetSureRightDirectionPartsCount(f32 tolerance) const
{
    u8 count = 0;
    for (size_t i = 0; i < m_afDirectionDistances.size() && i < m_afMirroredDirectionDistances.size(); ++i)
        if (m_afMirroredDirectionDistances[i] - m_afDirectionDistances[i] > tolerance)
            ++count;
    return count;
}

// The reverse comparison. With a tolerance of zero or more no part counts both here and as surely
// right, and parts within the tolerance count in neither.
u8 ScoreManager::ucGetSureWrongDirectionPartsCount(f32 tolerance) const
{
    u8 count = 0;
    for (size_t i = 0; i < m_afDirectionDistances.size() && i < m_afMirroredDirectionDistances.size(); ++i)
        if (m_afMirroredDirectionDistances[i] - m_afDirectionDistances[i] < -tolerance)
            ++count;
    return count;
}

// Multiplies the samples by a copy of themselves shifted by the lag, integrates by trapezoids and
// divides by the time covered. Returns -1 when too few samples remain.
f32 ScoreManager::fComputeAutoCorrelationNormalizedIntegral(f32 lag) const
{
    const std::vector<stShakeSample>& samples = m_aShakeSamples;
    const size_t count = samples.size();
    // Also keeps the unsigned count - 2 below from wrapping.
    if (count < 2)
        return -1.0f;
    size_t shift = 0;
    // Finds the first sample later than the lag, leaving at least two pairs to integrate. Times 0,
    // 1, 2, 3 and lag 1.5 give shift 2, hence pairs (0, 2) and (1, 3) over a span of 1.
    while (shift <= count - 2 && !(samples[shift].fTime > lag))
        ++shift;
    if (shift > count - 2)
        return -1.0f;
    // Raw readings may repeat or reverse progress: no span, no integral.
    const f32 span = samples[count - 1].fTime - samples[shift].fTime;
    if (!(span > 0.0f))
        return -1.0f;
    f32 integral = 0.0f;
    f32 previousProduct = samples[0].fNorm * samples[shift].fNorm;
    f32 previousTime = samples[0].fTime + samples[shift].fTime;
    for (size_t i = 1; i + shift < count; ++i)
    {
        const f32 product = samples[i].fNorm * samples[i + shift].fNorm;
        const f32 time = samples[i].fTime + samples[i + shift].fTime;
        // The time variable is the sum of both samples' times and runs twice as fast, so the
        // trapezoid's factor 0.5 is halved again.
        integral += 0.25f * (previousProduct + product) * (time - previousTime);
        previousProduct = product;
        previousTime = time;
    }
    return integral / span;
}

// Looks for the first lag at which the movement repeats itself and returns it. Negative results
// tell why there is none: -1 when the check is disabled, the negated largest norm when that
// exceeds maxNorm, -2 when the samples run out, -3 when no lag up to maxLag qualifies or the step
// is not positive.
f32 ScoreManager::fGetAutoCorrelationValidationTime(f32 step, f32 maxLag, f32 ratio, f32 maxNorm)
{
    if (m_ulFlags & ulClassifierFlag_NoShakeCheck)
        return -1.0f;
    if (maxNorm > 0.0f && m_fShakeLargestNorm > maxNorm)
        return -m_fShakeLargestNorm;
    if (!m_aShakeSamples.empty())
    {
        const f32 mean = m_fShakeNormSum / static_cast<f32>(m_aShakeSamples.size());
        // Without this, a constant part such as gravity would keep the products high at each lag
        // and hide the repetition. The samples change in place while m_fShakeNormSum does not, so
        // one set of samples may be centred only once.
        for (stShakeSample& sample : m_aShakeSamples)
            sample.fNorm -= mean;
    }
    const f32 atZero = fComputeAutoCorrelationNormalizedIntegral(0.0f);
    f32 lowest = 1e32f;
    // A step that does not advance would never reach maxLag.
    if (!(step > 0.0f))
        return -3.0f;
    for (u32 k = 1;; ++k)
    {
        // Multiplied rather than accumulated, so rounding errors do not build up; the small margin
        // below still admits maxLag itself.
        const f32 lag = static_cast<f32>(k) * step;
        if (!(lag < maxLag + 0.001f))
            break;
        const f32 r = fComputeAutoCorrelationNormalizedIntegral(lag);
        if (r == -1.0f)
            return -2.0f;
        if (r < lowest)
            lowest = r;
        // Correlation starts high at small lags, so a high value counts only after a dip. With
        // atZero 2 and ratio 0.6, the values 1.8, 0.2, 1.4 pass at the third: 1.4 > 1.2, and the
        // rise of 1.2 from the lowest exceeds 1.
        if (r > ratio * atZero && r - lowest > 0.5f * atZero)
            return lag;
    }
    return -3.0f;
}

} // namespace KNT_LIB
