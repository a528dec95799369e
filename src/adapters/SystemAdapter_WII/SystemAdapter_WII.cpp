#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/file/Path.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/file/WII/DLCFile.h"
#include "core/memory/WII/MEM_Manager.h"
#include "core/misc/StopWatch.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/musicband/Conductor.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Managers/GameManager.h"
#include "engine/singleton/XMLConfig.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "platform/sysconf/sysconf.h"

#include <ctime>

namespace QAN
{

namespace
{
s64 osTicks(void*) { return os::getTime(); }

// Allocations of the adapter's start-up go to the first memory bank.
constexpr u32 MEM_BANK_1 = 1;
} // namespace

namespace
{
f64 adapterSeconds()
{
    SystemAdapter* adapter = SystemAdapter::getptr();
    return adapter ? adapter->getTime() : os::ticksToSeconds(os::getTime());
}
} // namespace

SystemAdapter_WII::SystemAdapter_WII(TickSource clock, void* clockContext)
    : m_clock(clock ? clock : &osTicks), m_clockContext(clock ? clockContext : nullptr)
{
    retreiveGameCodes();
    timerStart();
    // Stopwatches measure the game's time, which stands still while the
    // adapter's clock is stopped (HOME menu, disc error).
    StopWatch::setTimeFunction(&adapterSeconds);
}

SystemAdapter_WII::~SystemAdapter_WII()
{
    StopWatch::setTimeFunction(nullptr);
    if (m_ownsInputAdapter)
    {
        if (Singletons::get()->m_InputAdapter == m_inputAdapter)
            Singletons::get()->m_InputAdapter = nullptr;
        deleteCategory(m_inputAdapter);
    }
    m_inputAdapter = nullptr;
}

s64 SystemAdapter_WII::now() const { return m_clock(m_clockContext); }

bool SystemAdapter_WII::initialize()
{
    if (m_inputAdapter)
        return true;
    // With the system messages off (--notrc) a remote with a classic
    // controller reports the buttons of both; with them on, only the
    // controller's, as the console's guidelines ask.
    Singletons& services = *Singletons::get();
    const ButtonMode mode = services.m_Config && services.m_Config->m_enableTRC == 0
                                              ? MixedMode
                                              : ExtensionOnly;
    MEM_M_PushExt(MEM_BANK_1);
    InputAdapter_WII* input = new (MemoryId::mId_System) InputAdapter_WII(mode);
    MEM_M_PopExt();
    QAN_CHECK_RETURN(input != nullptr, false, "SystemAdapter_WII: no memory for the input adapter");
    m_inputAdapter = input;
    m_ownsInputAdapter = true;
    services.m_InputAdapter = input;
    m_inputAdapter->initialize();
    return true;
}

InputAdapter_WII* SystemAdapter_WII::releaseInputAdapter()
{
    m_ownsInputAdapter = false;
    return m_inputAdapter;
}

void SystemAdapter_WII::setShopLibrary(ShopParameterSetter setter, void* context)
{
    m_shopSetter = setter;
    m_shopContext = context;
}

void SystemAdapter_WII::setFatalErrorQuery(FatalErrorQuery query, void* context)
{
    m_fatalErrorQuery = query;
    m_fatalErrorContext = context;
}

// ---------------------------------------------------------------- frame

void SystemAdapter_WII::update(int flag)
{
    handleEpilepsyScreen();
    if (m_inputAdapter)
        m_inputAdapter->updateAllInputState();
    if (flag != 0)
        return;
    initHomeButton();
    initSplashScreen();
    updateSplashScreen();
    updateHomeButton();
}

void SystemAdapter_WII::initSplashScreen()
{
    if (m_splashScreen.isInitialized() || m_splashScreen.isDone())
        return;
    m_splashScreen.InitSplashScreen();
    if (m_splashScreen.isInitialized())
        m_splashScreen.BeginDisplaying();
}

bool SystemAdapter_WII::gameUpdateAllowed()
{
    if (m_fatalErrorQuery)
        return !m_fatalErrorQuery(m_fatalErrorContext);
    const TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    return !(trc && trc->isAFatalErrorRunning());
}

// ---------------------------------------------------------------- HOME button

void SystemAdapter_WII::initHomeButton()
{
    if (!m_HomeButton.isInitialized())
        m_HomeButton.InitHomeMenu();
}

bool SystemAdapter_WII::disableHomeButton()
{
    if (!m_HomeButton.isInitialized())
        return false;
    m_HomeButton.SetProhibited(1);
    return true;
}

bool SystemAdapter_WII::enableHomeButton()
{
    if (!m_HomeButton.isInitialized())
        return false;
    m_HomeButton.SetAllowed();
    return true;
}

void SystemAdapter_WII::updateHomeButton()
{
    if (!m_HomeButton.bIsAnyHomeJustPressed())
    {
        m_HomeButton.HandleProhibited();
        return;
    }
    if (m_HomeButton.bIsProhibited())
    {
        // The strap screen prohibits the menu without showing why.
        if (!m_splashScreen.isDisplaying())
            m_HomeButton.ActiveProhibitedIcon();
        return;
    }
    m_HomeButton.setLeaveMode(SystemAdapter_HomeButton::LeaveWithSaveWarning);
    Conductor* conductor = Conductor::getptr();
    bool paused[MusicScoreType_Count] = {};
    for (u32 type = 0; conductor && type < MusicScoreType_Count; ++type)
    {
        if (conductor->isPlaying(MusicScoreType(type)))
        {
            conductor->pause(MusicScoreType(type));
            paused[type] = true;
        }
    }
    TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    if (trc)
        trc->pauseGame(GamePauseLevel_TRC);
    m_isInSystemPause = 1;
    timerStop();
    // The menu's pictures are shown as soon as they are ready.
    GFXAdapter_WII* gfx = dynamic_cast<GFXAdapter_WII*>(GFXAdapter::getptr());
    if (gfx)
        gfx->enableFpsLimiter(0);
    m_HomeButton.ProcessHomeMenu();
    if (gfx)
        gfx->enableFpsLimiter(1);
    timerStart();
    m_isInSystemPause = 0;
    if (trc)
        trc->unpauseGame(GamePauseLevel_TRC);
    for (u32 type = 0; conductor && type < MusicScoreType_Count; ++type)
        if (paused[type])
            conductor->resume(MusicScoreType(type));
}

void SystemAdapter_WII::renderHomeButtonIcons() { m_HomeButton.ShowProhibited(); }

// The console's screen is fixed: whatever the framework asks for, the
// graphics adapter gets 810 x 456, its state carved from MEM1.
bool SystemAdapter_WII::openGraphics(int, int, int, int, int, bool, bool, const char*, bool, const char*, bool)
{
    GFXAdapter* gfx = GFXAdapter::getptr();
    QAN_CHECK_RETURN(gfx, false, "SystemAdapter: no graphics adapter to open");
    MEM_M_PushExt(1);
    gfx->setResolution(810, 456);
    const bool opened = gfx->init();
    MEM_M_PopExt();
    // No half-pixel jitter while the HOME menu or a fatal error owns the screen.
    if (GFXAdapter_WII* console = dynamic_cast<GFXAdapter_WII*>(gfx))
        console->setForeignScreenQuery(
            [](void* context) {
                const TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
                return static_cast<SystemAdapter_WII*>(context)->isInHomeMenu() ||
                       (trc != nullptr && trc->isAFatalErrorRunning());
            },
            this);
    return opened;
}

void SystemAdapter_WII::present()
{
    // The splash screen and the prohibition icon, on top of the frame.
    if (!(TRCManagerAdapter::getptr() && TRCManagerAdapter::getptr()->isAFatalErrorRunning()))
    {
        renderSplashScreen();
        renderHomeButtonIcons();
    }
    if (GFXAdapter* gfx = GFXAdapter::getptr())
        gfx->present();
    calcFPS();
    ++m_NumFrames;
}

void SystemAdapter_WII::calcFPS()
{
    const f64 t = getTime();
    const f64 span = t - m_LastFPSTime;
    if (span > 0.5)
    {
        m_fPs = f64(m_NumFrames) / span;
        m_LastFPSTime = t;
        m_NumFrames = 0;
    }
}

f32 SystemAdapter_WII::getfPs() { return f32(m_fPs); }

void SystemAdapter_WII::handleEpilepsyScreen()
{
    if (!m_enableEpilepsyScreen)
        return;
    // Asked at most once, whatever happens below.
    m_enableEpilepsyScreen = false;
    TPLPalette* picture = nullptr;
    u32 bytes = 0;
    if (!SystemAdapter_TPL::readAndAlloc(&picture, Path("epilepsy.tpl"), &bytes) ||
        !SystemAdapter_TPL::unpack(picture, bytes))
    {
        Memory::alignedFree(picture);
        return;
    }
    GFXAdapter_WII* gfx = static_cast<GFXAdapter_WII*>(GFXAdapter::getptr());
    TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    if (trc)
        trc->disableMessagesListener();
    if (gfx)
    {
        const Vec2d size(gfx->getRealScreenWidth(), gfx->getRealScreenHeight());
        // Until a press; a shutdown (power, reset) must still get through.
        do
        {
            gfx->LockRendering();
            gx::clearEfb(0x000000FFu, gx::DEPTH_MAX);
            SystemAdapter_TPL::draw(picture, bytes, Vec2d(0.0f, 0.0f), size, 255, 0);
            if (m_inputAdapter)
                m_inputAdapter->updateAllInputState();
            gfx->presentDirectFrame();
            gfx->UnlockRendering();
        } while (!SystemAdapter_SplashScreen::isAnyButtonPressed() && !TRCManagerAdapter_WII::IsShutdownRequested());
    }
    if (trc)
        trc->enableMessagesListener();
    Memory::alignedFree(picture);
}

// ---------------------------------------------------------------- clock

s64 SystemAdapter_WII::GetAdjustedCurrentTime(s64 current) const { return m_stopTime != 0 ? m_stopTime : current; }

void SystemAdapter_WII::timerStart()
{
    const s64 t = now();
    std::lock_guard<std::mutex> guard(m_timerLock);
    // The first start (from construction, m_stopTime 0) makes the clock begin at 0.
    if (m_timerStopped)
        m_baseTime += t - m_stopTime;
    m_stopTime = 0;
    m_lastElapsedTime = t;
    m_timerStopped = 0;
}

void SystemAdapter_WII::timerStop()
{
    const s64 t = now();
    std::lock_guard<std::mutex> guard(m_timerLock);
    if (m_timerStopped)
        return;
    m_stopTime = t;
    m_lastElapsedTime = t;
    m_timerStopped = 1;
}

f64 SystemAdapter_WII::getTime()
{
    const s64 t = now();
    std::lock_guard<std::mutex> guard(m_timerLock);
    return os::ticksToSeconds(GetAdjustedCurrentTime(t) - m_baseTime);
}

f64 SystemAdapter_WII::getElapsedTime()
{
    const s64 t = now();
    std::lock_guard<std::mutex> guard(m_timerLock);
    const s64 adjusted = GetAdjustedCurrentTime(t);
    const f64 dt = os::ticksToSeconds(adjusted - m_lastElapsedTime);
    m_lastElapsedTime = adjusted;
    return dt < 0.0 ? 0.0 : dt;
}

f64 SystemAdapter_WII::getEllaspedFromStart()
{
    const s64 t = now();
    std::lock_guard<std::mutex> guard(m_timerLock);
    return os::ticksToSeconds(GetAdjustedCurrentTime(t));
}

void SystemAdapter_WII::queryPerformanceCounter(u64& counter) { counter = u64(now()); }

void SystemAdapter_WII::queryPerformanceFrequency(u64& frequency) { frequency = os::TIMER_CLOCK; }

void SystemAdapter_WII::getTime(Time& out)
{
    const std::time_t seconds = static_cast<std::time_t>(os::getCalendarSeconds());
    // The console's clock knows no time zone. A pinned fixed-step calendar is
    // that clock's own reading and is read as it stands, as the network date
    // reads it: through the host's zone, a run's time of day (the happy hour,
    // the map's theme of the day) would move with the machine it runs on. In
    // real time the clock follows the host's wall clock as the player sees it.
    std::tm local = {};
    const bool pinned = os::getClockMode() == os::ClockMode_FixedStep;
    if (!(pinned ? gmtime_r(&seconds, &local) : localtime_r(&seconds, &local)))
    {
        out = Time();
        return;
    }
    out.m_second = u32(local.tm_sec);
    out.m_minute = u32(local.tm_min);
    out.m_hour = u32(local.tm_hour);
    out.m_day = u32(local.tm_mday);
    out.m_month = u32(local.tm_mon + 1);
    out.m_year = u32(local.tm_year + 1900);
}

// ---------------------------------------------------------------- console settings

void SystemAdapter_WII::retreiveGameCodes()
{
    dvd::DiscId id;
    if (!dvd::getDiscId(id))
        return;
    m_GameCode = (u32(u8(id.gameCode[0])) << 24) | (u32(u8(id.gameCode[1])) << 16) | (u32(u8(id.gameCode[2])) << 8) |
                 u32(u8(id.gameCode[3]));
    // Downloadable content lives under the game code with its first letter in lower case.
    m_ShopTitleId = (u64(0x00010005u) << 32) | u64(u32(m_GameCode + 0x20000000u));
    // Content files are opened by title; the file layer cannot reach this adapter.
    DLCFile::setShopTitleId(m_ShopTitleId);
}

QAN_REGION SystemAdapter_WII::getSystemRegion()
{
    switch (char(m_GameCode & 0xFFu))
    {
    case 'E': return QAN_REGION_USA;
    case 'P': return QAN_REGION_EUR;
    default: return QAN_REGION_UNKNOWN;
    }
}

String8 SystemAdapter_WII::getSystemCountryISO() { return String8("FR"); }

String8 SystemAdapter_WII::userName() { return String8("user"); }

QAN_LANGUAGE SystemAdapter_WII::getSystemLanguage(const QAN_LANGUAGE* supported, u32 count, QAN_LANGUAGE fallback)
{
    QAN_LANGUAGE mapped = QAN_LANGUAGE_ENGLISH;
    switch (sysconfig::language())
    {
    case sysconfig::Language_Japanese: mapped = QAN_LANGUAGE_JAPANESE; break;
    case sysconfig::Language_English: mapped = QAN_LANGUAGE_ENGLISH; break;
    case sysconfig::Language_German: mapped = QAN_LANGUAGE_GERMAN; break;
    case sysconfig::Language_French: mapped = QAN_LANGUAGE_FRENCH; break;
    case sysconfig::Language_Spanish: mapped = QAN_LANGUAGE_SPANISH; break;
    case sysconfig::Language_Italian: mapped = QAN_LANGUAGE_ITALIAN; break;
    case sysconfig::Language_Dutch: mapped = QAN_LANGUAGE_DUTCH; break;
    case sysconfig::Language_SimplifiedChinese: mapped = QAN_LANGUAGE_SIMPLIFIEDCHINESE; break;
    case sysconfig::Language_TraditionalChinese: mapped = QAN_LANGUAGE_TRADITIONALCHINESE; break;
    case sysconfig::Language_Korean: mapped = QAN_LANGUAGE_KOREAN; break;
    default: mapped = QAN_LANGUAGE_ENGLISH; break;
    }
    return filterSupportedLanguages(mapped, supported, count, fallback);
}

u32 SystemAdapter_WII::getSoundModeFromWiiSettings()
{
    if (!m_soundModeRead)
    {
        switch (sysconfig::soundMode())
        {
        case sysconfig::SoundMode_Mono: m_soundMode = 1; break;
        case sysconfig::SoundMode_Stereo: m_soundMode = 2; break;
        case sysconfig::SoundMode_Surround: m_soundMode = 3; break;
        default: m_soundMode = 0; break;
        }
        m_soundModeRead = true;
    }
    return m_soundMode;
}

bool SystemAdapter_WII::isParentalCodeValid(const char* code) { return code && sysconfig::checkParentalPin(code); }

bool SystemAdapter_WII::isNetworkCommunicationEnabled()
{
    return sysconfig::parentalRestriction(sysconfig::ParentalFeature_Online) != 1;
}

bool SystemAdapter_WII::isShopEnabled()
{
    const u8 restriction = sysconfig::parentalRestriction(sysconfig::ParentalFeature_Shop);
    // The shop library must take the (empty) parental password before any
    // purchase; without it, or on any answer but success, the shop stays shut.
    if (!m_shopSetter)
    {
        QAN_LOG_VERBOSE("SystemAdapter_WII: no shop library, the shop stays closed");
        return false;
    }
    const s32 result = m_shopSetter("PCPW", "", m_shopContext);
    if (result != 0)
    {
        QAN_LOG_WARNING("SystemAdapter_WII: the shop library refused its parental parameter (%d), the shop stays closed",
                        result);
        return false;
    }
    return restriction == 0;
}

bool SystemAdapter_WII::isUpdateAllowed() { return sysconfig::updateAllowed(); }

} // namespace QAN
