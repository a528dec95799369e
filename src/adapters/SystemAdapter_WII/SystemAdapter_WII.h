#pragma once

#include "adapters/SystemAdapter_WII/SystemAdapter_HomeButton.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_SplashScreen.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Types.h"

#include <mutex>

namespace QAN
{

class InputAdapter_WII;

// The console's system adapter: a frame clock in OS ticks that stands still
// while the game is frozen (HOME-button menu, disc error), language, region
// and parental control from the console settings, the game codes of the disc,
// and the owner of the remote input adapter.
class SystemAdapter_WII : public SystemAdapter
{
public:
    // Tick counter of the clock; tests pass their own to move time by hand.
    using TickSource = s64 (*)(void* context);
    // Sets a parameter of the shop library: 0 when accepted, its error code otherwise.
    using ShopParameterSetter = s32 (*)(const char* name, const char* value, void* context);
    // Whether the system-message layer runs a fatal error.
    using FatalErrorQuery = bool (*)(void* context);

    // Answer of the shop library to the parental password parameter on some
    // consoles; it used to open the shop whatever the parental setting.
    static constexpr s32 SHOP_PARAMETER_REFUSED = -4075;

    explicit SystemAdapter_WII(TickSource clock = nullptr, void* clockContext = nullptr);
    ~SystemAdapter_WII() override;

    // Creates the remote input adapter (kept by this adapter until
    // releaseInputAdapter hands it to its owner) and initialises it.
    bool initialize() override;
    // The console's screen has one size: the settings are not used.
    bool openGraphics(int width, int height, int depth, int reserved1, int reserved2, bool fullscreen,
                      bool showMouseCursor, const char* title, bool waitVBL, const char* shadersFolder,
                      bool visible) override;
    void present() override;
    void update(int flag) override;
    bool gameUpdateAllowed() override;

    void timerStart() override;
    void timerStop() override;
    f64 getTime() override;
    f64 getElapsedTime() override;
    f32 getfPs() override;

    QAN_LANGUAGE getSystemLanguage(const QAN_LANGUAGE* supported, u32 count, QAN_LANGUAGE fallback) override;
    QAN_REGION getSystemRegion() override;
    String8 getSystemCountryISO() override;
    String8 userName() override;
    void getTime(Time& out) override;
    f64 getEllaspedFromStart() override;
    void queryPerformanceCounter(u64& counter) override;
    void queryPerformanceFrequency(u64& frequency) override;
    const char* getPlatformName() const override { return "WII"; }
    bool isParentalCodeValid(const char* code) override;
    bool hasOnlineRestrictions() override { return true; }
    bool isNetworkCommunicationEnabled() override;
    // Open only when parental control does not restrict shopping and the shop
    // library took its parameter: any error keeps the shop closed.
    bool isShopEnabled() override;
    bool isUpdateAllowed() override;

    void retreiveGameCodes();
    u32 getGameCode() const { return m_GameCode; }
    u64 getShopTitleId() const { return m_ShopTitleId; }
    // True while the HOME-button menu runs (the game clock is stopped then).
    bool isInHomeMenu() const { return m_isInSystemPause != 0; }
    // Once the HOME part is up: one more prohibition of the menu (or one
    // less), answering true; false before.
    bool disableHomeButton();
    bool enableHomeButton();
    void initHomeButton();
    // A HOME press opens the menu (pausing the music, the game and the
    // clock around it), or shows the prohibition icon when it may not open.
    void updateHomeButton();
    void renderHomeButtonIcons();
    SystemAdapter_HomeButton& getHomeButton() { return m_HomeButton; }
    // The strap screen: read and begun on the first update(0), then run
    // once a frame until it has faded out.
    void initSplashScreen();
    void updateSplashScreen() { m_splashScreen.update(); }
    void renderSplashScreen() { m_splashScreen.render(); }
    // From the disc-error thread, while the main loop is frozen.
    void pauseSplashScreen() { m_splashScreen.pause(); }
    void unpauseSplashScreen() { m_splashScreen.unpause(); }
    bool isInSplashScreen() const override { return m_splashScreen.isInitialized() && m_splashScreen.isDisplaying(); }
    SystemAdapter_SplashScreen& getSplashScreen() { return m_splashScreen; }
    // The audio engine's mode for the console's sound setting, read once.
    u32 getSoundModeFromWiiSettings();
    // The photosensitivity warning, while asked for: "epilepsy.tpl" over the
    // whole screen until a button (not HOME) is pressed. A missing or bad
    // picture skips it; either way it is asked at most once.
    void handleEpilepsyScreen();
    void setEpilepsyScreenEnabled(bool enabled) { m_enableEpilepsyScreen = enabled; }
    bool isEpilepsyScreenPending() const { return m_enableEpilepsyScreen; }
    void calcFPS();

    InputAdapter_WII* getInputAdapter() const { return m_inputAdapter; }
    // Hands the input adapter to the caller, who destroys it with deleteCategory.
    InputAdapter_WII* releaseInputAdapter();

    void setShopLibrary(ShopParameterSetter setter, void* context);
    void setFatalErrorQuery(FatalErrorQuery query, void* context);

private:
    s64 now() const;
    s64 GetAdjustedCurrentTime(s64 now) const;

    // Guards the timer fields: the system-message threads stop and start the clock.
    mutable std::mutex m_timerLock;
    s64 m_stopTime = 0;
    s64 m_lastElapsedTime = 0;
    s64 m_baseTime = 0;
    f64 m_LastFPSTime = 0.0;
    bbool m_timerStopped = 1;
    u64 m_NumFrames = 0;
    f64 m_fPs = 0.0;
    u32 m_GameCode = 0;
    u64 m_ShopTitleId = 0;
    SystemAdapter_HomeButton m_HomeButton;
    SystemAdapter_SplashScreen m_splashScreen{*this};

    TickSource m_clock = nullptr;
    void* m_clockContext = nullptr;
    InputAdapter_WII* m_inputAdapter = nullptr;
    bool m_ownsInputAdapter = false;
    bool m_enableEpilepsyScreen = false;
    bool m_soundModeRead = false;
    u32 m_soundMode = 0;
    ShopParameterSetter m_shopSetter = nullptr;
    void* m_shopContext = nullptr;
    FatalErrorQuery m_fatalErrorQuery = nullptr;
    void* m_fatalErrorContext = nullptr;
};

} // namespace QAN
