#pragma once

#include "core/Types.h"

namespace QAN
{

// A button counts as down when it is Pressed or JustPressed.
enum PressStatus : s32
{
    Released = 0,
    Pressed = 1,
    Double_Press = 2,
    JustPressed = 3,
    JustReleased = 4,
};

inline bool isButtonDown(PressStatus status) { return status == Pressed || status == JustPressed; }

enum MouseButton : s32
{
    MB_Left = 0,
    MB_Right = 1,
    MB_Middle = 2,
    MB_COUNT = 3,
};

enum PadType : s32
{
    Pad_Invalid = -1,
    Pad_Other = 0,
    Pad_X360 = 1,
    Pad_PS3 = 2,
    Pad_Orbis = 3,
    Pad_WiiSideWay = 4,
    Pad_WiiNunchuk = 5,
    Pad_WiiClassic = 6,
    Pad_Vita = 7,
    Pad_CTR = 8,
    PadType_Count = 9,
};

enum ButtonMode : s32
{
    MixedMode = 0,
    ExtensionOnly = 1,
};

enum VKeyboardState : s32
{
    VK_state_open = 0,
    VK_state_closed = 1,
    VK_state_canceled = 2,
};

enum VKeyboardStyle : s32
{
    VK_style_full = 0,
    VK_style_num = 1,
    VK_style_email = 2,
};

enum EditorEventType : s32
{
    IA_EventKey = 0,
    IA_EventMouseButton = 1,
    IA_EventMousePos = 2,
    IA_EventMouseWheel = 3,
};

// Engine button ids: indices of the arrays that getGamePadButtons fills.
enum JoyButton_Common : u32
{
    m_joyButton_A = 0,
    m_joyButton_B = 1,
    m_joyButton_X = 2,
    m_joyButton_Y = 3,
    m_joyButton_LB = 4,
    m_joyButton_RB = 5,
    m_joyButton_Back = 6,
    m_joyButton_Start = 7,
    m_joyButton_DPadL = 8,
    m_joyButton_DPadR = 9,
    m_joyButton_DPadU = 10,
    m_joyButton_DPadD = 11,
    m_joyStick_Left = 12,
    m_joyStick_Right = 13,
    m_joyButton_ThumbLeft = 14,
    m_joyButton_ThumbRight = 15,
    m_joyButton_TriggerLeft = 16,
    m_joyButton_TriggerRight = 17,
    m_joyButton_CommonCount = 18,
};

// Buttons only the console's remote has, past the common ids.
enum JoyButton_WII : u32
{
    m_joyButton_Home = 18,
    m_joyButton_One = 19,
    m_joyButton_Two = 20,
};

inline constexpr u32 JOY_MAX_BUT = 32;
// Axes of getGamePadPos: left stick x, y, left trigger, right stick x, y, right trigger.
inline constexpr u32 JOY_MAX_AXES = 6;

struct EventKeyPress
{
    s32 m_key;
    PressStatus m_status;
};

struct EventMouseButton
{
    MouseButton m_but;
    PressStatus m_status;
};

struct EventMouseChange
{
    s32 m_x;
    s32 m_y;
};

// One keyboard or mouse event waiting for dispatch.
struct EditorEvent
{
    EditorEventType m_eventType;
    union
    {
        EventKeyPress m_keyPress;
        EventMouseButton m_mouseButton;
        EventMouseChange m_mouseChange;
    };
};
static_assert(sizeof(EditorEvent) == 12, "an event is a type word and an 8-byte payload");

} // namespace QAN
