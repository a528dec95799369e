#pragma once

#include "core/Color.h"
#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/AdaptersInterfaces/GFXAdapter_ShaderIds.h"
#include "engine/AdaptersInterfaces/GFXAdapter_ShaderManager.h"
#include "engine/AdaptersInterfaces/GFXAdapter_VertexBufferManager.h"
#include "engine/display/AfterFx/AFXPostProcess.h"
#include "engine/display/FogManager.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Light3DManager.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/RenderPassAlgo.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/TexturePixFormat.h"
#include <atomic>

namespace QAN
{

class AFXPostProcess;
class Camera;
class ColorInteger;
class FontText;
class MaskResolvePrimitive;
class Path;
class Texture;
class Vec2d;
class Vec3d;
class View;
class QAN_VertexBuffer;
class QAN_IndexBuffer;
class QAN_Mesh;
class QAN_shader;
class Quad3DPrim;
class RenderTargetManager;
class VideoCapture;
class renderTarget;
struct FluidToDraw;
struct GFX_MATERIAL;
struct GFX_UVANIM;
struct GFX_Vector4;
struct Patch32Data;
struct VertexPCT;
struct VertexPT;
namespace SIMDSoftware
{
namespace simd
{
class Matrix44;
} // namespace simd
} // namespace SIMDSoftware

// Device rectangle in pixels: left, top, right, bottom.
struct GFX_RECT
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A texture's texels opened for writing: the row length in texels and the
// memory.
struct LOCKED_TEXTURE
{
    u32 m_pitch = 0;
    void* mp_Bits = nullptr;
};

// The engine's one graphics device. Everything that draws reaches the
// platform's graphics library through it. This class holds the renderer's
// shared per-frame state and the platform-independent drawing; a back end
// derives from it and overrides the device operations. Operations a device
// does not need keep their empty or constant bodies: callers never test for
// their presence.
class GFXAdapter : public TemplateSingleton<GFXAdapter>, public GFXAdapter_ShaderIds
{
public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;

    static constexpr u32 PatchGridBufferCount = 11;

    // The pass algorithms; which object serves which pass is fixed by the
    // constructor's table.
    class ZPrepassRenderPassAlgo : public RenderPassAlgo
    {
    public:
        void begin(const RenderPassContext& context, int flag) override;
        void end(const RenderPassContext& context, int flag) override;
    };
    class RegularRenderPassAlgo : public RenderPassAlgo
    {
    public:
        void begin(const RenderPassContext& context, int flag) override;
        void end(const RenderPassContext& context, int flag) override;
        void unpause(const RenderPassContext& context, int flag) override;
        void pause(const RenderPassContext& context, int flag) override;
    };
    class ThreeDRenderPassAlgo : public RenderPassAlgo
    {
    public:
        void begin(const RenderPassContext& context, int flag) override;
    };
    class LightingRenderPassAlgo : public RenderPassAlgo
    {
    public:
        void begin(const RenderPassContext& context, int flag) override;
    };
    // Ends without the pass-end hook: the after-effect that reads the
    // refraction target closes it.
    class RefractionRenderPassAlgo : public RenderPassAlgo
    {
    public:
        void begin(const RenderPassContext& context, int flag) override;
        void end(const RenderPassContext& context, int flag) override;
    };
    class FluidRenderPassAlgo : public RenderPassAlgo
    {
    public:
        void begin(const RenderPassContext& context, int flag) override;
        void end(const RenderPassContext& context, int flag) override;
    };
    class ReflectionPrepassRenderPassAlgo : public RenderPassAlgo
    {
    };
    class ReflectionRenderPassAlgo : public RenderPassAlgo
    {
    };

    GFXAdapter();

