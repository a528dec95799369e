#pragma once

// Shared helpers of the motion-scoring tests: classifiers written by the
// classifier tool's writer, and synthetic motions fed as remote readings.

#include "extern/KNT_LIB/ScoreManager.h"
#include "tools/kntclassifier/ClassifierDescription.h"
#include "tools/kntclassifier/ClassifierScoring.h"

#include <functional>
#include <vector>

namespace knttest
{

using KNT_LIB::f32;
using KNT_LIB::u32;
using KNT_LIB::u64;
using KNT_LIB::u8;

struct Accel
{
    f32 x = 0.0f;
    f32 y = 0.0f;
    f32 z = 0.0f;
};

// Acceleration as a function of time in seconds since the move's start.
using MotionFunction = std::function<Accel(double seconds)>;

u64 maskOf(std::initializer_list<u32> ids);
// Format 5, little-endian, diagonal, 2 s, thresholds -1, the given mask.
kntclassifier::ClassifierDescription description(std::initializer_list<u32> ids);
std::vector<u8> classifierBytes(const kntclassifier::ClassifierDescription& description);

// Readings at `readingsPerSecond`, the first half a period after the start,
// over the whole duration.
std::vector<kntclassifier::MoveReading> readingsOf(f32 duration, f32 readingsPerSecond, const MotionFunction& motion);
void feedMotion(KNT_LIB::ScoreManager& manager, f32 duration, f32 readingsPerSecond, const MotionFunction& motion);
// bInit and bStartMoveAnalysis with a classifier (both must succeed), the
// motion, then StopMoveAnalysis.
void runMove(KNT_LIB::ScoreManager& manager, const std::vector<u8>& classifier, const MotionFunction& motion,
             f32 readingsPerSecond = 200.0f, f32 defaultLow = -1.0f, f32 defaultHigh = -1.0f);

// Value of one measure and part in the results at move end; NaN when absent.
f32 resultValue(const KNT_LIB::ScoreManager& manager, u8 id, u8 part);

} // namespace knttest
