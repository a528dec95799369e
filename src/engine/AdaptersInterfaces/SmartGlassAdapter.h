#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"

namespace QAN
{

// A call between the game and a second-screen companion device: an action
// sent by name, or the result of one, matched by call id.
struct SGAction
{
    u32 m_callId = 0;
    u32 m_userIndex = 0;
    u32 m_deviceId = 0;
    String8 m_parameter;
};

struct SGResult
{
    u32 m_callId = 0;
    u32 m_userIndex = 0;
    u32 m_deviceId = 0;
    String8 m_result;
};

struct SGDevice
{
    u32 deviceId = 0;
    s32 isConnected = 0;
};

// Handlers for what a companion device sends (device list changes, raw
// messages, touch and motion input): event bytes and the caller's data.
using SGHandler = void (*)(u32 deviceId, const void* data, u32 size, void* userData);

// A second-screen companion device. The base keeps the action and result
// tables with their locks, the handler slots and the device table; a
// platform without such a device supplies a stub that leaves all of them
// empty.
class SmartGlassAdapter : public TemplateSingleton<SmartGlassAdapter>
{
public:
    static constexpr u32 MAX_DEVICES = 6;

    SmartGlassAdapter();
    ~SmartGlassAdapter() override;

    // Start-up; the answer is not used by the framework.
    virtual bool init() = 0;
    virtual void term() = 0;
    virtual void update() = 0;

    bool isClientListChanged() const { return m_clientListChanged != 0; }
    // Copy of the device slot, an empty slot for an index out of range.
    SGDevice getDevice(u32 index) const;
    u32 getActionCount();
    u32 getResultCount();

protected:
    // Action names are UTF-8: the engine's text is bytes.
    map<String8, SGAction*> m_nameToActionMap;
    OSMutex m_nameToActionMapLock;
    map<u32, SGResult*> m_idToResultMap;
    OSMutex m_idToResultMapLock;

    SGHandler m_onDevicesMapChanedCallback = nullptr;
    void* m_onDevicesMapChanedUserData = nullptr;
    SGHandler m_rawJsonHandler = nullptr;
    void* m_rawJsonUserData = nullptr;
    SGHandler m_touchHandler = nullptr;
    void* m_touchUserData = nullptr;
    SGHandler m_accelerometerHandler = nullptr;
    void* m_accelerometerUserData = nullptr;
    SGHandler m_gyroscopeHandler = nullptr;
    void* m_gyroscopeUserData = nullptr;

    SGDevice m_device[MAX_DEVICES];
    s32 m_clientListChanged = 0;
};

} // namespace QAN
