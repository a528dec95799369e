#pragma once

#include "core/Types.h"

#include <string>

namespace QAN
{

struct TPLPalette;
class SystemAdapter_WII;

// The strap screen of every start: one full-screen picture chosen by the
// console's video standard, language and aspect setting fades in, stays until
// a button is pressed (after its first second) or 20 s have passed, and fades
// out. While it shows, the HOME-button menu is prohibited, the input action
// maps are off and the screen has the splash resolution. Times come from the
// system adapter's clock, minus the time spent paused by the disc-error
// thread.
class SystemAdapter_SplashScreen
{
public:
    enum RenderingStep : u32
    {
        Idle = 0,
        FadeIn = 1,
        Rendering = 2,
        FadeOut = 3,
    };

    static constexpr f64 FADE_SECONDS = 0.5;
    static constexpr f64 MIN_SECONDS = 1.0;
    static constexpr f64 MAX_SECONDS = 20.0;
    static constexpr f64 CHANGE_SECONDS = 5.0;
    static constexpr u32 MAX_CHANGES = 3;
    static constexpr u32 HOME_BUTTON = 18;

    explicit SystemAdapter_SplashScreen(SystemAdapter_WII& system) : m_system(system) {}
    ~SystemAdapter_SplashScreen();
    SystemAdapter_SplashScreen(const SystemAdapter_SplashScreen&) = delete;
    SystemAdapter_SplashScreen& operator=(const SystemAdapter_SplashScreen&) = delete;

    // Reads the picture once. A picture that cannot be read (or is not a
    // sound palette) ends the splash for good before it begins: the
    // screen must never hold the player with HOME and input switched off.
    void InitSplashScreen();
    void BeginDisplaying();
    void EndDisplaying();
    void update();
    void render();
    void pause();
    void unpause();
    // A button other than HOME just pressed on any pad.
    static bool isAnyButtonPressed();

    // The picture's path for a video standard, language and aspect setting.
    static std::string picturePath(u32 tvFormat, u32 language, u32 aspect);

    bool isInitialized() const { return m_initialized != 0; }
    bool isDisplaying() const { return m_isDisplayingSplashScreen != 0; }
    // Nothing more to show: the splash ran, or its picture could not be read.
    bool isDone() const { return m_done; }
    bool isPaused() const { return m_isPaused != 0; }
    u8 getAlpha() const { return m_alpha; }
    RenderingStep getStep() const { return m_currentRenderingStep; }

private:
    void setSplashResolution();

    SystemAdapter_WII& m_system;
    s32 m_initialized = 0;
    s32 m_isDisplayingSplashScreen = 0;
    s32 m_isPaused = 0;
    f64 m_pausedStart = 0.0;
    f64 m_pausedTime = 0.0;
    u8 m_alpha = 0;
    TPLPalette* m_TPLList[1] = {nullptr};
    u32 m_TPLSize[1] = {0};
    u32 m_currentTPLDisplayed = 0;
    u32 m_changeTPLNb = 0;
    f64 m_lastTimeDisplayed = 0.0;
    f64 m_firstTimeDisplayed = 0.0;
    RenderingStep m_currentRenderingStep = Idle;
    bool m_done = false;
};

} // namespace QAN
