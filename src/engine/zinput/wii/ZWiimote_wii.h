#pragma once

#include "engine/zinput/IInputDevice.h"

namespace QAN
{

// The remote of one pad: eight buttons, the d-pad and the accelerometer,
// read through the input adapter. Used only for the remote's own pad types
// (alone or with its nunchuk), never for the classic controller.
class ZWiimote_wii : public IInputDevice
{
public:
    static constexpr u32 CONTROL_COUNT = 11;
    static constexpr u32 ACCELEROMETER_INDEX = 10;
    // 1 << Pad_WiiSideWay | 1 << Pad_WiiNunchuk.
    static constexpr u32 VALID_TYPES = 0x30;

    explicit ZWiimote_wii(u32 pad) : IInputDevice(pad, VALID_TYPES) {}
    ~ZWiimote_wii() override = default;

protected:
    void InitDeviceInfo() override;
    void UpdateDeviceInfo(SDeviceInfo& raw) override;
};

} // namespace QAN