    // ---- device operations, in the order of the adapter's table
    ~GFXAdapter() override;
    // Start-up after setResolution; false when the device could not start.
    virtual bool init() { return true; }
    // Removes the patch-grid and sprite buffers still held and frees the
    // patch-grid tables; safe to call again.
    virtual void destroy();
    // Device viewport from the camera's rectangle of the screen.
    virtual void setCamera(Camera* camera);
    // buffers: 1 = colour.
    virtual void clear(u32 /*buffers*/, f32 /*r*/, f32 /*g*/, f32 /*b*/, f32 /*a*/) {}
    // Screen point to the world offset per unit of camera height at a depth.
    virtual void coord2DTo3D(const Vec2d& /*screen*/, f32 /*z*/, Vec2d& /*out*/, bool /*noTransform*/) {}
    virtual void compute3DTo2D(const Vec3d& /*world*/, Vec3d& /*screen*/) {}
    virtual void compute2DTo3D(const Vec3d& /*screen*/, Vec3d& /*world*/) {}
    virtual const Matrix44* getWorldViewProjMatrix() { return nullptr; }
    virtual void updateShaderScreenDimension(u32 /*width*/, u32 /*height*/) {}
    virtual void drawScreenQuad(f32, f32, f32, f32, f32, u32, int) {}
    virtual void drawQuad2D(f32, f32, f32, f32, f32, f32, const Vec2d&, u32, const Texture*, const Vec2d*, const Vec2d*) {}
    virtual void draw3DQuad(Quad3DPrim*) {}
    virtual int loadTexture(Texture*, const Path&) { return 0; }
    // Deletes the render-target manager with the targets still in it.
    virtual void destroyResources();
    virtual void init2DRender() {}
    virtual void end2DRender() {}
    virtual void setOrthoView(f32, f32, f32, f32) {}
    virtual void setAlphaBlend(GFX_BLENDMODE) {}
    virtual void setCullMode(GFX_CULLMODE) {}
    virtual void depthSet(u32 test, u32 write);
    virtual void depthSet(u32 test, u32 write, f32 bias, f32 slope);
    virtual void depthSet(u32 test, u32 write, u32 func, f32 bias, f32 slope);
    virtual void depthMask(u32 /*write*/) {}
    // 1 never, 2 less, 3 equal, 4 less-or-equal, 5 greater, 6 not-equal,
    // 7 greater-or-equal, 8 always; 0 leaves the comparison unchanged.
    virtual void depthFunc(u32 /*func*/) {}
    virtual void depthTest(u32 /*test*/) {}
    virtual void colorMask(u32 /*rgb*/, u32 /*alpha*/) {}
    virtual void setOffscreenPassMode(int) {}
    virtual void depthBias(f32 /*bias*/, f32 /*slope*/) {}
    virtual void setStencilState(u32 /*enable*/, u32 /*func*/, u32, u32, u32, u32, u32 /*readMask*/, u32 /*writeMask*/) {}
    virtual void setScissorRect(GFX_RECT*) {}
    virtual void lockTexture(Texture*, LOCKED_TEXTURE*, u32) {}
    virtual void unlockTexture(Texture*) {}
    virtual void cleanupTexture(Texture*) {}
    virtual void DrawPrimitive(PRIMITIVETYPE, const void*, u32) {}
    virtual void setMatrixTransform(MATRIXMODE, const Matrix44*) {}
    virtual void setupViewport(GFX_RECT*) {}
    virtual void getViewport(GFX_Viewport&) {}
    // Frame pixels per unit of the screen: a back end that draws the screen
    // into a frame of another size (a wide picture on a 4:3 console) says so.
    virtual Vec2d getFramePixelsPerScreenUnit() const;
    // One frame pixel in the units of a view's 2D pass, which spans the whole
    // screen over the view's camera rectangle.
    Vec2d get2DPixelSize(const View& view) const;
    virtual int setGfxMaterial(const GFX_MATERIAL&) { return 0; }
    virtual int setGfxMatDefault() { return 0; }
    // A run-time texture of that size and format (texels written later).
    virtual void createTexture(Texture*, u32 /*width*/, u32 /*height*/, u32 /*mipLevels*/, TexturePixFormat,
                               u32 /*usage*/, int /*pool*/)
    {
    }
    virtual void cleanupBaseTexture(Texture*) {}
    virtual void setTextureSize(Texture*, const Size&) {}
    // Creates the texture with the size and format and fills it from linear
    // pixels (R, G, B[, A] per pixel).
    virtual void loadFromMemory(const void* /*pixels*/, const Size&, Texture*, TexturePixFormat, u32, int, u32) {}
    virtual void SetTexture(u32, const Texture*, int) {}
    virtual f32 getPixelOffsetX() { return 0.0f; }
    virtual f32 getPixelOffsetY() { return getPixelOffsetX(); }
    virtual void setSamplerState(u32 /*sampler*/, GFX_SAMPLERSTATETYPE, int /*value*/) {}
    virtual void initialiseRenderTarget(renderTarget*) {}
    virtual void resizeRenderTarget(renderTarget*, const Size&) {}
    virtual void enableRenderTarget(renderTarget*) {}
    virtual void disableRenderTarget(renderTarget*) {}
    virtual void cleanupRenderTarget(renderTarget*) {}
    virtual void present() {}
    // The handle goes back to endRenderToTexture.
    virtual void* beginRenderToTexture(Texture*) { return nullptr; }
    virtual void endRenderToTexture(Texture*, void* /*handle*/) {}
    // Frame start: this frame's clear colours back to their defaults (their
    // priority depths to the lowest float), constant light clears, the
    // default primitive parameters current.
    virtual void beginDisplay();
    // Frame end: the ring's frame is over, and the lists of every drawn view
    // are emptied.
    virtual void endDisplay();
    // Per view: constant light clears, full light buffers, no refraction yet.
    virtual void beginViewDisplay();
    virtual void endViewDisplay() {}
    virtual void beginViewportRendering(View&) {}
    virtual void endViewportRendering(View&) {}
    virtual void beginDrawPrimitives(View&) {}
    virtual void endDrawPrimitives(View&) {}
    virtual int waitPreviousGPUframeEnd() { return 0; }
    // Waits until the device has consumed everything sent; false when it
    // gave up before that.
    virtual bool syncGPU() { return true; }
    virtual int setScreenProtection(int) { return 1; }
    // Non-zero makes the view drawing skip its work.
    virtual int isDrawingSuspended() { return 0; }
    // Answer ignored by setResolution.
    virtual int onResolutionChanged() { return 1; }
    virtual void freezeCopyBackBuffer() {}
    virtual void drawFrozenView(View&) {}
    virtual void setVertexFormat(u32) {}
    virtual const char* getRenderName() = 0;
    virtual void releaseShader(QAN_shader*) {}
    // Folder of the compiled shaders; none by default.
    virtual Path getShaderCompiledPath();
    virtual void setRenderProgress(f32 /*percent*/) {}
    virtual void drawFluid(const vector<FluidToDraw>&, u32) {}
    virtual void drawVexo(Texture**, u32) {}
    virtual void drawAutodance(const Texture**, int*, int, VertexPT*, int, u8, u8, u8) {}
    virtual void createVertexBuffer(QAN_VertexBuffer*) {}
    virtual void releaseVertexBuffer(QAN_VertexBuffer*) {}
    virtual void LockVertexBuffer(QAN_VertexBuffer*, void**, u32, u32, u32) {}
    virtual void UnlockVertexBuffer(QAN_VertexBuffer*) {}
    virtual void UnlockVertexBuffer(QAN_VertexBuffer*, u32, u32) {}
    virtual void setIndexBuffer(QAN_IndexBuffer*) {}
    virtual void createIndexBuffer(QAN_IndexBuffer*) {}
    virtual void releaseIndexBuffer(QAN_IndexBuffer*) {}
    virtual void LockIndexBuffer(QAN_IndexBuffer*, void**) {}
    virtual void UnlockIndexBuffer(QAN_IndexBuffer*) {}
    virtual void setVertexBuffer(QAN_VertexBuffer*) {}
    virtual void DrawVertexBuffer(PRIMITIVETYPE, u32, u32) {}
    virtual void drawMesh(QAN_Mesh&) {}
    // A mesh of position and texture vertices, each element drawn with a
    // copy of its material.
    virtual void drawMeshPT(const QAN_Mesh&) {}
    virtual void setShaderForFont(int, int, GFX_Vector4&, const Color&, int, const Color&) {}
    virtual void setShaderBonesMatrices(vector<Matrix44>&) {}
    virtual const Matrix44* getViewMatrix() { return nullptr; }
    virtual void drawAfterFXPostProcess(AFXPostProcess&) {}
    virtual void drawFluidBuffer() {}
    virtual void blurFrontLightBuffer(u32 /*quality*/, u32 /*size*/) {}
    virtual void blurBackLightBuffer(u32 /*quality*/, u32 /*size*/) {}
    virtual void restoreBackLightBuffer() {}
    virtual void startImpostorRendering(renderTarget*, f32, f32, f32, f32, int) {}
    // The alpha half of an impostor capture, after its colour half.
    virtual void startImpostorAlphaRendering(renderTarget*) {}
    virtual void stopImpostorRendering(renderTarget*) {}
    virtual void beginGPUEvent(const char* /*name*/, u32 /*id*/) {}
    virtual void endGPUEvent(u32 /*id*/) {}
    virtual void onRenderPassBegin(GFX_ZLIST_PASS_TYPE) {}
    virtual void onRenderPassEnd(GFX_ZLIST_PASS_TYPE) {}
    virtual void drawDebugPassTexture(const Vec2d& /*pos*/, f32 /*z*/) {}
    virtual void copyPassToDebugTexture(u32 /*pass*/) {}
    virtual void* lockDebugRenderTarget(u32& width, u32& height, u32& pitch);
    virtual Color getBufferValue(u32*, u32, u32, u32) { return Color::black(); }
    // Once per frame from the main loop's update.
    virtual void updateFrame() {}
    virtual void setAlphaRef(u32 /*ref*/) {}
    virtual void setAlphaTest(u32 /*enable*/) {}
    virtual void renderContext_Set();
    virtual void renderContext_SetDefault();
    virtual void setGlobalColor(const Color&) {}
    virtual void setFogColor(const Color&) {}
    virtual void setUseStaticfog(int use) { m_useStaticFog = use; }
    virtual void setDefaultGFXPrimitiveParam() {}
    virtual void setMultiTextureParameters(const GFX_MATERIAL&) {}
    virtual void setMumoParameters(const GFX_MATERIAL&) {}
    virtual void setGfxMatCamFeed(const GFX_MATERIAL&) {}
    virtual void lockBufferManager() {}
    virtual void unlockBufferManager() {}

