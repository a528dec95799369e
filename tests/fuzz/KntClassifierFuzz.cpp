// Fuzz entry point of the move-classifier reader: the input is a whole
// classifier file. Whatever the bytes, bInit and bStartMoveAnalysis stay
// inside them; a manager without a graph starts nothing; and a classifier
// that is accepted scores a fixed motion with finite results in their
// ranges (distance >= 0 or -1, score 0 to 1, at most ten parts a way).
//
// Seeds in corpus/knt_classifier are written by the classifier tool from the
// descriptions in tools/kntclassifier/samples:
//   kntclassifier write tools/kntclassifier/samples/NAME.txt NAME.knt
// for energy_diagonal, all_packed_big, direction_v4_big, accel_v4_little.

#include "extern/KNT_LIB/ScoreManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
void checkFinite(float value)
{
    if (!std::isfinite(value))
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const KNT_LIB::u32 length = static_cast<KNT_LIB::u32>(size);
    KNT_LIB::ScoreManager manager;
    if (!manager.bInit(data, length, 0.4f, 1.2f, 60.0f))
    {
        if (manager.bStartMoveAnalysis(data, length))
            abort(); // no graph, no move
        return 0;
    }
    if (!manager.bStartMoveAnalysis(data, length))
        return 0;

    // Two seconds of a remote swinging on one axis, 200 readings a second,
    // whatever the classifier's own duration.
    const float duration = manager.fGetMoveDuration();
    for (int i = 0; i < 400; ++i)
    {
        const float seconds = (static_cast<float>(i) + 0.5f) / 200.0f;
        manager.bUpdateFromProgressRatioAndAccels(seconds / duration, std::sin(9.0f * seconds), 0.25f,
                                                  1.0f + 0.5f * std::cos(4.0f * seconds));
    }
    manager.StopMoveAnalysis();

    const float distance = manager.fGetLastMoveStatisticalDistance(false, false);
    const float offsets = manager.fGetLastMoveStatisticalDistance(true, true);
    for (float d : {distance, offsets})
        if (!(d >= 0.0f || d == -1.0f))
            abort();
    const float score = manager.fGetLastMoveRatioScore(false, false);
    if (!(score >= 0.0f && score <= 1.0f))
        abort();
    checkFinite(manager.fGetLastMoveEnergyAmount(0.1f));
    checkFinite(manager.fGetLastMoveEnergyFactor(0.667f));
    checkFinite(manager.fGetAutoCorrelationValidationTime(0.02f, 0.5f, 0.7f, -1.0f));
    if (manager.bCanComputeDirectionStatDistsByPart() && (manager.ucGetSureRightDirectionPartsCount(0.1f) > 10 ||
                                                          manager.ucGetSureWrongDirectionPartsCount(0.1f) > 10))
        abort();
    return 0;
}
