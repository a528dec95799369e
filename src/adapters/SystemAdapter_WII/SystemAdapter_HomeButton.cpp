/*
 * Runs the console's HOME menu as a modal loop and shows a fading icon when the menu is not
 * allowed. InitHomeMenu has to come first: it prepares the icon and copies the menu's files to the
 * internal memory. ProcessHomeMenu then goes through Open, Loop and Close and returns to the game
 * only when the player has chosen or a shutdown is requested. _inHome is the flag that keeps the
 * loop going and holds the icon back. For the icon, HandleProhibited works out the alpha from the
 * clock and ShowProhibited draws it.
 */
#include "adapters/SystemAdapter_WII/SystemAdapter_HomeButton.h"

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/file/Path.h"
#include "core/file/WII/hwFile.h"
#include "core/memory/Memory.h"
#include "core/memory/WII/MEM_Manager.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundManager.h"
#include "platform/gx/gx.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <string>

namespace QAN
{

namespace
{
constexpr const char* HOME_ROOT = "HomeButton2/";
// The menu's memory comes from the second bank.
constexpr u32 HOME_MEM_BANK = 2;
// The frame the menu draws in, by aspect.
constexpr u32 HOME_WIDE_WIDTH = 812;
constexpr u32 HOME_NARROW_WIDTH = 608;
constexpr u32 HOME_HEIGHT = 456;
// The wide frame divided by the narrow one: 812 / 608 = 1.3355263.
constexpr f32 HOME_WIDE_ADJUST = 1.3355263f;
// Classic controller bits of the menu.
constexpr u16 CLASSIC_HOME = 0x0800;
constexpr u16 CLASSIC_A = 0x0010;

InputAdapter_WII* homeInput() { return dynamic_cast<InputAdapter_WII*>(Singletons::get()->m_InputAdapter); }
GFXAdapter_WII* homeGfx() { return dynamic_cast<GFXAdapter_WII*>(Singletons::get()->m_GFXAdapter); }

f64 homeNow()
{
    SystemAdapter* system = SystemAdapter::getptr();
    // Without a system adapter the time comes straight from the system clock, also in seconds.
    return system ? system->getTime() : os::ticksToSeconds(os::getTime());
}

SystemAdapter_HomeButton::FrameHook s_homeFrameHook = nullptr;
void* s_homeFrameContext = nullptr;
// Counts drawn menu frames for the hook. It is not reset between openings, so the numbers go on
// rising through the program.
u64 s_homeFrames = 0;

f32 homeClamp1(f32 v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

// Maps left..right and bottom..top to -1..1. With left 0 and right W, x = 0 gives -1 and x = W
// gives 1. In depth, z = 0 lands on -1 and z = -500 on 0, the range the graphics library clips to.
void homeOrtho(f32 top, f32 bottom, f32 left, f32 right)
{
    f32 m[4][4] = {};
    m[0][0] = 2.0f / (right - left);
    m[0][3] = -(right + left) / (right - left);
    m[1][1] = 2.0f / (top - bottom);
    m[1][3] = -(top + bottom) / (top - bottom);
    m[2][2] = -1.0f / 500.0f;
    m[2][3] = -1.0f;
    m[3][3] = 1.0f;
    gx::setProjection(m, gx::Projection_Orthographic);
}
} // namespace

SystemAdapter_HomeButton::SystemAdapter_HomeButton() { os::initMutex(_CriticalSection); }

void SystemAdapter_HomeButton::setFrameHook(FrameHook hook, void* context)
{
    // The hook is shared by the whole program: a second call replaces the first hook, and null
    // turns it off.
    s_homeFrameHook = hook;
    s_homeFrameContext = context;
}

SystemAdapter_HomeButton::~SystemAdapter_HomeButton()
{
    Memory::alignedFree(_icon.tpl);
    _icon.tpl = nullptr;
    Memory::alignedFree(m_workMemory);
    os::destroyMutex(_CriticalSection);
}

bool SystemAdapter_HomeButton::shutdownRequested() { return TRCManagerAdapter_WII::IsShutdownRequested() != 0; }

// ---------------------------------------------------------------- set-up

bool SystemAdapter_HomeButton::InitHomeMenu()
{
    os::lockMutex(_CriticalSection);
    // An icon from an earlier call is kept, while the menu's files further down are copied again
    // on each call.
    if (!_icon.tpl)
    {
        TPLPalette* palette = nullptr;
        u32 bytes = 0;
        SystemAdapter_TPL::Texture texture;
        // The palette is kept only if loading, unpacking and finding picture 0 all succeed;
        // otherwise it is freed and the drawn icon takes its place.
        if (SystemAdapter_TPL::readAndAlloc(&palette, Path((std::string(HOME_ROOT) + "homeBtnIcon.tpl").c_str()), &bytes) &&
            SystemAdapter_TPL::unpack(palette, bytes) && SystemAdapter_TPL::getTexture(palette, bytes, 0, texture))
        {
            _icon.tpl = reinterpret_cast<u8*>(palette);
            _icon.tplSize = bytes;
        }
        else
            Memory::alignedFree(palette);
    }
    if (!_icon.tpl)
    {
        // Without the menu's icon picture: a red ring with a bar on white,
        // drawn here.
        _icon.tplSize = 0;
        _icon.tpl = static_cast<u8*>(
            Memory::alignedMallocCategory(ICON_SIDE * ICON_SIDE * 4, 32, MemoryId::mId_WiiHomeMenu));
        if (!_icon.tpl)
        {
            os::unlockMutex(_CriticalSection);
            return false;
        }
        u8 linear[ICON_SIDE * ICON_SIDE * 4];
        const f32 half = f32(ICON_SIDE) * 0.5f;
        for (u32 y = 0; y < ICON_SIDE; ++y)
        {
            for (u32 x = 0; x < ICON_SIDE; ++x)
            {
                // Measured from the texel's centre, hence the 0.5, so the shape comes out
                // symmetrical about the middle of the icon.
                const f32 dx = f32(x) + 0.5f - half;
                const f32 dy = f32(y) + 0.5f - half;
                const f32 r2 = dx * dx + dy * dy;
                // The ring is the outermost 5 texels of the circle. Squared distances are
                // compared, which spares a square root.
                const bool ring = r2 <= half * half && r2 >= (half - 5.0f) * (half - 5.0f);
                // A band 6 texels wide from lower left to upper right: the distance from that
                // diagonal is |dx + dy| / sqrt(2), and a distance below 3 is the same as (dx + dy)
                // squared below 18.
                const bool bar = r2 < half * half && (dx + dy) * (dx + dy) < 18.0f;
                const bool inside = r2 < half * half;
                u8* texel = linear + 4 * (y * ICON_SIDE + x);
                texel[0] = 0xFF;
                texel[1] = (ring || bar) ? 0x20 : 0xFF;
                texel[2] = (ring || bar) ? 0x20 : 0xFF;
                // Outside the circle the texel is white but fully transparent, so the square's
                // corners do not show.
                texel[3] = inside ? 0xFF : 0x00;
            }
        }
        // The graphics library samples RGBA8 texels in its tiled layout.
        GDK_buffer_TileForWii(_icon.tpl, ICON_SIDE * ICON_SIDE * 4, linear, sizeof(linear), ICON_SIDE, ICON_SIDE, 32,
                              true);
    }
    ForceProhibitedExit();
    copyHBMtoTMP();
    _isHomeInitialized = 1;
    os::unlockMutex(_CriticalSection);
    return true;
}

bool SystemAdapter_HomeButton::copyHBMtoTMP()
{
    const char* layouts[] = {"homeBtn.arc",     "homeBtn_ENG.arc", "homeBtn_GER.arc", "homeBtn_FRA.arc",
                             "homeBtn_SPA.arc", "homeBtn_ITA.arc", "homeBtn_NED.arc"};
    // As an unsigned number a negative code also falls through to the default layout. Codes 0 to 6
    // index the table and 9 is Korean.
    const u32 language = u32(sysconfig::language());
    const char* layout = language < 7 ? layouts[language] : language == 9 ? "homeBtn_KOR.arc" : "homeBtn.arc";
    // The message file follows _leaveMode as it is now; a mode set later takes effect only when
    // the files are copied again.
    const char* messages = _leaveMode == LeaveWithSaveWarning ? "home.csv" : "home_nosave.csv";
    // The target names are the same for each language, so the menu opens one fixed set: code 3
    // puts homeBtn_FRA.arc at /tmp/homebtn.arc. The chain stops at the first copy that fails.
    return DVDToNAND(HOME_ROOT, layout, "homebtn.arc") && DVDToNAND(HOME_ROOT, "SpeakerSe.arc", "speaker.arc") &&
           DVDToNAND(HOME_ROOT, "config.txt", "config.txt") && DVDToNAND(HOME_ROOT, messages, "home.csv") &&
           DVDToNAND(HOME_ROOT, "HomeButtonSe.arc", "hbmse.arc");
}

bool SystemAdapter_HomeButton::DVDToNAND(const char* folder, const char* name, const char* internalName)
{
    void* buffer = nullptr;
    u32 size = 0;
    hwFile disc;
    // The whole file passes through one buffer, which is freed below whether or not the read and
    // the write succeed.
    const bool read = disc.fileToBuffer(Path((std::string(folder) + name).c_str()), buffer, size, 0, HOME_MEM_BANK);
    bool written = false;
    if (read)
    {
        hwFile internal;
        written = internal.bufferToFile(Path((std::string("/tmp/") + internalName).c_str()), buffer, size, 0);
    }
    Memory::alignedFree(buffer);
    return read && written;
}

// ---------------------------------------------------------------- prohibition

bool SystemAdapter_HomeButton::bIsProhibited() const { return getProhibitionCount() != 0; }

u32 SystemAdapter_HomeButton::getProhibitionCount() const
{
    os::lockMutex(_CriticalSection);
    const u32 count = _isHomeProhibited;
    os::unlockMutex(_CriticalSection);
    return count;
}

// A count rather than a switch, so independent callers can overlap: after two calls with 1 the
// menu stays prohibited until two calls with 0. A surplus 0 is ignored, which keeps the unsigned
// count from wrapping.
void SystemAdapter_HomeButton::SetProhibited(int flag)
{
    os::lockMutex(_CriticalSection);
    if (flag)
        ++_isHomeProhibited;
    else if (_isHomeProhibited > 0)
        --_isHomeProhibited;
    os::unlockMutex(_CriticalSection);
}

// Only arms the icon; the fade starts at the next HandleProhibited. Calling it again while the
// icon shows does not restart the fade, because the start time is kept.
void SystemAdapter_HomeButton::ActiveProhibitedIcon() { _icon.enable = 1; }

void SystemAdapter_HomeButton::ForceProhibitedExit()
{
    // A time of 0.0 means not started, so clearing both times lets the next activation begin with
    // a new fade-in.
    _icon.enable = 0;
    _icon.showStartTime = 0.0;
    _icon.showEndTime = 0.0;
    _IconAlpha = 0.0f;
}

// Steps the icon through fade-in, hold and fade-out, one decision per call. With a fade of F and a
// hold of H seconds the alpha rises until F, stays at 1 until F + H, falls for another F and is
// then cleared. If the menu opens or the prohibition is lifted on the way, the icon disappears at
// once.
void SystemAdapter_HomeButton::HandleProhibited()
{
    if (_inHome || !bIsProhibited() || !_icon.enable)
    {
        if (_icon.enable)
            ForceProhibitedExit();
        return;
    }
    const f64 now = homeNow();
    if (_icon.showStartTime == 0.0)
    {
        _icon.showStartTime = now;
        _IconAlpha = 0.0f;
    }
    else if (now < _icon.showStartTime + ICON_FADE_SECONDS)
        _IconAlpha = f32((now - _icon.showStartTime) / ICON_FADE_SECONDS);
    else if (_icon.showEndTime != 0.0 && now < _icon.showEndTime + ICON_FADE_SECONDS)
        _IconAlpha = f32(1.0 - (now - _icon.showEndTime) / ICON_FADE_SECONDS);
    else if (_icon.showEndTime != 0.0)
        ForceProhibitedExit();
    else
    {
        _IconAlpha = 1.0f;
        // The end time is the moment this call notices the hold is over, not the exact planned
        // time, so the fade-out starts from full alpha even after a long frame.
        if (now >= _icon.showStartTime + ICON_FADE_SECONDS + ICON_HOLD_SECONDS)
            _icon.showEndTime = now;
    }
}

void SystemAdapter_HomeButton::ShowProhibited()
{
    // The alpha is cut to a whole number: 0.5 gives 127 and 1.0 gives 255.
    if (_icon.enable && _IconAlpha > 0.0f)
        DrawBanIcon(u8(_IconAlpha * 255.0f));
}

void SystemAdapter_HomeButton::DrawBanIcon(u8 alpha)
{
    GFXAdapter_WII* gfx = homeGfx();
    if (!gfx || !_icon.tpl)
        return;
    const vi::RenderMode& mode = gfx->getRenderModeObj();
    const f32 W = gfx->getRealScreenWidth();
    const f32 H = gfx->getRealScreenHeight();
    // Dividing by the vertical scale cancels the later stretch of the picture: at a scale of 2 the
    // icon is drawn at half the size. The one value serves both axes, so the icon is square in
    // these coordinates.
    const f32 side = ICON_SIZE / gfx->getEFBScaleHeight();
    // y upwards: the icon's upper-left corner 50 pixels in from the left and
    // below the top edge.
    homeOrtho(H, 0.0f, 0.0f, W);
    gx::setViewport(0.0f, 0.0f, f32(mode.fbWidth), f32(mode.efbHeight), 0.0f, 1.0f);
    f32 identity[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    gx::loadPositionMatrix(identity, gx::positionMatrixId(0));
    gx::setCurrentMatrix(gx::positionMatrixId(0));
    gx::TexObject icon;
    gx::TexFormat format = gx::TexFmt_RGBA8;
    SystemAdapter_TPL::Texture texture;
    if (_icon.tplSize != 0)
    {
        if (!SystemAdapter_TPL::getTexture(reinterpret_cast<const TPLPalette*>(_icon.tpl), _icon.tplSize, 0, texture) ||
            !SystemAdapter_TPL::gxFormat(texture.format, format))
            return;
        gx::initTexObject(icon, texture.data, texture.dataBytes, texture.width, texture.height, format, gx::Wrap_Clamp,
                          gx::Wrap_Clamp, false);
    }
    else
        gx::initTexObject(icon, _icon.tpl, ICON_SIDE * ICON_SIDE * 4, ICON_SIDE, ICON_SIDE, gx::TexFmt_RGBA8,
                          gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::loadTexObject(icon, 0);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setChannelCount(1);
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
    // The texel is multiplied by the vertex colour. That colour is white, so the icon's own
    // colours stay and only its alpha is scaled by the fade.
    gx::setTevOp(0, gx::Tev_Modulate);
    gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
    gx::setCullMode(gx::Cull_None);
    // The icon neither tests nor writes depth, so it lies on top of what is already drawn.
    gx::setZMode(false, gx::Compare_Always, false);
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
    // The alpha sits in the low byte: 0x80 gives 0xFFFFFF80.
    const u32 colour = 0xFFFFFF00u | alpha;
    const f32 left = ICON_MARGIN;
    const f32 top = H - ICON_MARGIN;
    gx::begin(gx::Primitive_Quads, 4);
    gx::vertexPosition(left, top, 0.0f);
    gx::vertexColor(colour);
    gx::vertexTexCoord(0.0f, 0.0f);
    gx::vertexPosition(left + side, top, 0.0f);
    gx::vertexColor(colour);
    gx::vertexTexCoord(1.0f, 0.0f);
    gx::vertexPosition(left + side, top - side, 0.0f);
    gx::vertexColor(colour);
    gx::vertexTexCoord(1.0f, 1.0f);
    gx::vertexPosition(left, top - side, 0.0f);
    gx::vertexColor(colour);
    gx::vertexTexCoord(0.0f, 1.0f);
    gx::end();
    // Blending goes off and the depth test on again, so the icon's settings for these two do not
    // leak into later drawing.
    gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
    gx::setZMode(true, gx::Compare_LessEqual, true);
}

// ---------------------------------------------------------------- HOME test

bool SystemAdapter_HomeButton::bIsAnyHomeJustPressed()
{
    InputAdapter* input = Singletons::get()->m_InputAdapter;
    if (!input)
        return false;
    bool hit = false;
    const u32 pads = input->getMaxPadCount();
    for (u32 pad = 0; pad < pads && pad < hbm::PAD_COUNT; ++pad)
    {
        PressStatus states[JOY_MAX_BUT] = {};
        input->getGamePadButtons(1, pad, states, JOY_MAX_BUT);
        const PressStatus home = states[m_joyButton_Home];
        const int pressed = home == Pressed || home == Double_Press || home == JustPressed ? 1 : 0;
        // Reports the change from up to down, so a held button hits once. The loop goes on after a
        // hit because the remembered state of the other pads must be updated too; a second call in
        // the same frame therefore finds nothing new.
        if (pressed && !m_homeButtonPressed[pad])
            hit = true;
        m_homeButtonPressed[pad] = pressed;
    }
    return hit;
}

// ---------------------------------------------------------------- cursor

f32 SystemAdapter_HomeButton::AbsClamp(f32 value, f32 limit)
{
    return value < -limit ? -limit : value > limit ? limit : value;
}

// Moves the cursor by the stick's deflection as a fraction of full scale: a quarter to the right
// adds 0.25 per call. y is subtracted because the cursor's y grows downwards. False means a
// centred stick, with the position unchanged.
bool SystemAdapter_HomeButton::calcAnalogCursorPos(f32 x, f32 y, Vec2d& position)
{
    const f32 dx = AbsClamp(x / STICK_FULL_SCALE, 1.0f);
    const f32 dy = AbsClamp(y / STICK_FULL_SCALE, 1.0f);
    if (dx == 0.0f && dy == 0.0f)
        return false;
    position.set(homeClamp1(position.m_x + dx), homeClamp1(position.m_y - dy));
    return true;
}

bool SystemAdapter_HomeButton::calcDigitalCursorPos(u32 buttons, Vec2d& position)
{
    f32 dx = 0.0f;
    f32 dy = 0.0f;
    // The mask keeps the four direction bits, so other held buttons do not matter: 0x0001 is up,
    // 0x4000 down, 0x0002 left and 0x8000 right. 0x8001 is thus up and right together, while
    // opposite directions such as 0x4001 match no case and leave the cursor alone.
    switch (buttons & 0xC003u)
    {
    case 0x0001u: dy = -CURSOR_STEP; break;
    case 0x4000u: dy = CURSOR_STEP; break;
    case 0x0002u: dx = -CURSOR_STEP; break;
    case 0x8000u: dx = CURSOR_STEP; break;
    case 0x0003u: dx = -CURSOR_DIAGONAL_STEP; dy = -CURSOR_DIAGONAL_STEP; break;
    case 0x8001u: dx = CURSOR_DIAGONAL_STEP; dy = -CURSOR_DIAGONAL_STEP; break;
    case 0x4002u: dx = -CURSOR_DIAGONAL_STEP; dy = CURSOR_DIAGONAL_STEP; break;
    case 0xC000u: dx = CURSOR_DIAGONAL_STEP; dy = CURSOR_DIAGONAL_STEP; break;
    default: return false;
    }
    position.set(homeClamp1(position.m_x + dx), homeClamp1(position.m_y + dy));
    return true;
}

// ---------------------------------------------------------------- the menu

void SystemAdapter_HomeButton::ProcessHomeMenu()
{
    // A call made while the menu is already up does nothing.
    if (_inHome)
        return;
    vi::waitForRetrace();
    if (!Open())
        return;
    Loop();
    Close();
}

// False means the menu is not running: either it was not allowed and nothing was touched, or its
// creation failed and Close has already undone the steps taken here.
bool SystemAdapter_HomeButton::Open()
{
    if (!_isHomeInitialized || bIsProhibited())
        return false;
    if (GFXAdapter_WII* gfx = homeGfx())
        gfx->resetGX();
    _inHome = 1;
    if (InputAdapter_WII* input = homeInput())
        input->homeMenuStart();
    // The picture stays black from here until Render has presented the first menu frame, so the
    // switch of resolution is not seen.
    vi::setBlack(true);
    vi::flush();
    _isRenderedOnce = 0;

    // The menu's data and working memory.
    _hbmInfo = hbm::DataInfo();
    // Selects the second bank for the allocation that follows; the matching pop must come right
    // after it, or later allocations would land there too.
    MEM_M_PushExt(HOME_MEM_BANK);
    m_workMemory = Memory::alignedMallocCategory(hbm::WORK_MEMORY_SIZE, 32, MemoryId::mId_WiiHomeMenu);
    MEM_M_PopExt();
    _hbmInfo.mem = m_workMemory;
    // A failed allocation is passed on as size 0, and hbm::create decides whether the menu can
    // run.
    _hbmInfo.memSize = m_workMemory ? hbm::WORK_MEMORY_SIZE : 0;
    _hbmInfo.region = s32(sysconfig::language());
    const bool wide = sysconfig::aspectRatio() == sysconfig::AspectRatio_16x9;
    _hbmInfo.adjustX = wide ? HOME_WIDE_ADJUST : 1.0f;
    _hbmInfo.adjustY = 1.0f;
    const sysconfig::TvFormat format = sysconfig::tvFormat();
    if (format == sysconfig::TvFormat_NTSC || format == sysconfig::TvFormat_EURGB60)
        _hbmInfo.frameDelta = 1.0f;
    else if (format == sysconfig::TvFormat_PAL || format == sysconfig::TvFormat_MPAL)
        _hbmInfo.frameDelta = 1.2f;
    if (!hbm::create(_hbmInfo))
    {
        // Without its memory the menu cannot run: the game goes on.
        Close();
        return false;
    }
    hbm::init();
    for (hbm::PadData& pad : _conData.pads)
        pad = hbm::PadData();
    // This pass takes the buttons already down into m_padHold. A HOME button still held from
    // opening the menu is then no new press in the first Update, and does not close the menu
    // again.
    UpdatePad();
    vi::waitForRetrace();
    return true;
}

void SystemAdapter_HomeButton::Loop()
{
    InitRender();
    // Ends on a choice, which clears _inHome, or on a shutdown request, which leaves _inHome set
    // until Close clears it.
    while (_inHome && !shutdownRequested())
    {
        // Update answers false once a choice has been made, so no further frame is drawn after it.
        if (Update())
            Render();
    }
    CloseRender();
}

bool SystemAdapter_HomeButton::Update()
{
    UpdatePad();
    // The game's own frame loop stands still while Loop runs, so the sound has to be moved on
    // here, by one sixtieth of a second per pass.
    SoundManager::staticUpdate(1.0f / 60.0f);
    // The menu takes the pads just read and answers with the player's choice. HOME simply goes
    // back to the game; buttons 1 and 2 also leave an exit request behind, and Close still runs
    // before control returns to the caller.
    switch (hbm::calc(_conData))
    {
    case hbm::Select_HomeButton:
        _inHome = 0;
        break;
    case hbm::Select_Button1:
        TRCManagerAdapter_WII::RequestExit(Exit_BackToMenu);
        _inHome = 0;
        break;
    case hbm::Select_Button2:
        TRCManagerAdapter_WII::RequestExit(Exit_Restart);
        _inHome = 0;
        break;
    case hbm::Select_Button4:
        // The operations manual has no viewer on the host.
        break;
    default:
        break;
    }
    return _inHome != 0;
}

void SystemAdapter_HomeButton::UpdatePad()
{
    InputAdapter_WII* input = homeInput();
    if (!input)
        return;
    input->updateAllInputState();
    for (u32 pad = 0; pad < hbm::PAD_COUNT; ++pad)
    {
        hbm::PadData& data = _conData.pads[pad];
        const WiiPad& wii = input->getPad(pad);
        if (!wii.isConnected())
        {
            // A pad that goes away loses its cursor and its remembered buttons, so a button held
            // while it reconnects counts as a new press.
            data = hbm::PadData();
            m_padHold[pad] = 0;
            continue;
        }
        const remote::Sample& status = wii.m_PadStatus;
        data.hasStatus = true;
        data.deviceType = u32(status.device);
        u16 hold = status.buttons;
        if (status.device == remote::DeviceType_Classic)
        {
            // Starts from the position of the last pass, since a classic controller moves the
            // cursor by steps rather than pointing at a place.
            Vec2d cursor(data.x, data.y);
            calcDigitalCursorPos(status.classicButtons, cursor);
            // calcAnalogCursorPos divides by the full scale, so the stick values are multiplied by
            // it first: 0.5 arrives there as 0.5 again.
            calcAnalogCursorPos(status.classicSticks[0] * STICK_FULL_SCALE, status.classicSticks[1] * STICK_FULL_SCALE,
                                cursor);
            data.x = cursor.m_x;
            data.y = cursor.m_y;
            // The classic buttons are turned into the menu's own bits before the trigger is worked
            // out, so they get the same press detection.
            if (status.classicButtons & CLASSIC_HOME)
                hold |= hbm::BUTTON_HOME;
            if (status.classicButtons & CLASSIC_A)
                hold |= hbm::BUTTON_A;
        }
        // Newly pressed buttons are those down now but not in the last pass: 0x0800 before and
        // 0x0810 now gives 0x0010.
        data.trigger = u16(hold & ~m_padHold[pad]);
        data.hold = hold;
        m_padHold[pad] = hold;
        // A valid pointer overrides the stepped cursor and reports the pad as a plain remote.
        if (status.pointer.valid)
        {
            data.x = status.pointer.x;
            data.y = status.pointer.y;
            data.deviceType = hbm::DEVICE_REMOTE;
        }
    }
}

void SystemAdapter_HomeButton::InitRender()
{
    // Read once per opening; Render uses the stored value for its projection and its calls into
    // the menu, so they match the resolution set here.
    m_is16x9 = sysconfig::aspectRatio() == sysconfig::AspectRatio_16x9;
    GFXAdapter_WII* gfx = homeGfx();
    if (!gfx)
        return;
    gfx->setResolution_WII(m_is16x9 ? HOME_WIDE_WIDTH : HOME_NARROW_WIDTH, HOME_HEIGHT, u8(sysconfig::aspectRatio()));
    const vi::RenderMode& mode = gfx->getRenderModeObj();
    gx::setViewport(0.0f, 0.0f, f32(mode.fbWidth), f32(mode.efbHeight), 0.0f, 1.0f);
    gx::setColorUpdate(true);
    // Close switches the alpha writes back on.
    gx::setAlphaUpdate(false);
}

void SystemAdapter_HomeButton::Render()
{
    GFXAdapter_WII* gfx = homeGfx();
    if (!gfx)
        return;
    gx::clearEfb(0x000000FFu, gx::DEPTH_MAX);
    f32 identity[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    gx::loadPositionMatrix(identity, gx::positionMatrixId(1));
    gx::setCurrentMatrix(gx::positionMatrixId(1));
    gx::invalidateVertexCache();
    gx::invalidateTexAll();
    // Half the frame set in InitRender, 812 / 2 or 608 / 2, with 228 as half of 456. The origin is
    // therefore the middle of the screen, with y upwards.
    const f32 half = m_is16x9 ? 406.0f : 304.0f;
    homeOrtho(228.0f, -228.0f, -half, half);
    // The menu's 2D state: untextured coloured shapes, no blending.
    gx::setCullMode(gx::Cull_None);
    // Depth is tested but not written, so shapes at the same depth cover each other in drawing
    // order.
    gx::setZMode(true, gx::Compare_LessEqual, false);
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setChannelCount(1);
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
    gx::setTexGenCount(0);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    gx::setTevOp(0, gx::Tev_PassColor);
    gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
    hbm::setAdjustFlag(m_is16x9 != 0);
    hbm::draw(m_is16x9 != 0);
    gfx->presentDirectFrame();
    // Runs after the frame has been presented, with numbers that start at 1.
    if (s_homeFrameHook)
        s_homeFrameHook(++s_homeFrames, s_homeFrameContext);
    // Only the first frame lifts the black screen, once there is a menu picture to show. With a
    // shutdown requested the screen stays black.
    if (!_isRenderedOnce)
    {
        _isRenderedOnce = 1;
        if (!shutdownRequested())
        {
            vi::setBlack(false);
            vi::flush();
        }
    }
}

void SystemAdapter_HomeButton::CloseRender()
{
    // Undoes the menu's frame size from InitRender by going back to the window's own.
    if (GFXAdapter_WII* gfx = homeGfx())
        gfx->setResolution_WII(gfx->getWindowWidth(), gfx->getWindowHeight(), 1);
}

// Serves the normal end as well as a failed hbm::create, so it must cope with a menu that does not
// exist.
void SystemAdapter_HomeButton::Close()
{
    gx::setAlphaUpdate(true);
    gx::setZMode(false, gx::Compare_Always, false);
    gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
    InputAdapter_WII* input = homeInput();
    // Has to be asked before hbm::destroy, while the menu still exists and knows whether
    // controllers changed places.
    if (input && hbm::isCreated() && hbm::hasReassignedControllers())
        input->onHBMHasReassignedControllers();
    // The menu goes first because it works in the memory that is freed next.
    hbm::destroy();
    Memory::alignedFree(m_workMemory);
    m_workMemory = nullptr;
    _hbmInfo = hbm::DataInfo();
    // On a shutdown the screen is left black, so the game's picture does not flash up on the way
    // out.
    if (!shutdownRequested())
    {
        vi::setBlack(false);
        vi::flush();
    }
    if (GFXAdapter_WII* gfx = homeGfx())
        gfx->resetGX();
    vi::waitForRetrace();
    if (input)
        input->homeMenuStop();
    // Cleared last, so until the input and graphics are back with the game, ProcessHomeMenu turns
    // away a further call.
    _inHome = 0;
}

} // namespace QAN