    // ---- platform-independent operations
    // A new render target, owned by the manager created on first use.
    renderTarget* getNewRenderTarget();
    // Destroys the target and frees it; null is ignored.
    void deleteRenderTarget(renderTarget* target);
    // Stores the requested size (telling the device only when it changed),
    // and makes it the screen and render size.
    void setResolution(u32 width, u32 height);
    u32 getWindowWidth() const { return m_windowWidth; }
    u32 getWindowHeight() const { return m_windowHeight; }
    f32 getMonitorRefreshRate() const { return m_monitorRefreshRate; }
    void setDisplayDebugStats(int enable) { m_displaydebugstats = enable; }
    int isDisableRender2d() const { return m_disableRendering2d; }
    void setDefaultClearColor(const Color& color) { m_defaultClearColor = color; }
    FogManager& getFogManager() { return m_fogManager; }
    RenderPassAlgo* getRenderPassAlgo(GFX_ZLIST_PASS_TYPE pass) const;
    // State read by the back ends when they set up a draw.
    const Color& getGFXGlobalColor() const { return m_globalColor; }
    void setGFXGlobalColor(const Color& color) { m_globalColor = color; }
    void setUseFog(int use) { m_useFog = use; }
    int isLightingEnable() const { return m_LightingEnable; }
    // Light parameters of the primitive being drawn (the defaults between primitives).
    f32 getFrontLightBrightness() const { return currentParam().m_frontLightBrigthness; }
    f32 getFrontLightContrast() const { return currentParam().m_frontLightContrast; }
    f32 getBackLightBrightness() const { return currentParam().m_backLightBrigthness; }
    f32 getBackLightContrast() const { return currentParam().m_backLightContrast; }
    int getUseRenderInReflection() const { return currentParam().m_renderInReflection; }
    e_DebugDisplayMode getDebugDisplayMode() const { return m_debugDisplay.m_mode; }
    u32 getScreenWidth() const { return m_screenWidth; }
    u32 getScreenHeight() const { return m_screenHeight; }
    void setfPs(f32 fps) { m_fPs = fps; }
    void resetSceneResolvedFlag() { m_SceneAlreadyResolve = 0; }

