/*
 * Runs the strap picture as a small state machine. InitSplashScreen loads and checks the palette,
 * BeginDisplaying starts the fade-in, and update then advances the step and sets the alpha that
 * render draws with. The steps go FadeIn, Rendering, FadeOut, and update itself calls
 * EndDisplaying once the last fade is over. The palette belongs to m_TPLList[0] from a successful
 * load until EndDisplaying or the destructor frees it.
 */
#include "adapters/SystemAdapter_WII/SystemAdapter_SplashScreen.h"

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/singleton/Singletons.h"
#include "engine/zinput/ZInputManager.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <cstdio>

namespace QAN
{

namespace
{

constexpr u32 SPLASH_INPUT_CATEGORIES = 4;

void splashActionMaps(s32 active)
{
    ZInputManager* input = Singletons::get()->m_ZInputManager;
    if (!input)
        return;
    for (u32 category = 0; category < SPLASH_INPUT_CATEGORIES; ++category)
        input->setActionMapsActive(ZInputManager::Category(category), active);
}

GFXAdapter_WII* splashGfx() { return static_cast<GFXAdapter_WII*>(GFXAdapter::getptr()); }

} // namespace

SystemAdapter_SplashScreen::~SystemAdapter_SplashScreen()
{
    // A run that ends during the splash still gives its picture back.
    Memory::alignedFree(m_TPLList[0]);
    m_TPLList[0] = nullptr;
}

// The video standard picks the folder before the language does, so a non-zero tvFormat gives noe/
// even for languages 0 and 7 to 9. Those languages add no suffix, which leaves two underscores: 0,
// 0, 0 gives /logos/strap/other/strap__43_0.tpl, while 0, 1, 1 gives
// /logos/strap/noa/strap_en_169_0.tpl.
std::string SystemAdapter_SplashScreen::picturePath(u32 tvFormat, u32 language, u32 aspect)
{
    std::string path = "/logos/strap/";
    const bool asian = language == 0 || (language >= 7 && language <= 9);
    if (tvFormat != 0)
        path += "noe/";
    else
        path += asian ? "other/" : "noa/";
    path += "strap_";
    static const char* const suffixes[] = {"", "en", "de", "fr", "sp", "it", "du"};
    if (language >= 1 && language <= 6)
        path += suffixes[language];
    else if (language > 9)
        path += "en";
    path += aspect != 0 ? "_169" : "_43";
    char number[16];
    std::snprintf(number, sizeof(number), "_%d.tpl", 0);
    path += number;
    return path;
}

void SystemAdapter_SplashScreen::InitSplashScreen()
{
    if (m_initialized || m_done)
        return;
    const std::string path =
        picturePath(u32(vi::getTvFormat()), u32(sysconfig::language()), u32(sysconfig::aspectRatio()));
    TPLPalette* palette = nullptr;
    u32 bytes = 0;
    // A palette whose first texture cannot be drawn (no header, or a format
    // the graphics stand-in cannot sample) would show nothing for 20 s: it is
    // refused like a damaged one.
    SystemAdapter_TPL::Texture first;
    gx::TexFormat format{};
    // The order matters: each test uses what the one before it produced, and the chain stops at
    // the first failure.
    if (!SystemAdapter_TPL::readAndAlloc(&palette, Path(path.c_str()), &bytes) ||
        !SystemAdapter_TPL::unpack(palette, bytes) || !SystemAdapter_TPL::getTexture(palette, bytes, 0, first) ||
        !SystemAdapter_TPL::gxFormat(first.format, format))
    {
        Memory::alignedFree(palette);
        QAN_LOG_WARNING("splash screen: no picture at %s, skipped", path.c_str());
        // m_initialized stays 0, so m_done is what makes later calls return at once instead of
        // trying the file again.
        m_done = true;
        return;
    }
    m_TPLList[0] = palette;
    m_TPLSize[0] = bytes;
    m_initialized = 1;
}

void SystemAdapter_SplashScreen::setSplashResolution()
{
    if (GFXAdapter_WII* gfx = splashGfx())
    {
        const u8 aspect = u8(sysconfig::aspectRatio());
        gfx->setResolution_WII(aspect == sysconfig::AspectRatio_16x9 ? 812 : 608, 456, aspect);
    }
}

// Needs a successful InitSplashScreen first. Without one, update returns early and never reaches
// EndDisplaying, so HOME and the action maps would stay off.
void SystemAdapter_SplashScreen::BeginDisplaying()
{
    m_system.disableHomeButton();
    splashActionMaps(0);
    m_lastTimeDisplayed = m_system.getTime();
    m_currentTPLDisplayed = 0;
    m_changeTPLNb = 0;
    m_currentRenderingStep = FadeIn;
    m_isDisplayingSplashScreen = 1;
    setSplashResolution();
}

void SystemAdapter_SplashScreen::EndDisplaying()
{
    m_system.enableHomeButton();
    m_isDisplayingSplashScreen = 0;
    Memory::alignedFree(m_TPLList[0]);
    // The null pointer makes render return early and keeps the destructor from freeing the palette
    // a second time.
    m_TPLList[0] = nullptr;
    m_TPLSize[0] = 0;
    if (GFXAdapter_WII* gfx = splashGfx())
    {
        gfx->setResolution_WII(gfx->getWindowWidth(), gfx->getWindowHeight(), 1);
        gfx->resetGX();
    }
    splashActionMaps(1);
    m_done = true;
}

void SystemAdapter_SplashScreen::update()
{
    if (!m_initialized || !m_isDisplayingSplashScreen || m_isPaused)
        return;
    // Time spent paused is taken out, so a fade resumes where it stopped.
    const f64 now = m_system.getTime() - m_pausedTime;
    m_alpha = 255;
    switch (m_currentRenderingStep)
    {
    case FadeIn:
        if (now > m_lastTimeDisplayed + FADE_SECONDS)
        {
            m_lastTimeDisplayed = now;
            m_currentRenderingStep = Rendering;
            if (m_firstTimeDisplayed == 0.0)
                m_firstTimeDisplayed = now;
        }
        else
            m_alpha = u8(255.0 * (now - m_lastTimeDisplayed) / FADE_SECONDS);
        // An eighth of a second into the fade gives 255 * 0.125 / 0.5 = 63.75, cut to 63.
        break;
    case FadeOut:
        if (now > m_lastTimeDisplayed + FADE_SECONDS)
        {
            EndDisplaying();
            return;
        }
        m_alpha = u8(255.0 * (1.0 - (now - m_lastTimeDisplayed) / FADE_SECONDS));
        break;
    case Rendering:
        // Restarting m_lastTimeDisplayed here does not prolong the splash, because the limits
        // below count from m_firstTimeDisplayed.
        if (now > m_lastTimeDisplayed + CHANGE_SECONDS && m_changeTPLNb < MAX_CHANGES)
        {
            ++m_changeTPLNb;
            m_lastTimeDisplayed = now;
            // One picture in the list: it stays.
            m_currentTPLDisplayed = 0;
        }
        break;
    case Idle: break;
    }
    if (now > m_firstTimeDisplayed + MAX_SECONDS || (now > m_firstTimeDisplayed + MIN_SECONDS && isAnyButtonPressed()))
    {
        // m_firstTimeDisplayed is still 0 during the fade-in, so the time test above can already
        // pass then. This check keeps the fade-in from being cut short and a running fade-out from
        // starting over.
        if (m_currentRenderingStep == Rendering)
        {
            m_currentRenderingStep = FadeOut;
            m_lastTimeDisplayed = now;
        }
    }
}

void SystemAdapter_SplashScreen::render()
{
    if (!m_isDisplayingSplashScreen || !m_TPLList[m_currentTPLDisplayed])
        return;
    // Set again for each drawn frame, before the screen size is read for the picture's extent.
    setSplashResolution();
    GFXAdapter_WII* gfx = splashGfx();
    if (!gfx)
        return;
    SystemAdapter_TPL::draw(m_TPLList[m_currentTPLDisplayed], m_TPLSize[m_currentTPLDisplayed], Vec2d(0.0f, 0.0f),
                            Vec2d(gfx->getRealScreenWidth(), gfx->getRealScreenHeight()), m_alpha, 1);
}

bool SystemAdapter_SplashScreen::isAnyButtonPressed()
{
    InputAdapter* input = Singletons::get()->m_InputAdapter;
    if (!input)
        return false;
    const u32 pads = input->getMaxPadCount();
    for (u32 pad = 0; pad < pads; ++pad)
    {
        // Declared inside the loop so that no pad sees the states of the one before.
        PressStatus states[32] = {};
        input->getGamePadButtons(1, pad, states, 32);
        for (u32 button = 0; button < 32; ++button)
            if (button != HOME_BUTTON && states[button] == JustPressed)
                return true;
    }
    return false;
}

void SystemAdapter_SplashScreen::pause()
{
    if (m_isPaused || !m_isDisplayingSplashScreen)
        return;
    m_isPaused = 1;
    m_pausedStart = m_system.getTime();
}

void SystemAdapter_SplashScreen::unpause()
{
    if (!m_isPaused || !m_isDisplayingSplashScreen)
        return;
    m_isPaused = 0;
    // Pauses add up: one from 12 s to 15 s adds 3, so at clock 16 update works with 13.
    m_pausedTime += m_system.getTime() - m_pausedStart;
}

} // namespace QAN
