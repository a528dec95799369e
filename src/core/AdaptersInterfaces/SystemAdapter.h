#pragma once

#include "core/AdaptersInterfaces/QAN_LANGUAGE.h"
#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/math/vec2d.h"
#include "core/strings/String8.h"

#include <atomic>

namespace QAN
{

class SystemAdapter_Listener;

enum QAN_REGION : int
{
    QAN_REGION_UNKNOWN = 0,
    QAN_REGION_EUR = 1,
    QAN_REGION_USA = 2,
    QAN_REGION_JPN = 3,
    QAN_REGION_COUNT = 4,
};

// Calendar time. Kept as separate fields: the packed word the console used is
// an in-memory detail nothing stores.
struct Time
{
    u32 m_second = 0; // 0..59
    u32 m_minute = 0;
    u32 m_hour = 0;
    u32 m_day = 0;   // day of the month, 1..31
    u32 m_month = 0; // 1..12
    u32 m_year = 0;  // full year
};

// The engine's view of the host system: frame timer and frame rate, language
// and region, console settings (sound, parental control), exit requests and
// system-event listeners. Every operation has a neutral answer here; each
// platform overrides what it has.
class SystemAdapter : public TemplateSingleton<SystemAdapter>
{
public:
    SystemAdapter();
    ~SystemAdapter() override;

    virtual bool initialize() { return false; }
    // Start-up passes every display setting of the configuration record;
    // `reserved1` and `reserved2` are always 0.
    virtual bool openGraphics(int width, int height, int depth, int reserved1, int reserved2, bool fullscreen,
                              bool showMouseCursor, const char* title, bool waitVBL, const char* shadersFolder,
                              bool visible);
    virtual void shutdown() {}
    virtual void present() {}
    virtual void update(int flag);
    virtual bool gameUpdateAllowed() { return true; }
    // While the console's start-up strap shows, the game manager is not updated.
    virtual bool isInSplashScreen() const { return false; }
    virtual bool getWindowSize(int& width, int& height);
    virtual bool isExitRequested() const { return m_exitRequested != 0; }
    virtual void resetExitRequest() { m_exitRequested = 0; }
    virtual void requestExit() { m_exitRequested = 1; }

    // Frame clock in seconds. It stands still between timerStop and timerStart.
    virtual void timerStart() {}
    virtual void timerStop() {}
    virtual f64 getTime() { return 0.0; }
    virtual f64 getElapsedTime() { return 0.0; }
    virtual f32 getfPs() { return 0.0f; }

    virtual bool isSelectBackSwapped() const { return false; }
    // Folder prefix (ending with '/', relative to the persistent files'
    // root) for temporary files: this run's private folder.
    virtual const char* getTemporaryStoragePath() const;
    // The console's language limited to `supported` (null: any), else `fallback`.
    virtual QAN_LANGUAGE getSystemLanguage(const QAN_LANGUAGE* supported, u32 count, QAN_LANGUAGE fallback);
    virtual QAN_REGION getSystemRegion() { return QAN_REGION_EUR; }
    virtual String8 getSystemCountryISO() { return String8(); }
    virtual String8 userName() { return String8(); }
    virtual String8 dateTime() { return String8(); }
    virtual void getTime(Time& out);
    // Seconds of the clock without the stopped intervals taken out.
    virtual f64 getEllaspedFromStart() { return 0.0; }
    virtual f64 getTimeWithoutActivity() { return 0.0; }
    virtual void queryPerformanceCounter(u64& counter) { counter = 0; }
    virtual void queryPerformanceFrequency(u64& frequency) { frequency = 1; }
    virtual const char* getPlatformName() const { return ""; }
    // A desktop dialog; 2 is the answer of a host that shows none.
    virtual int messageBox(const char* text, const char* caption, u32 style, int a, int b);
    virtual bool isParentalCodeValid(const char* code);
    virtual bool hasOnlineRestrictions() { return false; }
    virtual bool isNetworkCommunicationEnabled() { return true; }
    virtual bool isShopEnabled() { return false; }
    // Whether the owner lets the game install updates.
    virtual bool isUpdateAllowed() { return false; }
    virtual String8 recordModuleName() { return String8(); }

    void setSilentMode(bool silent) { m_isInSilentMode = silent ? 1 : 0; }
    bool isInSilentMode() const { return m_isInSilentMode != 0; }
    static QAN_LANGUAGE filterSupportedLanguages(QAN_LANGUAGE language, const QAN_LANGUAGE* supported, u32 count,
                                                 QAN_LANGUAGE fallback);
    static void getLanguageToStr(int language, String8& out);
    // Appends the listener unless it is already registered; listeners are not owned.
    void addEventsListener(SystemAdapter_Listener* listener);
    u32 getEventsListenerCount() const { return m_pSystemListeners.size(); }

    void* m_hwnd = nullptr;
    u32 m_ClipBoardFormat = 0;
    bbool m_bAutoFocus = 1;
    // Raised while the HOME-button menu runs; the game manager pauses on it
    // and clears it. The disc-error thread asks it too (an error waits for
    // the menu to close).
    std::atomic<bbool> m_isInSystemPause{0};
    bbool m_isInSystemUnPause = 0;
    bbool m_isOSUIActive = 0;
    QAN_LANGUAGE m_currentLanguage = QAN_LANGUAGE_ENGLISH;
    bbool m_exitRequested = 0;
    Vec2d m_mousePos = Vec2d(0.0f, 0.0f);
    bbool m_isInSilentMode = 0;
    bbool m_processDumpOnCrash = 0;
    SafeArray<SystemAdapter_Listener*> m_pSystemListeners;
    // Keeps the text getTemporaryStoragePath hands out.
    mutable String8 m_temporaryStoragePath;

    static String8 m_szModuleName;
};

} // namespace QAN