    // The view's passes over its main and 3D lists, its after-effects and its
    // 2D layers. A view without a z-list node draws nothing.
    void drawPrimitives(View& view);
    void drawAfterFX(View& view);
    void draw2DPrimitives(View& view);
    void drawPrimitives2d(View& view);
    // Shows the debug copy of a pass when one is chosen.
    void DebugCopyZListPass();

    // One pass over a range of a list, through the pass's algorithm.
    void drawRenderPass(RenderPassContext& context);
    void drawZListNode(const RenderPassContext& context, const ZList_Node<GFXPrimitive>& node, f32 cameraZ);
    // The light passes a mask-resolve primitive asks for in the regular pass.
    void drawLightingPass(const RenderPassContext& context, const MaskResolvePrimitive& mask);
    void setGFXPrimitiveParameters(const GFXPrimitiveParam* param, const RenderPassContext& context);
    // Alpha factor of a distance-faded material: mode 1 exponential, 2
    // squared exponential, 3 constant density, otherwise linear over
    // [near, far]; kept to [0, 1], and 1 when far is not beyond near.
    static f32 computeAlphaFadeFactor(f32 zCamAbs, f32 nearDist, f32 farDist, f32 density, int mode);
    void prepareGfxMultiTexture(const GFX_MATERIAL& material) { setMultiTextureParameters(material); }
    void prepareGfxMatMumo(const GFX_MATERIAL& material) { setMumoParameters(material); }
    // The global colour's alpha faded for the current draw's distance.
    void applyAlphaFade(f32 nearDist, f32 farDist, f32 density, int mode);

