/*
 * Describes the remote's eleven controls to the device layer and refreshes their state from the
 * input adapter. One table drives both steps: a row's position is the control index under which
 * InitDeviceInfo stores the type and name and UpdateDeviceInfo writes the state. Rows must
 * therefore stay in step with CONTROL_COUNT and ACCELEROMETER_INDEX.
 */
#include "engine/zinput/wii/ZWiimote_wii.h"

#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"

namespace QAN
{

namespace
{
struct WiimoteControl
{
    const char* name;
    // Index in the input adapter's button states; -1 for the accelerometer.
    s32 adapterButton;
};

// Index in this table = control index.
constexpr WiimoteControl s_wiimoteControls[ZWiimote_wii::CONTROL_COUNT] = {
    {"DPAD_UP", m_joyButton_DPadU},     {"DPAD_DOWN", m_joyButton_DPadD}, {"DPAD_LEFT", m_joyButton_DPadL},
    {"DPAD_RIGHT", m_joyButton_DPadR},  {"BUTTON_MINUS", m_joyButton_Back}, {"BUTTON_PLUS", m_joyButton_Start},
    {"BUTTON_1", m_joyButton_One},      {"BUTTON_2", m_joyButton_Two},     {"BUTTON_A", m_joyButton_A},
    {"BUTTON_B", m_joyButton_B},        {"ACCELEROMETER", -1},
};
} // namespace

void ZWiimote_wii::InitDeviceInfo()
{
    m_deviceInfo.m_inputInfo.resize(CONTROL_COUNT);
    for (u32 i = 0; i < CONTROL_COUNT; ++i)
    {
        m_deviceInfo.m_inputInfo[i].m_type = i == ACCELEROMETER_INDEX ? INPUTTYPE_ACCELEROMETER : INPUTTYPE_BUTTON;
        m_controlMap[StringID(s_wiimoteControls[i].name)] = s32(i);
    }
    m_specificConfig = StringID("SIDEWAY");
}

void ZWiimote_wii::UpdateDeviceInfo(SDeviceInfo& raw)
{
    InputAdapter* input = InputAdapter::getptr();
    // Without an adapter, or with fewer slots than controls, the raw info keeps its former values,
    // the accelerometer's included.
    if (!input || raw.m_inputInfo.size() < CONTROL_COUNT)
        return;
    PressStatus states[JOY_MAX_BUT];
    input->getGamePadButtons(3, m_id, states, JOY_MAX_BUT);
    for (u32 i = 0; i < CONTROL_COUNT; ++i)
    {
        const s32 button = s_wiimoteControls[i].adapterButton;
        // The accelerometer's -1 would index before the array, so its row is passed over here and
        // filled in after the loop.
        if (button >= 0)
            raw.m_inputInfo[i].m_buttonInfo.m_status = isButtonDown(states[button]) ? BUTTONSTATUS_PRESS : BUTTONSTATUS_NONE;
    }
    Vec3d acc(0.0f, 0.0f, 0.0f);
    input->getPadAcc(m_id, acc);
    SInputVec3& out = raw.m_inputInfo[ACCELEROMETER_INDEX].m_accelerometerInfo.m_acc;
    out.x = acc.getX();
    out.y = acc.getY();
    out.z = acc.getZ();
}

} // namespace QAN
