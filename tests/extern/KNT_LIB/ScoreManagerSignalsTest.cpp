// The signal graph and the resampling of readings.

#include "KntTestSupport.h"

#include "extern/KNT_LIB/KNT_Memory.h"
#include "extern/KNT_LIB/Measure_ValueInPart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace knttest;

namespace
{

// Counts the blocks the library takes through its hooks; can be told to
// refuse allocations after a number of them.
struct HookCounter
{
    static inline int live = 0;
    static inline int total = 0;
    static inline int failAfter = -1;

    static void* allocate(std::size_t size)
    {
        if (failAfter >= 0 && total >= failAfter)
            return nullptr;
        ++total;
        ++live;
        return std::malloc(size);
    }
    static void release(void* block)
    {
        if (block)
            --live;
        std::free(block);
    }
};

struct ScopedHooks
{
    ScopedHooks()
    {
        HookCounter::live = HookCounter::total = 0;
        HookCounter::failAfter = -1;
        KNT_LIB::MallocFuncPtr = HookCounter::allocate;
        KNT_LIB::FreeFuncPtr = HookCounter::release;
    }
    ~ScopedHooks()
    {
        KNT_LIB::MallocFuncPtr = KNT_LIB::Malloc;
        KNT_LIB::FreeFuncPtr = KNT_LIB::Free;
    }
};

std::vector<u8> allMeasures(u32 energies)
{
    auto d = description({50, 51, 52, 56, 61});
    d.energies = std::vector<f32>(energies, 1.0f);
    return classifierBytes(d);
}

bool init(KNT_LIB::ScoreManager& manager, const std::vector<u8>& bytes)
{
    return manager.bInit(bytes.data(), static_cast<u32>(bytes.size()), -1.0f, -1.0f, 60.0f);
}

bool start(KNT_LIB::ScoreManager& manager, const std::vector<u8>& bytes)
{
    return manager.bStartMoveAnalysis(bytes.data(), static_cast<u32>(bytes.size()));
}

} // namespace

TEST(KntSignalGraph, BuiltThroughTheHooksAndReplacedByASecondInit)
{
    ScopedHooks hooks;
    {
        KNT_LIB::ScoreManager manager;
        // Ten derived signals (three derivatives, two norms, five averages)
        // and ten parts of each of the five measures.
        ASSERT_TRUE(init(manager, allMeasures(2)));
        EXPECT_EQ(HookCounter::live, 60);
        EXPECT_EQ(manager.ulGetDistanceMeasureCount(), 50u);

        // The acceleration energy alone, without reference energies: the
        // norm, its average and ten parts. The old graph is gone.
        auto d = description({56});
        ASSERT_TRUE(init(manager, classifierBytes(d)));
        EXPECT_EQ(HookCounter::live, 12);
        EXPECT_EQ(manager.ulGetDistanceMeasureCount(), 10u);
        EXPECT_FALSE(start(manager, allMeasures(2)));
        EXPECT_TRUE(start(manager, classifierBytes(d)));

        // Energies wished without the mask bits: measures for the energy
        // only, none for the distance.
        d = description({50});
        d.energies = {1.0f, 1.0f};
        ASSERT_TRUE(init(manager, classifierBytes(d)));
        EXPECT_EQ(manager.ulGetDistanceMeasureCount(), 10u);
        // Signals 6, 33, 4, 17, 7, 8, 5, 29 and thirty measures.
        EXPECT_EQ(HookCounter::live, 8 + 30);
    }
    EXPECT_EQ(HookCounter::live, 0);

    // A refused allocation fails the build and leaves nothing behind.
    for (int failAfter : {0, 5, 30, 59})
    {
        HookCounter::live = HookCounter::total = 0;
        HookCounter::failAfter = failAfter;
        KNT_LIB::ScoreManager manager;
        EXPECT_FALSE(init(manager, allMeasures(2))) << failAfter;
        EXPECT_EQ(HookCounter::live, 0) << failAfter;
        EXPECT_FALSE(start(manager, allMeasures(2)));
    }
}