    // A colour set from a greater or equal priority depth replaces this
    // frame's one; the main clear colour is always transparent.
    void setClearColor(const Color& color, f32 refDepth);
    void setFrontLightClearColor(const Color& color, f32 refDepth);
    void setBackLightClearColor(const Color& color, f32 refDepth);
    // Non-zero: the view is drawn once more, then shown from its copy.
    void freezeMainDrawPass(View& view, int freeze);
    // Into each view's 2D layers or main list, at the text's depth. A 2D run
    // first learns the least glyph size that keeps its thin strokes on a
    // pixel of the coarsest of those views.
    void drawFontText(const vector<View*>& views, FontText* text, const ObjectRef& ref);
    // One texel in UV units: (1 / width, 1 / height) of the texture's size.
    static void updateCachedScaleValues(Texture* texture);
    // UV matrix of an animated layer, advanced at most once per frame.
    void computeUVAnim(const GFX_UVANIM* anim, Matrix44& out);

    // The main loop's frame counter and logic step, for the per-frame
    // animation of the drawing (UV animation, reflection frames).
    void setFrameInfo(u32 frame, f32 logicDT)
    {
        // Materials made on the loader thread read the counter meanwhile.
        __atomic_store_n(&m_frameCount, frame, __ATOMIC_RELAXED);
        m_logicDT = logicDT;
    }

    // ---- buffers through the vertex-buffer manager; removing null does nothing
    QAN_VertexBuffer* createVertexBuffer(u32 vertexCount, int format, u32 stride, int dynamic, dbEnumType type);
    QAN_IndexBuffer* createIndexBuffer(u32 indexCount, int dynamic);
    void removeVertexBuffer(QAN_VertexBuffer* buffer);
    void removeIndexBuffer(QAN_IndexBuffer* buffer);
    void removeVertexBufferDelay(QAN_VertexBuffer* buffer, u32 frameDelay);
    void removeIndexBufferDelay(QAN_IndexBuffer* buffer, u32 frameDelay);

    // ---- patch grids and sprites
    // The (columns, rows) of the prebuilt grids, in the order of the tables.
    static const u32 patchGridBufferTypes[PatchGridBufferCount][2];
    // Patches of (columns, rows) cells whose indices one grid index buffer
    // holds: many for the small grids, as long as every index fits 16 bits.
    static u32 getPatchGridInstanceCount(u32 columns, u32 rows);
    // Patches one grid vertex buffer holds.
    static constexpr u32 PatchGridVertexInstances = 24;
    static constexpr u32 SpriteIndexBufferSize = 32768;
    static constexpr u32 SpriteQuadCount = 5461;
    // An index and a vertex buffer per grid, made once at start-up.
    void createPatchGridInternalBuffers();
    void removePatchGridInternalBuffers();
    // The grid's buffer; an unknown grid turns the arguments into (1, 1) and
    // gets the first one.
    QAN_IndexBuffer* getPatchGridIndexBuffer(u32& columns, u32& rows);
    QAN_VertexBuffer* getPatchGridVertexBuffer(u32& columns, u32& rows);
    // The shared quad index buffer, made on first demand.
    QAN_IndexBuffer* needSpriteIndexBuffer(u32 indexCount);

