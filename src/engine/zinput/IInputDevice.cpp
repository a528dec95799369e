#include "engine/zinput/IInputDevice.h"

#include "engine/zinput/InputUtils.h"
#include "engine/zinput/ZAction.h"

namespace QAN
{

namespace
{
// Raw readings of the device being updated; devices are updated one after
// the other on the main thread, so one buffer serves them all.
SDeviceInfo& inputDeviceScratch()
{
    static SDeviceInfo s_scratch;
    return s_scratch;
}
} // namespace

IInputDevice::IInputDevice(u32 id, u32 validTypes) : m_id(id), m_ValidType(validTypes) {}

void IInputDevice::Update()
{
    if (!m_initialized)
    {
        InitDeviceInfo();
        m_initialized = 1;
    }
    ImplUpdate();
}

s32 IInputDevice::TranslateControl(const StringID& control, const ControlMap& controls)
{
    const auto it = controls.find(control);
    return it == controls.end() ? -1 : it->second;
}

void IInputDevice::ImplUpdate()
{
    SDeviceInfo& raw = inputDeviceScratch();
    const u32 count = m_deviceInfo.m_inputInfo.size();
    raw.m_inputInfo.resize(count);
    for (SInputInfo& info : raw.m_inputInfo)
        info = SInputInfo();
    UpdateDeviceInfo(raw);
    for (u32 i = 0; i < count && i < raw.m_inputInfo.size(); ++i)
    {
        SInputInfo& cur = m_deviceInfo.m_inputInfo[i];
        const SInputInfo& in = raw.m_inputInfo[i];
        cur.m_dirty = 0;
        switch (cur.m_type)
        {
        case INPUTTYPE_AXIS: InputUtils::ProcessAxis(cur, in); break;
        case INPUTTYPE_BUTTON: InputUtils::ProcessButton(cur, in); break;
        case INPUTTYPE_ACCELEROMETER:
            cur.m_accelerometerInfo.m_prevAcc = cur.m_accelerometerInfo.m_acc;
            cur.m_accelerometerInfo.m_acc = in.m_accelerometerInfo.m_acc;
            break;
        }
    }
}

void IInputDevice::ImplProcessActions(vector<ZAction>* actions, u32 frame)
{
    if (!actions)
        return;
    const u32 pad = m_id;
    for (ZAction& action : *actions)
    {
        // An action not sized for this pad has no state to fill.
        if (pad >= action.m_player.size())
            continue;
        ZAction::PlayerStruct& result = action.m_player[pad];
        for (ZInput& input : action.m_inputs)
        {
            if (pad >= input.m_player.size() || input.m_player[pad].m_matchFrameID == frame)
                continue;
            const s32 index = TranslateControl(input.m_control, m_controlMap);
            input.m_translatedControl = u32(index);
            if (index < 0 || u32(index) >= m_deviceInfo.m_inputInfo.size())
                continue;
            const SInputInfo& info = m_deviceInfo.m_inputInfo[u32(index)];
            InputUtils::UpdateActionInput(input, info, pad, frame);
            if (input.m_player[pad].m_matchFrameID != frame)
                continue;
            switch (info.m_type)
            {
            case INPUTTYPE_AXIS: result.m_axis = info.m_axisInfo.m_axis; break;
            case INPUTTYPE_BUTTON:
                if (info.m_buttonInfo.m_status != BUTTONSTATUS_NONE)
                    result.m_axis = 1.0f;
                break;
            case INPUTTYPE_ACCELEROMETER: result.m_axis = 1.0f; break;
            }
            if (result.m_axis != 0.0f)
            {
                if (action.m_inverted)
                    result.m_axis = -result.m_axis;
                if (action.m_scale != 0.0f)
                    result.m_axis *= action.m_scale;
            }
            ++result.m_matchs;
        }
    }
}

} // namespace QAN
