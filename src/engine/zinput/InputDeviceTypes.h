#pragma once

#include "core/Types.h"
#include "core/container/vector.h"

#include <cstring>

namespace QAN
{

enum EInputType : s32
{
    INPUTTYPE_AXIS = 0,
    INPUTTYPE_BUTTON = 1,
    INPUTTYPE_ACCELEROMETER = 2,
};

enum EButtonStatus : s32
{
    BUTTONSTATUS_NONE = 0,
    // Went down in this update.
    BUTTONSTATUS_PRESS = 1,
    // Down for more than one update.
    BUTTONSTATUS_HOLD = 2,
};

struct SInputVec3
{
    f32 x;
    f32 y;
    f32 z;
};

struct SAxisInfo
{
    f32 m_axis;
    EButtonStatus m_status;
};

struct SButtonInfo
{
    EButtonStatus m_status;
};

struct SAccelerometerInfo
{
    SInputVec3 m_acc;
    SInputVec3 m_prevAcc;
};

// The state of one input of a device. The three views share their first
// word: an axis value, a button status or the accelerometer's x.
struct SInputInfo
{
    union
    {
        SAccelerometerInfo m_accelerometerInfo{};
        SAxisInfo m_axisInfo;
        SButtonInfo m_buttonInfo;
    };
    EInputType m_type = INPUTTYPE_AXIS;
    // Console time of the last press, in seconds.
    f64 m_pressTime = 0.0;
    // The input changed in this update.
    s32 m_dirty = 0;

    // The shared first word as bits, whichever view wrote it (so -0.0
    // counts as set).
    u32 firstWord() const
    {
        u32 word;
        std::memcpy(&word, &m_accelerometerInfo, sizeof(word));
        return word;
    }
};

struct SDeviceInfo
{
    // Indexed by control index.
    vector<SInputInfo> m_inputInfo;
};

} // namespace QAN