    // Tessellate one patch (16 control points: two position edges, then
    // their two UV edges, each a cubic Bezier curve) into hdiv x vdiv cells
    // of the batch: its vertices go through the write-gather pipe into the
    // batch's locked vertex buffer and its cells join the batch's element.
    // A patch that would run past the batch's index or vertex buffer is
    // refused whole.
    void drawPatch32PT(Patch32Data* batch, const Texture* texture, const Vec2d* points, u32 hdiv, u32 vdiv, f32 z);
    // Corner colours: first edge start and end, second edge start and end.
    void drawPatch32PCT(Patch32Data* batch, const Texture* texture, const Vec2d* points, u32 hdiv, u32 vdiv,
                        const ColorInteger* colors, f32 z);
    void drawPatch32PCTOneColor(Patch32Data* batch, const Texture* texture, const Vec2d* points, u32 hdiv, u32 vdiv,
                                u32 color, f32 z);
    // Blend of two packed colours, b with weight w / 255 (w in 0..255); the
    // weights sum to 255, so each channel comes out as (x * 255) >> 8 for
    // equal colours.
    static u32 blendPackedColor(u32 a, u32 b, u32 w);

    // Frees buffers whose deletion delay ran out.
    virtual void cleanBufferEndOfFrame() { m_VertexBufferManager.cleanEndOfFrame(); }
    virtual void endOfLoop() {}

    // Right-handed look-at (row vectors, translation in row 3).
    static void GFX_computeMatrixLookAtRH(Matrix44* out, const Vec3d* eye, const Vec3d* at, const Vec3d* up);
    // Right-handed perspective with depth mapped to [0, 1].
    static void GFX_computeMatrixPerspectiveFovRH(Matrix44* out, f32 fovY, f32 aspect, f32 zn, f32 zf);
    // The camera's view, update and loading frustums from its view x
    // projection; the near plane passes through the camera.
    static void extractFrustumPlanes(const Matrix44& viewProj, Camera* camera);
    // World to viewport through a view x projection; a point at clip w 0
    // maps to the viewport centre at the near depth.
    static void vec3dProject(Vec3d* out, const Vec3d* in, const GFX_Viewport* viewport, const Matrix44* viewProj);
    // Viewport to world through an inverse view x projection.
    static void vec3dUnProject(Vec3d* out, const Vec3d* in, const GFX_Viewport* viewport, const Matrix44* invViewProj);

