#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/zinput/InputDeviceTypes.h"

namespace QAN
{

class ZAction;

// One pad's controls as typed inputs with press, hold and release edges, and
// the evaluation of action maps for that pad.
class IInputDevice
{
public:
    using ControlMap = map<StringID, s32>;

    // `id` is the pad, and the device's slot in every per-pad vector;
    // `validTypes` the pad types (bit 1 << type) the device is used for.
    IInputDevice(u32 id, u32 validTypes);
    virtual ~IInputDevice() = default;
    IInputDevice(const IInputDevice&) = delete;
    IInputDevice& operator=(const IInputDevice&) = delete;

    // Initialises the device the first time, then reads its pad.
    void Update();
    // Evaluates one action map for this device's pad in `frame`.
    void ProcessActions(vector<ZAction>* actions, u32 frame) { ImplProcessActions(actions, frame); }
    // The control's index in `controls`, or -1.
    static s32 TranslateControl(const StringID& control, const ControlMap& controls);

    u32 getId() const { return m_id; }
    u32 getValidTypes() const { return m_ValidType; }
    bool isInitialized() const { return m_initialized != 0; }
    const StringID& getSpecificConfig() const { return m_specificConfig; }
    const SDeviceInfo& getDeviceInfo() const { return m_deviceInfo; }

protected:
    virtual void InitDeviceInfo() = 0;
    // Reads the pad's raw state into `raw`, sized and zeroed by the caller.
    virtual void UpdateDeviceInfo(SDeviceInfo& raw) = 0;
    void ImplUpdate();
    void ImplProcessActions(vector<ZAction>* actions, u32 frame);

    SDeviceInfo m_deviceInfo;
    u32 m_id;
    ControlMap m_controlMap;
    s32 m_initialized = 0;
    StringID m_specificConfig;
    u32 m_ValidType;
};

} // namespace QAN
