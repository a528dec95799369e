/*
 * Brings up the console's video output and graphics library, and takes them down again. init works
 * under the rendering lock: it picks the video mode, allocates the FIFO and frame buffers, creates
 * the vertex ring and patch grid buffers, resets the graphics state and starts presentation. The
 * mode comes first because the frame buffer size is computed from it. When a step fails,
 * releaseMemory frees what was already allocated and init returns false.
 */
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "platform/gx/gx.h"
#include "platform/sysconf/sysconf.h"

namespace QAN
{

// Only myXFB1 and myXFB2 own frame buffer memory; copyXFB and dispXFB point at one or the other
// and are not freed themselves.
u8* GFXAdapter_WII::myXFB1 = nullptr;
u8* GFXAdapter_WII::myXFB2 = nullptr;
u8* GFXAdapter_WII::copyXFB = nullptr;
u8* GFXAdapter_WII::dispXFB = nullptr;
u8* GFXAdapter_WII::FontData = nullptr;

namespace gfxwii_mode
{
// Heap-choice flags of the memory manager: first arena only, second arena
// only, second arena first.
constexpr u32 HeapFirstOnly = 5;
constexpr u32 HeapSecondOnly = 6;

// The graphics library's stock 480-line modes; the geometry is then fitted
// to the console's safe area by setRenderMode.
vi::RenderMode stockMode(vi::TvFormat format, bool progressive)
{
    vi::RenderMode mode;
    mode.tvMode = vi::tvMode(format, progressive ? vi::Scan_Progressive : vi::Scan_Interlaced);
    mode.fbWidth = 640;
    mode.efbHeight = 480;
    mode.xfbHeight = 480;
    mode.viXOrigin = 40;
    mode.viYOrigin = 0;
    mode.viWidth = 640;
    mode.viHeight = 480;
    mode.xfbMode = progressive ? vi::XfbMode_SingleField : vi::XfbMode_DoubleField;
    mode.fieldRendering = 0;
    mode.aa = 0;
    for (auto& sample : mode.samplePattern)
        sample[0] = sample[1] = 6;
    // Each set of taps in this file adds up to 64, here 7+7+12+12+12+7+7. Raising one tap means
    // lowering another if the picture's brightness is to hold.
    const u8 interlaced[7] = {7, 7, 12, 12, 12, 7, 7};
    const u8 soft[7] = {0, 0, 21, 22, 21, 0, 0};
    for (u32 i = 0; i < 7; ++i)
        mode.vfilter[i] = progressive ? soft[i] : interlaced[i];
    return mode;
}

// The back end's own 50 Hz interlaced mode.
vi::RenderMode pal50Mode()
{
    vi::RenderMode mode = stockMode(vi::TvFormat_PAL, false);
    mode.tvMode = vi::tvMode(vi::TvFormat_PAL, vi::Scan_Interlaced);
    mode.xfbHeight = 574;
    mode.viHeight = 574;
    const u8 taps[7] = {8, 8, 10, 12, 10, 8, 8};
    for (u32 i = 0; i < 7; ++i)
        mode.vfilter[i] = taps[i];
    return mode;
}

// Rounds up to a multiple of 16: 640 stays 640, 641 becomes 656.
u32 round16(u32 value) { return (value + 15u) & ~15u; }
} // namespace gfxwii_mode

GFXAdapter_WII::GFXAdapter_WII()
{
    m_windowWidth = WINDOW_WIDTH;
    m_windowHeight = WINDOW_HEIGHT;
    mv_StaticUtilScreenSize[0] = mv_RealScreenSize[0] = f32(m_screenWidth);
    mv_StaticUtilScreenSize[1] = mv_RealScreenSize[1] = f32(m_screenHeight);
    mg_ObjViewMatrix.setIdentity();
    mg_ObjMatrix.setIdentity();
    setTextureAdressingMode(0, GFX_TEXADRESSMODE_WRAP, GFX_TEXADRESSMODE_WRAP);
    // LockRendering takes this mutex, so it must exist before init runs.
    os::initMutex(m_csRendering);
}

GFXAdapter_WII::~GFXAdapter_WII()
{
    // Buffers still waiting for their delay are freed while this back end,
    // which owns their memory, still exists.
    while (m_VertexBufferManager.getDelayedVertexCount() + m_VertexBufferManager.getDelayedIndexCount() != 0)
        m_VertexBufferManager.cleanEndOfFrame();
    // Presentation stops before releaseMemory frees the frame buffers and the FIFO, and the mutex
    // goes last.
    stopPresentation();
    releaseDisplayLists();
    releaseMemory();
    os::destroyMutex(m_csRendering);
}

void GFXAdapter_WII::releaseMemory()
{
    // The graphics worker reads the FIFO memory: stop it before freeing.
    if (m_FifoBuffer)
        gx::shutdownFifo();
    m_VertexBufferManager.deleteDynamicRingVB();
    removePatchGridInternalBuffers();
    Memory::alignedFree(myXFB1);
    Memory::alignedFree(myXFB2);
    Memory::alignedFree(FontData);
    Memory::alignedFree(m_FifoBuffer);
    // Cleared so that a second call finds nothing to free: after a failed init the destructor
    // comes through here again. Both this method and configureMem count on alignedFree accepting
    // null.
    myXFB1 = myXFB2 = copyXFB = dispXFB = FontData = nullptr;
    m_FifoBuffer = nullptr;
}

bool GFXAdapter_WII::init()
{
    // Each return below has to unlock again, or the next LockRendering from another thread waits
    // forever.
    LockRendering();
    startVI();
    if (!configureMem())
    {
        releaseMemory();
        UnlockRendering();
        return false;
    }
    createPatchGridInternalBuffers();
    m_VertexBufferManager.createDynamicRingVB(RING_VB_SIZE, RING_VB_LOCK_ALIGN);
    // The two creation calls above return no result here, so their memory is checked afterwards.
    if (!checkBufferMemory())
    {
        releaseMemory();
        UnlockRendering();
        return false;
    }
    if (!initGX())
    {
        releaseMemory();
        UnlockRendering();
        return false;
    }

    // Starting state: one stage that passes the vertex colour through, with no texture.
    gx::setChannelCount(1);
    gx::setTexGenCount(0);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    gx::setTevOp(0, gx::Tev_PassColor);
    gx::setColorUpdate(true);
    gx::setAlphaUpdate(true);

    renderContext_SetDefault();
    m_SceneAlreadyResolve = 0;
    setGlobalColor(Color::white());
    depthMask(0);
    depthTest(0);
    depthFunc(8);
    setCullMode(GFX_CULLMODE(0));

    // The picture is un-blanked only now, after resetGX has cleared both frame buffers and waited
    // for the copies.
    vi::setBlack(false);
    vi::flush();
    UnlockRendering();
    return true;
}

void GFXAdapter_WII::startVI()
{
    setRenderMode(nullptr);
    vi::configure(*Rmode);
    vi::flush();
    // The new mode takes effect at a retrace, and an interlaced frame has two fields, hence two
    // waits.
    vi::waitForRetrace();
    vi::waitForRetrace();
}

// A given mode is used exactly as it is, without the fit to the safe area and without changing the
// refresh rate. Null derives the mode from the console's settings. Both ways end by recomputing
// the scales.
void GFXAdapter_WII::setRenderMode(const vi::RenderMode* mode)
{
    if (mode)
        Rmodeobj = *mode;
    else
    {
        os::InterruptsOff interrupts;
        // Progressive needs both a display connection that supports it and the user's setting.
        const bool progressive = vi::getDtvStatus() != 0 && sysconfig::progressiveScan();
        const vi::TvFormat format = vi::getTvFormat();
        bool known = true;
        bool fifty = false;
        switch (format)
        {
        case vi::TvFormat_NTSC:
        case vi::TvFormat_MPAL:
        case vi::TvFormat_EURGB60:
            Rmodeobj = gfxwii_mode::stockMode(format, progressive);
            m_monitorRefreshRate = 60.0f;
            break;
        case vi::TvFormat_PAL:
            // A PAL console still runs at 60 Hz when progressive or the 60 Hz setting is on; 50 Hz
            // is what remains.
            if (progressive || sysconfig::pal60())
            {
                Rmodeobj = gfxwii_mode::stockMode(vi::TvFormat_EURGB60, progressive);
                m_monitorRefreshRate = 60.0f;
            }
            else
            {
                Rmodeobj = gfxwii_mode::pal50Mode();
                m_monitorRefreshRate = 50.0f;
                fifty = true;
            }
            break;
        default:
            // An unlisted format keeps the geometry and refresh rate already stored; the filter
            // taps, fbWidth and efbHeight are still written below.
            known = false;
            break;
        }
        if (known)
        {
            const bool wide = sysconfig::aspectRatio() == sysconfig::AspectRatio_16x9;
            const u16 lines = fifty ? 542 : 456;
            const u16 fullLines = fifty ? 574 : 480;
            // Centres the picture in 720 columns and the full line count. At 60 Hz and 16:9 the
            // width is 686, so the origin is (720 - 686) / 2 = 17 across and (480 - 456) / 2 = 12
            // down. At 50 Hz and 4:3 it is 27 and 16.
            Rmodeobj.xfbHeight = Rmodeobj.viHeight = lines;
            Rmodeobj.viWidth = fifty ? (wide ? 682 : 666) : (wide ? 686 : 670);
            Rmodeobj.viXOrigin = u16((720 - Rmodeobj.viWidth) / 2);
            Rmodeobj.viYOrigin = u16((fullLines - lines) / 2);
        }
        FakeAAFlag = progressive ? 0 : 0xFFFF;
        const u8 progressiveTaps[7] = {4, 4, 14, 20, 14, 4, 4};
        const u8 interlacedTaps[7] = {6, 6, 12, 16, 12, 6, 6};
        // Replaces the taps that stockMode or pal50Mode filled in.
        for (u32 i = 0; i < 7; ++i)
            Rmodeobj.vfilter[i] = progressive ? progressiveTaps[i] : interlacedTaps[i];
        Rmodeobj.fbWidth = 640;
        // At 60 Hz the 456 lines are copied one to one; at 50 Hz resetGX stretches them to 542, a
        // factor of about 1.19.
        Rmodeobj.efbHeight = 456;
        if (progressive)
        {
            Rmodeobj.aa = 0;
            // resetGX passes this flag to the copy filter, so the taps stored above are not
            // applied in progressive mode.
            m_VFilterEnable = 0;
        }
    }
    // Must come before setResolution_WII, which reads the mode through Rmode. A non-null Rmode
    // also tells resetGX that the display has been set up.
    Rmode = &Rmodeobj;
    setResolution_WII(m_screenWidth, m_screenHeight, 1);
    // With a nonzero screen width this product comes back to fbWidth, because the scale was just
    // computed as fbWidth / m_screenWidth.
    mv_StaticUtilScreenSize[0] = mf32_EFBScale[0] * f32(m_screenWidth);
    mv_StaticUtilScreenSize[1] = mf32_EFBScale[1] * f32(m_screenHeight);
}

u8* GFXAdapter_WII::createFramebuffer(u32 size)
{
    u8* buffer = static_cast<u8*>(
        Memory::alignedMallocCategory(size, 32, MemoryId::mId_GfxAdapter, gfxwii_mode::HeapSecondOnly));
    if (!buffer)
        return nullptr;
    for (u32 i = 0; i < size; ++i)
        buffer[i] = XFB_FILL;
    // The video hardware reads main memory, not the CPU cache, so the fill has to be written back
    // before the buffer is shown.
    os::storeDataCache(buffer, size);
    return buffer;
}

// Needs Rmode, so startVI has to run first. Apart from the FIFO, whatever was allocated before a
// failure is left for init to free through releaseMemory.
bool GFXAdapter_WII::configureMem()
{
    // Without any of these buffers the console cannot show a picture: start-up
    // ends here with one message instead of handing null to the library.
    // The library starts here, with its frame buffer and default state, and
    // takes the FIFO.
    gx::init();
    m_FifoBuffer = Memory::alignedMallocCategory(FIFO_SIZE, 32, MemoryId::mId_GfxAdapter, gfxwii_mode::HeapFirstOnly);
    if (!m_FifoBuffer || !gx::initFifo(m_FifoBuffer, FIFO_SIZE))
    {
        QAN_LOG_ERROR("GFXAdapter_WII: no memory for the graphics FIFO (%u bytes)", FIFO_SIZE);
        // Freed and cleared here because releaseMemory shuts the FIFO down whenever this pointer
        // is set, and this one never started.
        Memory::alignedFree(m_FifoBuffer);
        m_FifoBuffer = nullptr;
        return false;
    }
    // Two bytes per pixel, with the width rounded as in resetGX: 640 x 456 x 2 = 583680 bytes at
    // 60 Hz, 640 x 542 x 2 = 693760 at 50 Hz.
    allocatedFrameBufferSize = gfxwii_mode::round16(Rmode->fbWidth) * Rmode->xfbHeight * 2u;
    myXFB1 = createFramebuffer(allocatedFrameBufferSize);
    myXFB2 = createFramebuffer(allocatedFrameBufferSize);
    if (!myXFB1 || !myXFB2)
    {
        QAN_LOG_ERROR("GFXAdapter_WII: no memory for the frame buffers (2 x %u bytes)", allocatedFrameBufferSize);
        return false;
    }
    // The first buffer is on display while the second receives the next copy.
    copyXFB = myXFB2;
    dispXFB = myXFB1;
    vi::setNextFrameBuffer(myXFB1);
    // The host's system font is Latin-1 only: the smaller buffer serves.
    FontData = static_cast<u8*>(Memory::alignedMallocCategory(FONT_SIZE_ANSI, 32, MemoryId::mId_GfxAdapter));
    if (!FontData)
    {
        QAN_LOG_ERROR("GFXAdapter_WII: no memory for the system font (%u bytes)", FONT_SIZE_ANSI);
        return false;
    }
    return true;
}

bool GFXAdapter_WII::checkBufferMemory()
{
    const QAN_VertexBuffer* ring = m_VertexBufferManager.getDynamicRingVB();
    // The buffer object can exist without its memory, so both are tested.
    if (!ring || !ring->mp_VertexBuffer)
    {
        QAN_LOG_ERROR("GFXAdapter_WII: no memory for the dynamic vertex ring (%u bytes)", RING_VB_SIZE);
        return false;
    }
    for (u32 i = 0; i < PatchGridBufferCount; ++i)
    {
        // A missing table counts as a missing buffer and ends in the same error.
        const QAN_VertexBuffer* vertices = m_internalVtxBufferTab ? m_internalVtxBufferTab[i] : nullptr;
        const QAN_IndexBuffer* indices = m_internalIdxBufferTab ? m_internalIdxBufferTab[i] : nullptr;
        if (!vertices || !vertices->mp_VertexBuffer || !indices || !indices->mp_IndexBuffer)
        {
            QAN_LOG_ERROR("GFXAdapter_WII: no memory for the patch grid buffers");
            return false;
        }
    }
    return true;
}

bool GFXAdapter_WII::initGX()
{
    resetGX();
    return startPresentation();
}

void GFXAdapter_WII::resetGX()
{
    // A disc error can come before the display is set up (a boot that finds
    // no data): there is no mode yet and nothing on screen to reset.
    if (!Rmode)
        return;
    const vi::RenderMode& mode = *Rmode;
    gx::setViewport(0.0f, 0.0f, f32(mode.fbWidth), f32(mode.efbHeight), -1.0f, 1.0f);
    gx::setScissor(0, 0, mode.fbWidth, mode.efbHeight);
    gx::setDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    // The call returns the number of lines the scaled copy produces, which becomes the destination
    // height.
    const u32 lines = gx::setDispCopyYScale(gx::getYScaleFactor(mode.efbHeight, mode.xfbHeight));
    gx::setDispCopyDst(gfxwii_mode::round16(mode.fbWidth), lines);
    gx::setCopyFilter(mode.aa != 0, mode.samplePattern, m_VFilterEnable != 0, mode.vfilter);
    gx::setDispCopyGamma(gx::Gamma_1_0);
    gx::setPixelFormat(mode.aa ? gx::PixelFormat_RGB565_Z16 : gx::PixelFormat_RGB8_Z24);
    // The second argument is true only when the buffer has fewer lines than the display area; the
    // modes fitted in setRenderMode make the two equal.
    gx::setFieldMode(mode.fieldRendering != 0, mode.xfbHeight < mode.viHeight);
    clear(9, 0.0f, 0.0f, 0.0f, 0.0f);
    if (myXFB1 && myXFB2)
    {
        // This copy clears the embedded frame buffer after reading it, so it may still carry old
        // pixels. Copying to the first buffer again and then to the second leaves the cleared
        // picture in both.
        gx::copyDisp(myXFB1, allocatedFrameBufferSize, true);
        gx::copyDisp(myXFB1, allocatedFrameBufferSize, false);
        gx::copyDisp(myXFB2, allocatedFrameBufferSize, false);
        // The copies run behind the CPU: the display may be un-blanked right
        // after this, so they must have landed.
        gx::drawDone();
    }
    // Table 0 leaves the channels as they are. Tables 1, 2 and 3 put green, blue and red into
    // alpha, and table 2 also swaps red and green. The loop below selects table 0 for the first
    // four stages, so the others have no effect there until a stage selects them.
    gx::setTevSwapTable(0, gx::Ch_Red, gx::Ch_Green, gx::Ch_Blue, gx::Ch_Alpha);
    gx::setTevSwapTable(1, gx::Ch_Red, gx::Ch_Green, gx::Ch_Blue, gx::Ch_Green);
    gx::setTevSwapTable(2, gx::Ch_Green, gx::Ch_Red, gx::Ch_Blue, gx::Ch_Blue);
    gx::setTevSwapTable(3, gx::Ch_Red, gx::Ch_Green, gx::Ch_Blue, gx::Ch_Red);
    for (u32 stage = 0; stage < 4; ++stage)
        gx::setTevSwapMode(stage, 0, 0);
}

// Horizontally the scale is mode width over render width: 640 over 1280 gives 0.5. Vertically it
// is 1 when the requested aspect matches the console's; otherwise it is 4/3 on a 16:9 console and
// 0.75 on a 4:3 one.
void GFXAdapter_WII::setResolution_WII(u32 width, u32 height, u8 aspect)
{
    const vi::RenderMode& mode = Rmode ? *Rmode : Rmodeobj;
    // A zero width (no render size yet) keeps the scale rather than dividing by it.
    if (width != 0)
        mf32_EFBScale[0] = f32(mode.fbWidth) / f32(width);
    const u8 console = u8(sysconfig::aspectRatio());
    if (aspect == console)
        mf32_EFBScale[1] = 1.0f;
    else
        mf32_EFBScale[1] = console == sysconfig::AspectRatio_16x9 ? 1.0f / 0.75f : 0.75f;
    mv_RealScreenSize[0] = f32(width);
    mv_RealScreenSize[1] = f32(height);
}

void GFXAdapter_WII::LockRendering()
{
    // Locked first, so that only the thread holding the mutex makes itself the graphics library's
    // current thread.
    os::lockMutex(m_csRendering);
    gx::setCurrentThread();
}

void GFXAdapter_WII::UnlockRendering() { os::unlockMutex(m_csRendering); }

// Any nonzero value turns dimming on; the result is the library call's own answer as 1 or 0.
int GFXAdapter_WII::setScreenProtection(int on) { return vi::enableDimming(on != 0) ? 1 : 0; }

} // namespace QAN
