/*
 * Builds classifier bytes in memory, turns a motion function into evenly spaced readings and plays
 * them through a ScoreManager. The manager passed in holds all state between calls, so a test runs
 * a move first and reads its results afterwards.
 */
#include "KntTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace knttest
{

u64 maskOf(std::initializer_list<u32> ids)
{
    u64 mask = 0;
    // Each id must be below 64, the width of the shifted value; a repeated id changes nothing.
    for (u32 id : ids)
        mask |= 1ull << id;
    return mask;
}

kntclassifier::ClassifierDescription description(std::initializer_list<u32> ids)
{
    kntclassifier::ClassifierDescription d;
    d.duration = 2.0f;
    d.mask = maskOf(ids);
    return d;
}

std::vector<u8> classifierBytes(const kntclassifier::ClassifierDescription& description)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(kntclassifier::writeClassifier(description, bytes, error)) << error;
    return bytes;
}

std::vector<kntclassifier::MoveReading> readingsOf(f32 duration, f32 readingsPerSecond, const MotionFunction& motion)
{
    std::vector<kntclassifier::MoveReading> readings;
    // A trailing fraction of a period yields no reading: 2 s at 200 per second gives 400, with
    // progress running from 0.00125 to 0.99875.
    const int count = static_cast<int>(std::floor(static_cast<double>(duration) * readingsPerSecond));
    for (int i = 0; i < count; ++i)
    {
        const double seconds = (i + 0.5) / readingsPerSecond;
        const Accel a = motion(seconds);
        readings.push_back({static_cast<f32>(seconds / duration), a.x, a.y, a.z});
    }
    return readings;
}

void feedMotion(KNT_LIB::ScoreManager& manager, f32 duration, f32 readingsPerSecond, const MotionFunction& motion)
{
    for (const kntclassifier::MoveReading& r : readingsOf(duration, readingsPerSecond, motion))
        manager.bUpdateFromProgressRatioAndAccels(r.progress, r.x, r.y, r.z);
}

void runMove(KNT_LIB::ScoreManager& manager, const std::vector<u8>& classifier, const MotionFunction& motion,
             f32 readingsPerSecond, f32 defaultLow, f32 defaultHigh)
{
    const u32 size = static_cast<u32>(classifier.size());
    // A failed ASSERT leaves only this function, so the calling test carries on with a manager
    // that has run no move.
    ASSERT_TRUE(manager.bInit(classifier.data(), size, defaultLow, defaultHigh, 60.0f));
    ASSERT_TRUE(manager.bStartMoveAnalysis(classifier.data(), size));
    feedMotion(manager, manager.fGetMoveDuration(), readingsPerSecond, motion);
    manager.StopMoveAnalysis();
}

f32 resultValue(const KNT_LIB::ScoreManager& manager, u8 id, u8 part)
{
    for (const KNT_LIB::stMeasuresResultAtMoveEnd& result : manager.GetResultsAtMoveEnd())
        if (result.ucId == id && result.ucPart == part)
            return result.fValue;
    // NaN equals nothing, itself included, so a comparison against a missing result fails instead
    // of passing by chance.
    return std::numeric_limits<f32>::quiet_NaN();
}

} // namespace knttest
