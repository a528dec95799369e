#pragma once

#include "core/strings/String8.h"
#include "engine/display/GFXAdapter_Common.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace QAN
{

class GFXAdapter_WII;

// The console's graphics adapter over the graphics library and the video
// interface: render mode, frame buffers, scale factors from render units to
// embedded-frame-buffer pixels and the rendering lock.
class GFXAdapter_WII : public GFXAdapter_Common<GFXAdapter_WII>
{
public:
    // The console's output frame.
    static constexpr u32 WINDOW_WIDTH = 640;
    static constexpr u32 WINDOW_HEIGHT = 456;
    static constexpr u32 FIFO_SIZE = 0x50000;
    static constexpr u32 RING_VB_SIZE = 0x17D000;
    static constexpr u32 RING_VB_LOCK_ALIGN = 32;
    // System font buffer by font encoding.
    static constexpr u32 FONT_SIZE_SJIS = 1183488;
    static constexpr u32 FONT_SIZE_ANSI = 131360;
    // A mid-grey picture in the 4:2:2 format of the external frame buffers.
    static constexpr u8 XFB_FILL = 0x80;

    GFXAdapter_WII();
    ~GFXAdapter_WII() override;

    // Start-up: video interface, command FIFO, frame buffers, font, patch
    // grids, ring buffer, graphics defaults, then the display is un-blanked.
    // False (with one logged error) when memory for any of them is missing.
    bool init() override;
    void startVI();
    // With a mode: a copy of it. Without: chosen from the television settings.
    void setRenderMode(const vi::RenderMode* mode);
    bool configureMem();
    // 32-byte aligned buffer of `size` bytes filled with mid-grey; null when
    // memory is missing.
    u8* createFramebuffer(u32 size);
    void initGX();
    // Back to the adapter's graphics state after other code drove the
    // library directly; both frame buffers then hold black.
    void resetGX();
    void setResolution_WII(u32 width, u32 height, u8 aspect);
    f32 getRealScreenWidth() const { return mv_RealScreenSize[0]; }
    f32 getRealScreenHeight() const { return mv_RealScreenSize[1]; }
    f32 getEFBScaleHeight() const { return mf32_EFBScale[1]; }
    // Recursive; the holder becomes the thread allowed to draw.
    void LockRendering();
    void UnlockRendering();
    int setScreenProtection(int on) override;
    const char* getRenderName() override { return "WII"; }

    // Records `colour` as the copy-clear colour (buffers 9: no drawing).
    void clear(u32 buffers, f32 r, f32 g, f32 b, f32 a) override;

    // The message screen of a disc error: one whole frame (set-up, drawing,
    // presentation) showing `text` (UTF-8) centred and word-wrapped in the
    // console's system font; at most the low 16 bits of `maxChars` bytes are
    // laid out. Nothing without a render mode. The caller holds the
    // rendering lock.
    void DisplayMessageBox(const String8& text, u32 maxChars);
    // One glyph cell as a textured quad at (x, y), cell texels from (cellX, cellY).
    void DrawCell(s16 x, s16 y, s16 cellX, s16 cellY, u32 colour, f32 scale);
    // Binds a font sheet to texture map 0, texel coordinates scaled to 0..1.
    void LoadSheet(const void* image);
    // Shows what was drawn straight into the EFB (a screen drawn outside the
    // frame loop): copied to the frame buffer not on display, which the
    // video interface shows from the next retrace.
    void presentDirectFrame();

    // A laid-out line of a message: [start, end) of the text buffer.
    struct MessageLine
    {
        const char* start;
        const char* end;
        s16 width;
        s16 tabs;
    };
    static constexpr u32 MESSAGE_MAX_LINES = 64;
    static constexpr u32 MESSAGE_BUFFER_SIZE = 512;
    // Lays `text` out in lines no wider than `screenWidth` where a break
    // character allows; answers the line count (at least 1, at most
    // MESSAGE_MAX_LINES: what does not fit joins the last line).
    static u32 LayoutMessage(const char* text, u32 limit, s32 screenWidth, MessageLine* lines);

    const vi::RenderMode& getRenderModeObj() const { return Rmodeobj; }
    u32 getFrameBufferSize() const { return allocatedFrameBufferSize; }
    u32 getFakeAAFlag() const { return FakeAAFlag; }
    u8 getVFilterEnable() const { return m_VFilterEnable; }
    f32 getEFBScaleWidth() const { return mf32_EFBScale[0]; }
    f32 getStaticUtilScreenWidth() const { return mv_StaticUtilScreenSize[0]; }
    f32 getStaticUtilScreenHeight() const { return mv_StaticUtilScreenSize[1]; }

    // The two external frame buffers and their roles (one set per program).
    static u8* myXFB1;
    static u8* myXFB2;
    static u8* copyXFB;
    static u8* dispXFB;
    static u8* FontData;

protected:
    void releaseMemory();

    os::Mutex m_csRendering;
    void* m_FifoBuffer = nullptr;
    const vi::RenderMode* Rmode = nullptr;
    vi::RenderMode Rmodeobj;
    u8 m_VFilterEnable = 1;
    u32 allocatedFrameBufferSize = 0;
    f32 mv_StaticUtilScreenSize[2] = {0.0f, 0.0f};
    f32 mv_RealScreenSize[2] = {0.0f, 0.0f};
    f32 mf32_EFBScale[2] = {1.0f, 1.0f};
    u32 mu32_CurClearColor = 0;
    u32 FakeAAFlag = 0;
    int mb_ClearOnCopy = 1;
    int m_currentVertexFormat = 7;
};

} // namespace QAN