    // ---- shared state, with the values the constructor gives it
    int FBTexture[10];
    Color m_internRTColor;
    FogManager m_fogManager;
    char* m_strSceenshotResquest = nullptr;
    QAN_VertexBuffer* m_internalSpritesInstancingVertexBuffer = nullptr;
    QAN_IndexBuffer* m_internalSpritesIndexBuffer = nullptr;
    u32 m_spriteIndexBufferSize = 0;
    int m_useDepthBuffer = 0;
    int m_SceneAlreadyResolve = 0;
    int m_disableRendering2d = 0;
    int m_RenderSceneInTarget = 0;
    int m_RContext_ZWRITE = 0;
    int m_RContext_ZTEST = 0;
    f32 m_RContext_ZBIAS = 0.0f;
    u8 m_stencilCurrentRef = 1;
    RenderTargetManager* m_RenderTargetManager = nullptr;
    // Shader groups of the shader path; empty on a back end without shaders.
    GFXAdapter_shaderManager m_ShaderManager;
    AABB m_screenAABB;
    f32 m_fPs = 0.0f;
    int m_paused = 0;
    int m_LightingEnable = 1;
    Texture* m_fontTexture = nullptr;
    QAN_IndexBuffer** m_internalIdxBufferTab = nullptr;
    QAN_VertexBuffer** m_internalVtxBufferTab = nullptr;
    VideoCapture* m_videoCapture = nullptr;
    ObjectRef m_zlistPassObjRef[GFX_ZLIST_PASS_COUNT];
    u32 m_debugZListPass = GFX_ZLIST_PASS_REGULAR;
    u32 m_drawFlag = 0;
    f32 m_currentDrawZCam = 0.0f;
    f32 m_currentDrawZCamAbs = 0.0f;
    f32 m_currentDrawZWorld = 0.0f;
    u32 m_HideFlags = 0;
    int m_hideMainDrawPass[2] = {0, 0};
    int m_hide2DDrawPass[2] = {0, 0};
    eFreezeDrawPassState m_freezeDrawPassCurrentState = DPFreeze_NONE;
    // The view being drawn sets these on the main thread while actors loading
    // on the world loader's thread ask for the screen's size: atomic words.
    std::atomic<u32> m_screenWidth{0};
    std::atomic<u32> m_screenHeight{0};
    std::atomic<u32> m_screenPosX{0};
    std::atomic<u32> m_screenPosY{0};
    u32 m_windowWidth = 0;
    u32 m_windowHeight = 0;
    GFX_ZlistManager m_ZlistManager;
    RenderPassAlgo* m_renderPassAlgo[GFX_ZLIST_PASS_COUNT];
    RenderPassAlgo m_defaultRenderPassAlgo;
    ZPrepassRenderPassAlgo m_zprepassRenderPassAlgo;
    RegularRenderPassAlgo m_regularRenderPassAlgo;
    ThreeDRenderPassAlgo m_3DRenderPassAlgo;
    LightingRenderPassAlgo m_lightRenderPassAlgo;
    ReflectionPrepassRenderPassAlgo m_reflectionPrepassRenderPassAlgo;
    ReflectionRenderPassAlgo m_reflectionRenderPassAlgo;
    RefractionRenderPassAlgo m_RefractionRenderPassAlgo;
    FluidRenderPassAlgo m_FluidRenderPassAlgo;
    vector<OccluderStat> m_occluderStats;
    u32 m_renderOccluderMap = 0;
    GFX_ZLIST_PASS_TYPE m_curPassType = GFX_ZLIST_PASS_REGULAR;
    int m_isUsingZPrepass = 0;
    Color m_globalColor;
    Color m_colorFog;
    int m_useStaticFog = 0;
    const GFXPrimitiveParam* m_currentPrimitiveParam = nullptr;
    GFXPrimitiveParam m_defaultPrimitiveParam;
    int m_useReflection = 0;
    int m_useFog = 0;
    int m_waitVBL = 0;
    WireFrameMode m_showWireFrame = WIRE_FRAME_NONE;
    int m_useSeparateAlpha = 0;
    int m_safeFrameMode = 0;
    f32 m_monitorRefreshRate = 60.0f;
    int m_displaydebugstats = 1;
    int m_frameHaveRefractionPass = 0;
    DebugDisplay m_debugDisplay;
    RenderPassContext m_frontLightRenderPass;
    RenderPassContext m_backLightRenderPass;
    Color m_defaultClearColor;
    Color m_defaultFrontLightClearColor;
    Color m_defaultBackLightClearColor;
    Color m_clearColor;
    f32 m_clearRefDepth;
    Color m_frontLightClearColor;
    f32 m_frontLightClearRefDepth;
    Color m_backLightClearColor;
    f32 m_backLightClearRefDepth;
    // The merged post-process record of each view drawn this frame with an
    // after-effect list, in draw order: nothing on this console draws it,
    // so it is kept for the view-state digest.
    vector<AFXPostProcess> m_frameMergedPostProcess;
    int m_frontLightUseClearConstant = 1;
    int m_backLightUseClearConstant = 1;
    eLightTexBuffer m_currentFrontLightBufferType = LIGHT_BFR_FULL;
    eLightTexBuffer m_currentBackLightBufferType = LIGHT_BFR_FULL;
    FluidSimu_Info m_fluidSimuInfo;
    Light3DManager m_light3DManager;
    u32 m_frameCount = 0;
    f32 m_logicDT = 1.0f / 60.0f;
    GFXAdapter_VertexBufferManager m_VertexBufferManager;

private:
    const GFXPrimitiveParam& currentParam() const
    {
        return m_currentPrimitiveParam ? *m_currentPrimitiveParam : m_defaultPrimitiveParam;
    }
};

} // namespace QAN