TEST(KntResampling, SlicesAreTheSameWhateverTheReadingRate)
{
    // Acceleration constant within each 1/60 s of a 2 s move: whether read
    // 100 or 200 times per second, the slices hold the same values at the
    // same progress.
    const MotionFunction stepped = [](double seconds) {
        const int slice = static_cast<int>(seconds * 60.0);
        return Accel{0.25f * static_cast<f32>(slice % 7), -0.5f * static_cast<f32>(slice % 3), 1.0f};
    };
    const std::vector<u8> bytes = allMeasures(2);
    KNT_LIB::ScoreManager slow, fast;
    runMove(slow, bytes, stepped, 100.0f);
    runMove(fast, bytes, stepped, 200.0f);
    EXPECT_FALSE(slow.bIsRawReadings());
    const auto& a = slow.GetAutoCorrelationSamples();
    const auto& b = fast.GetAutoCorrelationSamples();
    ASSERT_EQ(a.size(), 119u); // the last slice is never closed
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Slice i sits at its middle, (i + 0.5) / 60 s.
        EXPECT_NEAR(a[i].fTime, (static_cast<double>(i) + 0.5) / 60.0, 1e-5) << i;
        EXPECT_EQ(a[i].fTime, b[i].fTime) << i;
        EXPECT_EQ(a[i].fNorm, b[i].fNorm) << i;
    }
    for (size_t i = 0; i < slow.GetResultsAtMoveEnd().size(); ++i)
        EXPECT_EQ(slow.GetResultsAtMoveEnd()[i].fValue, fast.GetResultsAtMoveEnd()[i].fValue) << i;
}

TEST(KntResampling, JumpEmitsTheOpenSliceThenCatchesUpOneSlicePerReading)
{
    const std::vector<u8> bytes = allMeasures(2);
    KNT_LIB::ScoreManager manager;
    ASSERT_TRUE(init(manager, bytes));
    ASSERT_TRUE(start(manager, bytes));
    const f32 w = 1.0f / (2.0f * 60.0f);

    // Readings carry their number as z, so each slice shows what it holds.
    EXPECT_FALSE(manager.bUpdateFromProgressRatioAndAccels(0.001f, 0, 0, 1));
    EXPECT_FALSE(manager.bUpdateFromProgressRatioAndAccels(0.002f, 0, 0, 2));
    EXPECT_TRUE(manager.bUpdateFromProgressRatioAndAccels(0.05f, 0, 0, 3)); // six slices ahead
    EXPECT_TRUE(manager.bUpdateFromProgressRatioAndAccels(0.051f, 0, 0, 4));
    EXPECT_TRUE(manager.bUpdateFromProgressRatioAndAccels(0.052f, 0, 0, 5));
    const auto& samples = manager.GetAutoCorrelationSamples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_FALSE(manager.bIsRawReadings());
    const f32 expected[][2] = {{0.5f * w, 1.5f}, {1.5f * w, 3.0f}, {2.5f * w, 4.0f}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(samples[i].fTime, expected[i][0] * 2.0f) << i;
        EXPECT_FLOAT_EQ(samples[i].fNorm, expected[i][1]) << i;
    }
}

TEST(KntResampling, SliceEndIsStrict)
{
    const std::vector<u8> bytes = allMeasures(2);
    KNT_LIB::ScoreManager manager;
    ASSERT_TRUE(init(manager, bytes));
    ASSERT_TRUE(start(manager, bytes));
    const f32 w = 1.0f / (2.0f * 60.0f);
    EXPECT_FALSE(manager.bUpdateFromProgressRatioAndAccels(0.0f, 0, 0, 1));
    EXPECT_FALSE(manager.bUpdateFromProgressRatioAndAccels(w, 0, 0, 3));
    // A reading exactly at the slice end still belongs to that slice.
    EXPECT_TRUE(manager.bUpdateFromProgressRatioAndAccels(std::nextafter(w, 1.0f), 0, 0, 9));
    ASSERT_EQ(manager.GetAutoCorrelationSamples().size(), 1u);
    EXPECT_EQ(manager.GetAutoCorrelationSamples()[0].fNorm, 2.0f);
}

TEST(KntResampling, LateFirstReadingSwitchesToRawReadingsAndDerivativesSkipTheFirstSample)
{
    const std::vector<u8> bytes = allMeasures(2);
    KNT_LIB::ScoreManager manager;
    ASSERT_TRUE(init(manager, bytes));
    // A first move leaves its derivatives' last inputs behind.
    ASSERT_TRUE(start(manager, bytes));
    feedMotion(manager, 2.0f, 200.0f, [](double s) { return Accel{static_cast<f32>(s), -3.0f, 0.5f}; });
    manager.StopMoveAnalysis();

    // The second move's first reading lies inside part 1, past the first
    // slice: every reading then enters the graph as it comes.
    ASSERT_TRUE(start(manager, bytes));
    for (int i = 0; i < 190; ++i)
    {
        const f32 progress = 0.05f + 0.005f * static_cast<f32>(i);
        EXPECT_TRUE(manager.bUpdateFromProgressRatioAndAccels(progress, 0.0f, 0.0f, 2.0f));
    }
    manager.StopMoveAnalysis();
    EXPECT_TRUE(manager.bIsRawReadings());
    ASSERT_EQ(manager.GetAutoCorrelationSamples().size(), 190u);
    EXPECT_FLOAT_EQ(manager.GetAutoCorrelationSamples()[0].fTime, 0.1f);
    EXPECT_FLOAT_EQ(manager.GetAutoCorrelationSamples()[1].fTime, 0.11f);
    // A constant acceleration has no derivative: had the first sample been
    // derived (from the previous move's inputs), part 1 would show it.
    for (u8 part = 1; part <= 10; ++part)
    {
        EXPECT_EQ(resultValue(manager, 50, part), 0.0f) << int(part);
        EXPECT_EQ(resultValue(manager, 51, part), 0.0f) << int(part);
        EXPECT_EQ(resultValue(manager, 52, part), 0.0f) << int(part);
        EXPECT_EQ(resultValue(manager, 61, part), 0.0f) << int(part);
        EXPECT_EQ(resultValue(manager, 56, part), 2.0f) << int(part);
    }
}

