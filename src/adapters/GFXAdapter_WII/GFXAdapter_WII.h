#pragma once

#include "engine/display/GFXAdapter_Common.h"
#include "engine/display/TexturePixFormat.h"
#include "platform/gx/gx.h"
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

    // ---- textures and render targets
    enum RT_Pass : u32 { RT_PASS_COLOR = 0, RT_PASS_ALPHA = 1 };
    enum AFXTarget : u32 { AFX_FB = 0, AFX_RT = 1, AFX_PART_RT_1 = 2, AFX_PART_RT_2 = 3, AFX_COUNT = 4 };
    static constexpr u32 TEXTURE_MAP_COUNT = 8;

    int loadTexture(Texture* texture, const Path& path) override;
    // A cooked texture file into texel memory and texture objects. False,
    // with the texture left without texels, when the file is missing,
    // unreadable or does not hold what its headers announce.
    bool loadTextureCooked(Texture* texture, const Path& path);
    void createTexture(Texture* texture, u32 width, u32 height, u32 mipLevels, TexturePixFormat format, u32 usage,
                       int pool) override;
    // Zeroed texel memory of that size and format (PF_CMPA: RGB565 colour
    // followed by an I8 alpha image); nothing for a size the graphics
    // library cannot describe.
    void createDynamicTexture(Texture* texture, u32 width, u32 height, TexturePixFormat format);
    void loadFromMemory(const void* pixels, const Size& size, Texture* texture, TexturePixFormat format, u32, int,
                        u32) override;
    void lockTexture(Texture* texture, LOCKED_TEXTURE* locked, u32 flags) override;
    void unlockTexture(Texture*) override {}
    void setTextureSize(Texture* texture, const Size& size) override;
    // Filtering 0 switches the texture to nearest sampling for good.
    void SetTexture(u32 stage, const Texture* texture, int filtering) override;
    // A PF_CMPA texture's alpha image into map `stage`; another texture's
    // colour only when skipPlain is 0.
    void setSeparateAlphaTexture(u32 stage, const Texture* texture, int skipPlain);
    // A texture goes to SetTexture; null clears the stage.
    void SetTextureBind(u32 stage, const Texture* texture, int filtering);
    void setSamplerState(u32 stage, GFX_SAMPLERSTATETYPE type, int mode) override;
    void cleanupTexture(Texture* texture) override { cleanupBaseTexture(texture); }
    void cleanupBaseTexture(Texture* texture) override;
    const Texture* getStageTexture(u32 stage) const { return stage < TEXTURE_MAP_COUNT ? m_Texture[stage] : nullptr; }

    void initialiseRenderTarget(renderTarget* target) override;
    void resizeRenderTarget(renderTarget* target, const Size& size) override;
    // Holds the rendering lock until disableRenderTarget.
    void enableRenderTarget(renderTarget* target) override;
    void disableRenderTarget(renderTarget* target) override;
    void cleanupRenderTarget(renderTarget* target) override;
    void startImpostorRendering(renderTarget* target, f32 xmin, f32 ymin, f32 xmax, f32 ymax, int clear) override;
    void startImpostorAlphaRendering(renderTarget* target);
    void stopImpostorRendering(renderTarget* target) override;
    // The EFB rectangle into the texture: its colour image, or in the alpha
    // pass a PF_CMPA texture's alpha image.
    void copyCurrentColorBuffer(Texture* texture, u32 x, u32 y, u32 width, u32 height);
    RT_Pass getCurrentRTPass() const { return m_CurrentRTPass; }
    // The configuration's frame-buffer background colour (red, green, blue),
    // cleared to after a copy out of the frame buffer.
    void setBackgroundColor(f32 r, f32 g, f32 b)
    {
        m_BGColor[0] = r;
        m_BGColor[1] = g;
        m_BGColor[2] = b;
    }
    void setAFXRenderTarget(AFXTarget slot, renderTarget* target) { mp_AFX_RT[slot] = target; }
    renderTarget* getAFXRenderTarget(AFXTarget slot) const { return mp_AFX_RT[slot]; }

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

    Texture* m_Texture[TEXTURE_MAP_COUNT] = {};
    gx::WrapMode m_TexWrapS = gx::Wrap_Repeat;
    gx::WrapMode m_TexWrapT = gx::Wrap_Repeat;
    renderTarget* mp_AFX_RT[AFX_COUNT] = {};
    RT_Pass m_CurrentRTPass = RT_PASS_COLOR;
    f32 m_BGColor[3] = {0.0f, 0.0f, 0.0f};
};

// The common layer's bodies are compiled once, with the back end.
extern template class GFXAdapter_Common<GFXAdapter_WII>;

} // namespace QAN
