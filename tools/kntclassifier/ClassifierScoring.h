#pragma once

// Runs the motion-scoring library over a remote recording: trains a
// classifier (its means measured on the recording) and scores a recording
// against a classifier, calling the results in the order the game does.

#include "tools/kntclassifier/ClassifierDescription.h"

#include "extern/KNT_LIB/KNT_Types.h"

namespace remote
{
struct Recording;
}

namespace kntclassifier
{

// One accelerometer reading with the move's progress.
struct MoveReading
{
    f32 progress = 0.0f;
    f32 x = 0.0f;
    f32 y = 0.0f;
    f32 z = 0.0f;
};

// The readings of one remote from `startSeconds` (recording time) over
// `duration` seconds, each with its progress from its own time stamp.
bool readingsFromRecording(const remote::Recording& recording, u32 remoteIndex, double startSeconds, f32 duration,
                           std::vector<MoveReading>& out, std::string& error);

// By default the tool scores as the game does: with the scoring values of the
// game manager's configuration (ScoringParams) that it hands the gesture
// adapter. A classifier's -1 thresholds take defaultLow and defaultHigh.
struct ScoreOptions
{
    f32 defaultLow = 0.8f;
    f32 defaultHigh = 3.0f;
    f32 directionTolerance = 0.05f;
    f32 shakeRatio = 0.6f;
};

struct ScoreReport
{
    f32 distance = -1.0f;
    f32 score = 0.0f;
    f32 low = -1.0f;
    f32 high = -1.0f;
    f32 energyAmount = -1.0f;
    f32 energyFactor = -1.0f;
    f32 shakeTime = -1.0f;
    int sureRight = -1;
    int sureWrong = -1;
    std::vector<KNT_LIB::stMeasuresResultAtMoveEnd> results;
    std::vector<f32> energies;
};

bool scoreReadings(const std::vector<u8>& classifier, const std::vector<MoveReading>& readings,
                   const ScoreOptions& options, ScoreReport& report, std::string& error);

// The description with its means (and, when asked, its reference energies)
// measured on the readings.
bool trainClassifier(const ClassifierDescription& description, const std::vector<MoveReading>& readings,
                     ClassifierDescription& trained, std::string& error);

// The report as text, one value per line.
std::string formatReport(const ScoreReport& report);

} // namespace kntclassifier
