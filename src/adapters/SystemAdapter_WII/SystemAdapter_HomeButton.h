#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "platform/hbm/hbm.h"
#include "platform/os/os.h"

namespace QAN
{

// The console's HOME-button menu, run for the system adapter. A HOME press
// pauses the game and runs the menu's own frame loop (input, logic, sound,
// drawing) until the player leaves it: back to the game, to the console's
// menu, a reset, or the manual. While the menu is prohibited (a shop
// purchase, a system message), a press shows a small prohibition icon that
// fades in and out instead. Prohibitions nest: each disable needs its enable.
class SystemAdapter_HomeButton
{
public:
    enum LeaveMode : u32
    {
        LeaveWithoutWarning = 0,
        LeaveWithSaveWarning = 1,
    };

    struct HomeIcon
    {
        // The icon picture: the palette "homeBtnIcon.tpl" of the menu's
        // folder (tplSize bytes), or, without one, a small RGBA8 texture
        // drawn here (tplSize 0).
        u8* tpl = nullptr;
        u32 tplSize = 0;
        f64 showStartTime = 0.0;
        f64 showEndTime = 0.0;
        int enable = 0;
    };

    // Icon timing, seconds of the system adapter's clock.
    static constexpr f64 ICON_FADE_SECONDS = 0.25;
    static constexpr f64 ICON_HOLD_SECONDS = 1.25;
    // Cursor steps of the classic controller, per frame.
    static constexpr f32 CURSOR_STEP = 0.03515625f;
    static constexpr f32 CURSOR_DIAGONAL_STEP = 0.024858983f;
    static constexpr f32 STICK_FULL_SCALE = 28.444445f;
    // Icon picture side and its place (pixels from the upper-left corner).
    static constexpr u32 ICON_SIDE = 32;
    static constexpr f32 ICON_MARGIN = 50.0f;
    static constexpr f32 ICON_SIZE = 56.0f;

    // Told after each menu frame is shown (the host's frame files); the menu
    // runs its own loop, so the main loop's pass hook does not see them.
    using FrameHook = void (*)(u64 menuFrame, void* context);
    static void setFrameHook(FrameHook hook, void* context);

    SystemAdapter_HomeButton();
    ~SystemAdapter_HomeButton();
    SystemAdapter_HomeButton(const SystemAdapter_HomeButton&) = delete;
    SystemAdapter_HomeButton& operator=(const SystemAdapter_HomeButton&) = delete;

    // Prepares the icon and copies the menu's data to internal memory; false
    // (try again later) when the icon could not be made.
    bool InitHomeMenu();
    // Opens, runs and closes the menu (blocking); nothing when it is open.
    void ProcessHomeMenu();
    // A HOME button went from up to down on any pad since the last call.
    bool bIsAnyHomeJustPressed();
    bool bIsProhibited() const;
    // Non-zero adds a prohibition, zero removes one (never below none).
    void SetProhibited(int flag);
    void SetAllowed() { SetProhibited(0); }
    u32 getProhibitionCount() const;
    void ActiveProhibitedIcon();
    void ForceProhibitedExit();
    // The icon's fade, once a frame without a HOME press.
    void HandleProhibited();
    void ShowProhibited();

    bool isInitialized() const { return _isHomeInitialized != 0; }
    bool isInHome() const { return _inHome != 0; }
    void setLeaveMode(LeaveMode mode) { _leaveMode = mode; }
    LeaveMode getLeaveMode() const { return _leaveMode; }
    f32 getIconAlpha() const { return _IconAlpha; }
    const HomeIcon& getIcon() const { return _icon; }

    // Cursor helpers: positions run -1..1 on both axes, y downwards.
    static bool calcAnalogCursorPos(f32 x, f32 y, Vec2d& position);
    static bool calcDigitalCursorPos(u32 buttons, Vec2d& position);
    static f32 AbsClamp(f32 value, f32 limit);

    // Copies the language's layout and the menu's files from the disc to
    // internal memory; true when all five were written.
    bool copyHBMtoTMP();
    bool DVDToNAND(const char* folder, const char* name, const char* internalName);

private:
    // False when the menu may not or cannot open.
    bool Open();
    void Loop();
    // One frame of menu logic; answers whether the menu stays open.
    bool Update();
    void UpdatePad();
    void InitRender();
    void Render();
    void CloseRender();
    void Close();
    void DrawBanIcon(u8 alpha);
    static bool shutdownRequested();

    int _inHome = 0;
    int _isHomeInitialized = 0;
    int _isRenderedOnce = 0;
    u32 _isHomeProhibited = 0;
    LeaveMode _leaveMode = LeaveWithSaveWarning;
    f32 _IconAlpha = 0.0f;
    hbm::DataInfo _hbmInfo;
    hbm::ControllerData _conData;
    void* m_workMemory = nullptr;
    u16 m_padHold[hbm::PAD_COUNT] = {};
    int m_homeButtonPressed[hbm::PAD_COUNT] = {};
    int m_is16x9 = 0;
    f32 m_saveViewport[6] = {};
    mutable os::Mutex _CriticalSection;
    HomeIcon _icon;
};

} // namespace QAN
