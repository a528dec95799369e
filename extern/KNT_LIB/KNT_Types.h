#pragma once

// Scalar names and plain records of the motion-scoring library. The library
// stands alone (it knows nothing of the engine but its two allocation hooks),
// so it keeps its own names inside its namespace.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KNT_LIB
{

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s32 = std::int32_t;
using s64 = std::int64_t;
using f32 = float;

class AbstractSignal;

// Signal identifiers of the graph's inputs.
enum eBaseSignalIds : u8
{
    eBaseSignal_Progress = 0,
    eBaseSignal_AccelX = 1,
    eBaseSignal_AccelY = 2,
    eBaseSignal_AccelZ = 3,
    eBaseSignal_Count = 4,
};

// The acceleration norm, whose samples also feed the shake check.
constexpr u8 ucAccelNormSignalId = 4;
// Measure ids: three direction measures and two energy measures.
constexpr u8 ucMeasureId_DirectionX = 50;
constexpr u8 ucMeasureId_DirectionY = 51;
constexpr u8 ucMeasureId_DirectionZ = 52;
constexpr u8 ucMeasureId_AccelEnergy = 56;
constexpr u8 ucMeasureId_JerkEnergy = 61;
constexpr u8 ucMeasureIdCount = 63;
constexpr u8 ucPartCount = 10;
// An unused input slot of a definition.
constexpr u8 ucNoInput = 255;

enum eSignalCalcIds : u8
{
    eSignalCalc_Derivative = 1,
    eSignalCalc_Norm3D = 2,
    eSignalCalc_Average = 3,
};

enum eMeasureCalcIds : u8
{
    eMeasureCalc_ValueInPart = 1,
};

struct stSignal
{
    u8 ucId = 0;
    AbstractSignal* pSignal = nullptr;
};

struct stMeasure
{
    u8 ucId = 0;
    AbstractSignal* pMeasure = nullptr;
    bool bUsedForDistance = false;
    bool bUsedForEnergy = false;
    u8 ucPart = 0;
    u8 ucPartCount = 0;
};

struct stMeasuresResultAtMoveEnd
{
    u8 ucId = 0;
    f32 fValue = 0.0f;
    u8 ucPart = 0;
    u8 ucPartCount = 0;
};

struct stDeviation
{
    f32 fDeviation = 0.0f;
    s8 cPartOffset = 0;
};

// Direction data of one part: captured values of measures 50, 51, 52, the
// classifier's means and weights at the same positions.
struct stPartAccelAvg
{
    f32 fX = 0.0f, fY = 0.0f, fZ = 0.0f;
    f32 fMeanX = 0.0f, fMeanY = 0.0f, fMeanZ = 0.0f;
    f32 fWeightX = 0.0f, fWeightY = 0.0f, fWeightZ = 0.0f;
};

struct stWishedMeasures
{
    u8 ucId = 0;
    bool bUsedForDistance = false;
    bool bUsedForEnergy = false;
};

struct stSignalDefinition
{
    u8 ucId = 0;
    eSignalCalcIds eCalc = eSignalCalc_Derivative;
    std::vector<u8> aucInputs;
    bool bCreated = false;

    stSignalDefinition(u8 id, eSignalCalcIds calc, u8 in0, u8 in1, u8 in2);
};

struct stMeasureDefinition
{
    u8 ucId = 0;
    eMeasureCalcIds eCalc = eMeasureCalc_ValueInPart;
    std::vector<u8> aucInputs;

    stMeasureDefinition(u8 id, eMeasureCalcIds calc, u8 in0, u8 in1, u8 in2, u8 in3);
};

// The classifier of the current move, refilled at every move start.
struct stMoveClassifier
{
    s32 lN = 0; // > 0 diagonal, < 0 packed matrix, 0 none
    std::vector<f32> afMeans;
    std::vector<f32> afWeights;
    std::vector<f32> afEnergies;
};

// One sample of the shake check: time in seconds of move, acceleration norm.
struct stShakeSample
{
    f32 fTime = 0.0f;
    f32 fNorm = 0.0f;
};

} // namespace KNT_LIB
