#pragma once

#include "core/container/map.h"
#include "core/strings/String8.h"
#include "engine/display/GFXAdapter_Common.h"
#include "engine/display/TexturePixFormat.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace QAN
{

class Texture;
struct QAN_MeshElement;

// The console's graphics adapter over the graphics library and the video
// interface: render mode, frame buffers, scale factors from render units to
// embedded-frame-buffer pixels and the rendering lock; the render state, the
// vertex and index buffers and the fixed texture-environment set-ups that
// stand in for pixel shaders. It keeps a copy of every piece of graphics
// state it sets and reads those copies, never the library.
class GFXAdapter_WII : public GFXAdapter_Common<GFXAdapter_WII>
{
public:
    // The fixed texture-environment configurations a draw can use.
    enum Tev_Type : u32
    {
        TEV_TC = 0,            // texture x vertex colour
        TEV_TA = 1,            // texture x global colour
        TEV_T = 2,             // texture only
        TEV_C = 3,             // vertex colour only
        TEV_AFX_2X = 4,        // two textures multiplied, doubled
        TEV_AFX_BIGBLUR = 5,   // four-tap blur of one texture
        TEV_AFX_GLOW_COPY = 6, // glow added to a copy
        TEV_AFX_GLOW_2X = 7,   // glow, doubled
        TEV_REFRACTION = 8,    // refraction through an indirect texture
        TEV_MULTI_TEXTURE = 9, // stages built by a multi-texture material
        TEV_SKIP = 10,         // keep whatever is programmed
        TEV_MAX = 11,
    };
    // Which image of an impostor is being drawn: its colour, or its alpha as grey.
    enum RT_Pass : u32
    {
        RT_PASS_COLOR = 0,
        RT_PASS_ALPHA = 1,
    };
    static constexpr u32 TEXTURE_MAP_COUNT = 8;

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
    // The ring and the patch-grid buffers got their memory; one logged error when not.
    bool checkBufferMemory();
    // 32-byte aligned buffer of `size` bytes filled with mid-grey; null when
    // memory is missing.
    u8* createFramebuffer(u32 size);
    // Graphics reset, then the frame protocol; false when it cannot start.
    bool initGX();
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

    // ---- frame presentation
    // The channels as 0xRRGGBBAA (each x 256, clamped), then clear(flags, colour).
    void clear(u32 buffers, f32 r, f32 g, f32 b, f32 a) override;
    // The colour the display copy clears the frame to. A new colour is also
    // painted at once, unless `flags` holds 8; an unchanged one does nothing more.
    void clear(u32 flags, u32 colour);
    // Waits until the processor has drawn the previous frame, then takes the
    // rendering lock for the new one (held until present) with fresh state.
    void beginDisplay() override;
    void endDisplay() override;
    // A view of type Remote draws into the remote's own target (cleared by
    // the first such view of a frame), every other view into the main one.
    void beginViewDisplay() override;
    void endViewDisplay() override;
    // The view's clear colour becomes the copy-clear colour.
    void beginViewportRendering(View& view) override;
    // Hands the frame to the processor: a break point before its copy to the
    // external frame buffer not on display, the copy, then the rendering
    // lock is released and at most one frame is left queued.
    void present() override;
    // Blocks until at most `n` frames wait for the processor; 1 when it had to sleep.
    int WaitRenderQueueLen(u32 n);
    int waitPreviousGPUframeEnd() override { return WaitRenderQueueLen(0); }
    // Waits at most 500 ms (real time: it bounds a wait) for the processor
    // to run everything sent; false, logged, when it gave up.
    bool syncGPU() override;
    // With the limiter a flip is followed by at least one retrace without one.
    void enableFpsLimiter(int on);
    // The oldest finished frame's range of the dynamic vertex ring is free.
    void OnGPUFrameEnd();
    // Wakes the threads sleeping on the frame queue (the clean-up thread, a
    // wait for the processor); each re-checks its queue and sleeps again
    // when nothing changed.
    static void wakeFrameWaiters();
    // The flip rate measured by the retrace callbacks (refresh / retraces
    // between two limited flips).
    static f32 getMeasuredFps();
    // Asked before the fake anti-aliasing toggles: true while another screen
    // (HOME menu, splash, error) owns the display.
    using ForeignScreenQuery = bool (*)(void* context);
    void setForeignScreenQuery(ForeignScreenQuery query, void* context)
    {
        m_foreignScreenQuery = query;
        m_foreignScreenContext = context;
    }
    // Protocol state, for reports and tests.
    struct PresentStatus
    {
        u32 renderQueued = 0;
        u32 doneQueued = 0;
        u32 doneCount = 0;
        bool breakPointSet = false;
        bool breakPointWait = false;
        u32 flips = 0;
    };
    static PresentStatus getPresentStatus();
    u32 getCurrentClearColor() const { return mu32_CurClearColor; }

    // ---- render state
    // Camera matrices, then the library's perspective projection.
    void setCamera(Camera* camera) override;
    void setOrthoView(f32 left, f32 right, f32 bottom, f32 top) override;
    // Every mode leaves one defined blend in force.
    void setAlphaBlend(GFX_BLENDMODE mode) override;
    // 0 none, 1 back faces, 2 front faces; other values are ignored.
    void setCullMode(GFX_CULLMODE mode) override;
    void depthMask(u32 write) override;
    void depthFunc(u32 func) override;
    void depthTest(u32 test) override;
    // In render units; null: the current viewport.
    void setScissorRect(GFX_RECT* rect) override;
    // Ignores the view, projection and texture modes (0, 1, 2, 6); any other
    // mode sets the object matrix.
    void setMatrixTransform(MATRIXMODE mode, const Matrix44* matrix) override;
    void setupViewport(GFX_RECT* rect) override;
    // Back in render units, as given to setViewport.
    void getViewport(GFX_Viewport& viewport) override;
    Vec2d getFramePixelsPerScreenUnit() const override { return Vec2d(mf32_EFBScale[0], mf32_EFBScale[1]); }
    // Only switches depth writing and testing on when the render context asks.
    void renderContext_Set() override;
    void renderContext_SetDefault() override;
    void setGlobalColor(const Color& color) override;
    // Fog is on exactly when the colour's alpha (its strength) is not 0.
    void setFogColor(const Color& color) override;
    void setDefaultGFXPrimitiveParam() override;

    // x, y, right edge and bottom edge in render units.
    void setViewport(GFX_Viewport& viewport);
    // Position matrix 0 from world x view, and made current.
    void setObjectMatrix(const Matrix44& world);
    // Position matrix `id` from matrix x view; the current matrix stays.
    void setObjectMatrix(const Matrix44& matrix, u32 id);
    void updateWiiObjectMatrix();
    // Texture matrix `stage` back to identity, its coordinate straight from
    // the vertex's first set.
    void resetUVAnim(u32 stage);
    void setUVMatrix(u32 stage, const Matrix44& matrix);
    void setTextureAdressingMode(u32 stage, GFX_TEXADRESSMODE u, GFX_TEXADRESSMODE v);
    void disableFog();
    void updateCameraFrustumPlanes(Camera* camera);
    // Whether a blend mode reads the source alpha (the texture stages then
    // bring a separate alpha image in).
    static bool useSrcAlphaForBlend(GFX_BLENDMODE mode);
    // An engine matrix (row vectors) in the library's 3x4 column form.
    static void MATRIXconvert4x4TOWii(const Matrix44& in, f32 (&out)[3][4]);
    // An engine matrix in the library's 4x4 column form (its transpose).
    static void MATRIXconvert4x4TOWii(const Matrix44& in, f32 (&out)[4][4]);

    // ---- vertex and index buffers
    // 32-byte aligned memory the graphics processor reads directly.
    void createVertexBuffer(QAN_VertexBuffer* buffer) override;
    void releaseVertexBuffer(QAN_VertexBuffer* buffer) override;
    void LockVertexBuffer(QAN_VertexBuffer* buffer, void** data, u32 offset, u32 size, u32 flags) override;
    // Writes the locked range back from the data cache, unless the writer
    // went through the write-gather pipe.
    void UnlockVertexBuffer(QAN_VertexBuffer* buffer) override;
    void UnlockVertexBuffer(QAN_VertexBuffer* buffer, u32 offset, u32 size) override;
    void createIndexBuffer(QAN_IndexBuffer* buffer) override;
    void releaseIndexBuffer(QAN_IndexBuffer* buffer) override;
    void LockIndexBuffer(QAN_IndexBuffer* buffer, void** data) override;
    // Nothing to write back; lists recorded from the old indices are dropped.
    void UnlockIndexBuffer(QAN_IndexBuffer* buffer) override;
    void setVertexBuffer(QAN_VertexBuffer* buffer) override;
    // Direct vertex values of the format, then its texture set-up; an unknown
    // format leaves no attribute and the texture set-up as it was.
    void setVertexFormat(u32 format) override;
    // Indexed arrays over the buffer's locked range.
    void setVertexDesc(QAN_VertexBuffer* buffer, bool index16, bool duplicateUV);
    // The refraction set-up reads the texture coordinates twice.
    bool NeedDupUV() const { return m_CurrentTevType == TEV_REFRACTION; }

    // ---- texture stages
    // Programs the stages of a configuration; types from TEV_MULTI_TEXTURE
    // on program nothing.
    void setTev(Tev_Type type);
    // Completes the configuration from the state current now (bound
    // textures, blending, fog, impostor pass, colours, texture matrices);
    // called just before each draw.
    void finalizeTevSetting();
    static Tev_Type MeshType_TO_TevType(u32 vertexFormat);
    // A colour channel as the byte the library takes: clamp(256 x c).
    static u8 colorChannelToByte(f32 channel);
    static u32 colorToRGBA8(const Color& color);

    // ---- state copies
    Tev_Type getCurrentTevType() const { return m_CurrentTevType; }
    GFX_BLENDMODE getCurrentBlendingMode() const { return mu_CurrentBlendingMode; }
    const GFX_Viewport& getCurrentViewport() const { return m_CurrentViewport; }
    QAN_VertexBuffer* getCurrentVertexBuffer() const { return m_crtVertexBuffer; }
    int getCurrentVertexFormat() const { return m_currentVertexFormat; }
    // The engine's text: glyph texture times vertex colour, white global
    // colour, no fog, repeating glyph-page coordinates. The gradient and
    // progressive-colour terms need a shader this console does not have.
    void setShaderForFont(int, int, GFX_Vector4&, const Color&, int, const Color&) override;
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
    // MESSAGE_MAX_LINES: what does not fit is cut, with a log).
    static u32 LayoutMessage(const char* text, u32 limit, s32 screenWidth, MessageLine* lines);

    // ---- textures and render targets
    enum AFXTarget : u32 { AFX_FB = 0, AFX_RT = 1, AFX_PART_RT_1 = 2, AFX_PART_RT_2 = 3, AFX_COUNT = 4 };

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
    void startImpostorAlphaRendering(renderTarget* target) override;
    void stopImpostorRendering(renderTarget* target) override;
    // The EFB rectangle into the texture: its colour image, or in the alpha
    // pass a PF_CMPA texture's alpha image.
    void copyCurrentColorBuffer(Texture* texture, u32 x, u32 y, u32 width, u32 height);
    // Drawing between the two lands in the texture (RGBA only), drawn in the
    // frame buffer's top-left corner and copied out at the end, which puts
    // the frame's viewport, scissor, projection and matrices back. Meant for
    // updates, outside the frame's own drawing: the corner is cleared behind
    // the copy. A texture wider or taller than the frame buffer holds the
    // picture at the frame buffer's size on that side.
    void* beginRenderToTexture(Texture* texture) override;
    void endRenderToTexture(Texture* texture, void* handle) override;
    RT_Pass getCurrentRTPass() const { return m_CurrentRTPass; }
    // Clears to the frame buffer's background colour with alpha 0.
    void clearToBackground();
    // The configuration's frame-buffer background colour (red, green, blue),
    // cleared to after a copy out of the frame buffer; start-up sets it.
    void setBackgroundColor(f32 r, f32 g, f32 b)
    {
        m_BGColor[0] = r;
        m_BGColor[1] = g;
        m_BGColor[2] = b;
    }
    const f32* getBackgroundColor() const { return m_BGColor; }
    void setAFXRenderTarget(AFXTarget slot, renderTarget* target) { mp_AFX_RT[slot] = target; }
    renderTarget* getAFXRenderTarget(AFXTarget slot) const { return mp_AFX_RT[slot]; }

    // ---- materials
    // The running state while the layers of a multi-texture material are
    // turned into texture stages.
    struct _sLayerTevData
    {
        gx::TevColorArg colorRegIn = gx::CC_Zero;
        gx::TevAlphaArg alphaRegIn = gx::CA_Zero;
        gx::TevReg regOut = gx::Reg_1;
        u32 crtSampler = 0;
        u32 crtTevStage = 0;
        u32 crtTexGen = 0;
        u32 crtLayer = 0;
        GFX_BLENDMODE blendMode = GFX_BLEND_UNKNOWN;
    };
    // 0 (and the draw marked skipped) when the material does not draw in
    // the current pass; a multi-texture material answers its chain's result.
    int setGfxMaterial(const GFX_MATERIAL& material) override;
    void unsetGfxMaterial(const GFX_MATERIAL& material);
    void setMultiTextureParameters(const GFX_MATERIAL& material) override { setMaterial_MultiTexture(material); }
    bool setMaterial_MultiTexture(const GFX_MATERIAL& material);
    bool setMaterial_MultiTexture_Layer(const MaterialLayer* layer, Texture* texture, _sLayerTevData& data, f32 time);
    bool matHasValidTexture(const GFX_MATERIAL& material) const;

    // ---- quads, written straight into the command stream
    // Position matrix 0 = identity, made current; positions (three floats),
    // colours and, when textured, texture coordinates 0 (two floats) direct.
    static void beginQuadVertices(bool textured);
    void drawScreenQuad(f32 px, f32 py, f32 width, f32 height, f32 z, u32 color, int noTexture) override;
    // The angle and pivot are not applied.
    void drawQuad2D(f32 px, f32 py, f32 width, f32 height, f32 z, f32 angle, const Vec2d& pivot, u32 color,
                    const Texture* texture, const Vec2d* uvStart, const Vec2d* uvEnd) override;
    void draw3DQuad(Quad3DPrim* quad) override;

    // ---- video frames
    // A decoded frame's planes (luma, red difference, blue difference) in
    // textures[0..2] converted to RGB into textures[count - 1] on the
    // graphics processor. Nothing without an output texture with texels.
    // An output larger than the frame buffer is drawn and copied in regions
    // that fit it; one the graphics library cannot describe (a side of 0 or
    // over MAX_VEXO_SIDE) is refused with a log.
    void drawVexo(Texture** textures, u32 count) override;
    // Binds the three planes and programs the four conversion stages.
    void SetupYCbCrShader(Texture** textures, u32 count);
    // Texture environment, coordinate generation and constant registers
    // back to a neutral state.
    void ResetYCbCrShader();
    static constexpr u32 MAX_VEXO_SIDE = 1024;
    // How an output of width x height is drawn: regions of at most width x
    // main texels, `columns` across and `rows` down; `lower` is what the
    // rows after the first hold (0: one row of regions).
    struct VexoBands
    {
        u32 width = 0;
        u32 main = 0;
        u32 lower = 0;
        u32 columns = 0;
        u32 rows = 0;
    };
    bool vexoBands(u32 width, u32 height, VexoBands& bands) const;
    // ---- meshes, display lists and immediate vertices
    // Cache key of a recorded mesh element. Pointers are compared as numbers;
    // the element's serial tells a new element apart from a freed one that
    // lay at the same address.
    struct MeshElementDisplayListRef
    {
        uintptr_t m_indexBuffer = 0;
        u32 m_startVertex = 0;
        u32 m_count = 0;
        u8 m_vtxAttrNb = 0;
        uintptr_t m_meshElement = 0;
        u64 m_meshElementSerial = 0;

        bool operator<(const MeshElementDisplayListRef& other) const;
    };
    // A recorded index stream and when it was last replayed (console ticks).
    struct GFXDisplayList
    {
        void* m_ptr = nullptr;
        u32 m_size = 0;
        bool m_bUseInd16 = false;
        os::Tick m_usage = 0;
    };
    using DisplayListMap = map<MeshElementDisplayListRef, GFXDisplayList>;
    // One cache per vertex-format family.
    enum DisplayListFamily : u32
    {
        DisplayListMap_PC = 0,
        DisplayListMap_PT = 1,  // codes 5 and 0x4005
        DisplayListMap_PCT = 2,
        DisplayListMap_PCBT = 3,
        DisplayListMap_PNC3T = 4,
        DisplayListMap_Count = 5,
    };
    // Lists unused for longer than this are freed, one per cache and frame.
    static constexpr s64 DISPLAY_LIST_MAX_AGE_MS = 500;
    // Above this an index no longer fits the 8-bit stream.
    static constexpr u32 INDEX8_MAX = 254;

    void drawMesh(QAN_Mesh& mesh) override;
    // As drawMesh, each element's material set up from a copy.
    void drawMeshPT(const QAN_Mesh& mesh) override;
    void drawMeshElement(const QAN_Mesh& mesh, QAN_VertexBuffer* vertexBuffer, const QAN_MeshElement& element);
    // The element's recorded list, recorded now if needed; null for a format
    // without a cache or when no list could be recorded.
    GFXDisplayList* FindOrCreateMeshElementDisplayList(QAN_VertexBuffer* vertexBuffer, const QAN_MeshElement& element);
    // Once per frame: in each cache, frees the first list left unused too long.
    void CheckDeprecatedDL();
    // Per-draw vertex preparation: ring positions moved by the overlay
    // vector (0x8187), position matrices of the matrix overlay (0x17).
    void computeMeshElement(QAN_VertexBuffer* vertexBuffer, const QAN_Mesh& mesh, const QAN_MeshElement& element);
    // Vertices first .. first + count - 1 of the current vertex buffer.
    void DrawVertexBuffer(PRIMITIVETYPE type, u32 first, u32 count) override;
    // The first count entries of the index buffer; nothing without one.
    void drawIndexedVertexBuffer_internal(PRIMITIVETYPE type, QAN_VertexBuffer* vertexBuffer,
                                          QAN_IndexBuffer* indexBuffer, u32 count);
    // The caller's vertices (current vertex format) written into the stream.
    void DrawPrimitive(PRIMITIVETYPE type, const void* vertices, u32 count) override;
    void DrawBegin(PRIMITIVETYPE type, u32 count);
    // Offset of the animated frieze vertices (0x8187).
    void setVecOverlay(const GFX_Vector4& overlay) { m_VecOverlay = overlay; }
    const GFX_Vector4& getVecOverlay() const { return m_VecOverlay; }
    const DisplayListMap& getDisplayListMap(DisplayListFamily family) const { return m_DisplayLists[family]; }
    // Frees every cached list.
    void releaseDisplayLists();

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
    // The clean-up thread and the retrace and break-point callbacks; false
    // (logged) when the thread cannot start.
    bool startPresentation();
    // Callbacks removed, the clean-up thread stopped by flag, wake and join.
    void stopPresentation();
    static void BPCallback();
    static void VIPreCallback(u32 retraceCount);
    static void VIPostCallback(u32 retraceCount);
    static void SetNextBreakPt();
    // The oldest frame may be copied: its break point moves past its copy.
    static void ReleaseCopyGate();
    static void* CleanupThread(void* argument);
    // Writes the 32-byte lines covering [address, address + bytes) back from
    // the data cache, two lines per step.
    static void flushRange(const u8* address, u32 bytes);
    void setZMode();
    void setTevChannel(u32 channels, bool lighting, gx::ColorSource material);
    void drawMeshWith(const QAN_Mesh& mesh, bool copyMaterial);
    // Frees the lists recorded from an index buffer whose indices are gone
    // or may have changed.
    void dropDisplayLists(const QAN_IndexBuffer* indexBuffer);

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
    // The frame (plus one, 0 never) whose first remote view cleared the remote target.
    u32 m_remoteClearedFrame = 0;
    u32 FakeAAFlag = 0;
    int mb_ClearOnCopy = 1;
    int m_currentVertexFormat = 7;

    Matrix44 mg_ObjViewMatrix;
    Matrix44 mg_ObjMatrix;
    // In embedded-frame-buffer pixels: x, y, width, height.
    GFX_Viewport m_CurrentViewport;
    Texture* m_Texture[TEXTURE_MAP_COUNT] = {};
    int m_useSeparateAlphaTex = 0;
    QAN_VertexBuffer* m_crtVertexBuffer = nullptr;
    Tev_Type m_CurrentTevType = TEV_T;
    // The mesh being drawn has a second coordinate set (VertexPC2T).
    bool m_meshHasSecondUV = false;
    RT_Pass m_CurrentRTPass = RT_PASS_COLOR;
    gx::Compare m_zFuncComp = gx::Compare_Always;
    int m_zTest = 0;
    int m_zWrite = 0;
    GFX_BLENDMODE mu_CurrentBlendingMode = GFX_BLEND_UNKNOWN;
    gx::WrapMode m_TexWrapS = gx::Wrap_Repeat;
    gx::WrapMode m_TexWrapT = gx::Wrap_Repeat;
    renderTarget* mp_AFX_RT[AFX_COUNT] = {};
    f32 m_BGColor[3] = {0.0f, 0.0f, 0.0f};
    GFX_Vector4 m_VecOverlay;
    DisplayListMap m_DisplayLists[DisplayListMap_Count];
    ForeignScreenQuery m_foreignScreenQuery = nullptr;
    void* m_foreignScreenContext = nullptr;
};

// The common layer's bodies are compiled once, with the back end.
extern template class GFXAdapter_Common<GFXAdapter_WII>;

} // namespace QAN