TEST(KntResampling, RepeatedRawProgressKeepsDerivativesFinite)
{
    const std::vector<u8> bytes = allMeasures(2);
    KNT_LIB::ScoreManager manager;
    ASSERT_TRUE(init(manager, bytes));
    ASSERT_TRUE(start(manager, bytes));
    // Raw readings whose progress stalls: the derivative keeps its value and
    // measures the next change over the whole step.
    const f32 progress[] = {0.05f, 0.06f, 0.06f, 0.06f, 0.07f, 0.08f};
    const f32 x[] = {0.0f, 0.1f, 0.5f, 0.2f, 0.3f, 0.4f};
    for (size_t i = 0; i < 6; ++i)
        manager.bUpdateFromProgressRatioAndAccels(progress[i], x[i], 0.0f, 1.0f);
    manager.StopMoveAnalysis();
    // After the first sample: 10, twice 10 kept while progress stalls, then
    // (0.3 - 0.1) / 0.01 = 20 over the whole step, then 10: mean 12.
    EXPECT_NEAR(resultValue(manager, 50, 1), 12.0f, 1e-3);
    for (const auto& result : manager.GetResultsAtMoveEnd())
        EXPECT_TRUE(std::isfinite(result.fValue));
}

TEST(KntResampling, ReadingsOutsideAMoveAreIgnored)
{
    const std::vector<u8> bytes = allMeasures(2);
    KNT_LIB::ScoreManager manager;
    ASSERT_TRUE(init(manager, bytes));
    EXPECT_FALSE(manager.bUpdateFromProgressRatioAndAccels(0.5f, 1, 1, 1));
    ASSERT_TRUE(start(manager, bytes));
    feedMotion(manager, 2.0f, 100.0f, [](double) { return Accel{0, 0, 1}; });
    manager.StopMoveAnalysis();
    const size_t samples = manager.GetAutoCorrelationSamples().size();
    EXPECT_FALSE(manager.bUpdateFromProgressRatioAndAccels(1.5f, 5, 5, 5));
    EXPECT_FALSE(manager.bUpdateFromProgressRatioAndAccels(2.5f, 5, 5, 5));
    EXPECT_EQ(manager.GetAutoCorrelationSamples().size(), samples);
}

TEST(KntPartMeasures, PartEndsBelongToBothNeighboursAndEachPartRestartsTheAverage)
{
    const std::vector<u8> bytes = classifierBytes(description({56}));
    KNT_LIB::ScoreManager manager;
    ASSERT_TRUE(init(manager, bytes));
    ASSERT_TRUE(start(manager, bytes));
    const f32 width = KNT_LIB::fPartWidth(10);
    const f32 boundary = KNT_LIB::fPartMargin + width; // end of part 1, start of part 2
    // Raw readings (the first lies past the first slice), norms 1, 3, 5, 7.
    manager.bUpdateFromProgressRatioAndAccels(0.05f, 0, 0, 1);
    manager.bUpdateFromProgressRatioAndAccels(boundary, 0, 0, 3);
    manager.bUpdateFromProgressRatioAndAccels(0.15f, 0, 0, 5);
    manager.bUpdateFromProgressRatioAndAccels(0.995f, 0, 0, 7); // in no part
    manager.StopMoveAnalysis();
    ASSERT_TRUE(manager.bIsRawReadings());
    EXPECT_EQ(resultValue(manager, 56, 1), 2.0f); // mean of 1 and 3
    EXPECT_EQ(resultValue(manager, 56, 2), 4.0f); // restarted at 3, then 5
    for (u8 part = 3; part <= 10; ++part)
        EXPECT_EQ(resultValue(manager, 56, part), 0.0f) << int(part); // never reached
}
