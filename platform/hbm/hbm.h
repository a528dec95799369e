#pragma once

// Host stand-in for the console's HOME-button menu library: a menu of our own
// (a dimmed screen, a close bar, four buttons and a cursor per remote) that
// the remotes drive. The caller feeds it each pad's buttons and cursor once a
// frame, acts on the selection it answers, and has it draw itself with the
// graphics stand-in in a 2D view of the menu's frame.

#include "core/Types.h"

namespace hbm
{

inline constexpr u32 PAD_COUNT = 4;
// The device type of a pad that is not there.
inline constexpr u32 DEVICE_NONE = 253;
inline constexpr u32 DEVICE_REMOTE = 0;
inline constexpr u32 DEVICE_CLASSIC = 2;
// Remote button bits the menu reads (trigger = pressed this frame).
inline constexpr u16 BUTTON_A = 0x0800;
inline constexpr u16 BUTTON_HOME = 0x8000;
// Working memory the menu needs.
inline constexpr u32 WORK_MEMORY_SIZE = 0x80000;

enum Select : s32
{
    Select_Null = -1,
    Select_HomeButton = 0, // close the menu
    Select_Button1 = 1,    // back to the console's menu
    Select_Button2 = 2,    // reset
    Select_Button3 = 3,
    Select_Button4 = 4,    // operations manual
    Select_Max = 5,
};

// What the menu needs of one pad this frame.
struct PadData
{
    bool hasStatus = false; // a copy of the pad's status is present
    u16 hold = 0;
    u16 trigger = 0;
    f32 x = 0.0f; // cursor, -1..1 on both axes, y downwards
    f32 y = 0.0f;
    u32 deviceType = DEVICE_NONE;
};

struct ControllerData
{
    PadData pads[PAD_COUNT];
};

// The menu's data: its archives (whatever the caller loaded, possibly
// nothing), working memory, region and display adjustments.
struct DataInfo
{
    const void* layoutBuf = nullptr;
    const void* spkSeBuf = nullptr;
    const void* msgBuf = nullptr;
    const void* configBuf = nullptr;
    void* mem = nullptr;
    u32 configBufSize = 0;
    u32 memSize = 0;
    s32 region = 0;
    f32 frameDelta = 1.0f;
    f32 adjustX = 1.0f;
    f32 adjustY = 1.0f;
};

// Creates the menu; false without working memory of WORK_MEMORY_SIZE bytes.
bool create(const DataInfo& info);
void destroy();
bool isCreated();
// Opens the menu: no button under any cursor, nothing chosen.
void init();
// One frame of menu logic: a HOME trigger on any pad closes the menu; an A
// trigger with the pad's cursor on a button chooses it.
Select calc(const ControllerData& data);
// Draws the menu (positions in the menu's frame: x -406..406 for 16:9 or
// -304..304 for 4:3, y -228..228 upwards) with the caller's 2D state.
void draw(bool wide);
void setAdjustFlag(bool wide);
// True when the remotes were given to other players while the menu ran.
bool hasReassignedControllers();
// The button under a cursor position, Select_Null for none.
Select hitTest(f32 x, f32 y);
// Frames drawn since create (tests).
u32 getDrawCount();

} // namespace hbm
