/*
 * Turns calls on the graphics adapter into short text lines in one shared log, which a test then
 * compares with the sequence it expects. The drawing hooks append through log(), with floats
 * formatted by num(), and the recording primitive appends to the same log when it is drawn, so
 * state changes and draws appear in the order they happened. Creating and releasing buffers moves
 * counters instead of adding lines. Nothing here empties the log, so a test that runs several
 * sequences on one adapter clears m_log between them.
 */
#pragma once

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/AfterFx/AFXPostProcess.h"
#include "engine/display/Primitives/GFXPrimitive.h"
#include "engine/display/RenderPassContext.h"

#include <cstdio>
#include <string>
#include <vector>

namespace DisplayTest
{

// A device that writes every hook the frame drawing calls into one log, so a
// scripted frame can be compared with the call sequence it must produce.
class RecordingGFXAdapter : public QAN::GFXAdapter
{
public:
    const char* getRenderName() override { return "recording"; }

    void log(const std::string& line) { m_log.push_back(line); }
    // With %g, 1.0f becomes "1" and 0.25f becomes "0.25", where std::to_string would pad to six
    // decimals. Six significant digits are kept, so values that differ beyond that read the same
    // in the log.
    static std::string num(f32 v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", double(v));
        return text;
    }

    void clear(u32 buffers, f32 r, f32 g, f32 b, f32 a) override
    {
        log("clear " + std::to_string(buffers) + " " + num(r) + " " + num(g) + " " + num(b) + " " + num(a));
    }
    void depthSet(u32 test, u32 write) override { log("depth " + std::to_string(test) + std::to_string(write)); }
    // The unnamed last argument is left out of the log, so two calls that differ just there give
    // the same line.
    void depthSet(u32 test, u32 write, f32 bias, f32) override
    {
        log("depth " + std::to_string(test) + std::to_string(write) + " b" + num(bias));
    }
    // The "f" field tells this overload from the other two: test 1, write 0, func 4 and bias 0
    // give "depth 10 f4 b0", with the two flags written as one block.
    void depthSet(u32 test, u32 write, u32 func, f32 bias, f32) override
    {
        log("depth " + std::to_string(test) + std::to_string(write) + " f" + std::to_string(func) + " b" + num(bias));
    }
    void colorMask(u32 rgb, u32 alpha) override { log("colorMask " + std::to_string(rgb) + std::to_string(alpha)); }
    void setAlphaRef(u32 ref) override { log("alphaRef " + std::to_string(ref)); }
    void setAlphaTest(u32 enable) override { log("alphaTest " + std::to_string(enable)); }
    // The pass is logged by its enum number, so reordering the enum changes the text that tests
    // expect.
    void onRenderPassBegin(QAN::GFX_ZLIST_PASS_TYPE pass) override { log("pass+ " + std::to_string(pass)); }
    void onRenderPassEnd(QAN::GFX_ZLIST_PASS_TYPE pass) override { log("pass- " + std::to_string(pass)); }
    void beginGPUEvent(const char* name, u32 id) override { log(std::string("event ") + name + " " + std::to_string(id)); }
    void endGPUEvent(u32 id) override { log("endEvent " + std::to_string(id)); }
    void setRenderProgress(f32 percent) override { log("progress " + num(percent)); }
    void setOffscreenPassMode(int mode) override { log("offscreen " + std::to_string(mode)); }
    void updateShaderScreenDimension(u32 w, u32 h) override { log("screen " + std::to_string(w) + "x" + std::to_string(h)); }
    void init2DRender() override { log("init2D"); }
    void end2DRender() override { log("end2D"); }
    void drawFluidBuffer() override { log("drawFluidBuffer"); }
    void beginDrawPrimitives(QAN::View&) override { log("beginDraw"); }
    void endDrawPrimitives(QAN::View&) override { log("endDraw"); }
    void freezeCopyBackBuffer() override { log("freezeCopy"); }
    void drawFrozenView(QAN::View&) override { log("drawFrozen"); }
    void blurFrontLightBuffer(u32 quality, u32 size) override
    {
        log("blurFront " + std::to_string(quality) + " " + std::to_string(size));
    }
    void blurBackLightBuffer(u32 quality, u32 size) override
    {
        log("blurBack " + std::to_string(quality) + " " + std::to_string(size));
    }
    void restoreBackLightBuffer() override { log("restoreBack"); }
    void copyPassToDebugTexture(u32 pass) override { log("debugCopy " + std::to_string(pass)); }
    void drawDebugPassTexture(const QAN::Vec2d&, f32) override { log("debugDraw"); }
    void drawAfterFXPostProcess(QAN::AFXPostProcess& fx) override
    {
        log("afterFX refraction " + std::to_string(fx.m_refraction.m_use));
    }

    // Device buffer hooks: memory handed out is a host block.
    void createVertexBuffer(QAN::QAN_VertexBuffer* vb) override
    {
        // A buffer of size 0 still gets one byte, so its pointer is not null. When the outer
        // vector grows, the inner vectors are moved and their heap blocks stay in place, which
        // keeps pointers handed out earlier valid.
        m_vertexMemory.emplace_back(vb->m_size ? vb->m_size : 1);
        vb->mp_VertexBuffer = m_vertexMemory.back().data();
        ++m_vbCreated;
    }
    void releaseVertexBuffer(QAN::QAN_VertexBuffer* vb) override
    {
        // The block itself stays in m_vertexMemory until the adapter is destroyed; the buffer just
        // loses its pointer.
        ++m_vbReleased;
        vb->mp_VertexBuffer = nullptr;
    }
    void createIndexBuffer(QAN::QAN_IndexBuffer*) override { ++m_ibCreated; }
    void releaseIndexBuffer(QAN::QAN_IndexBuffer*) override { ++m_ibReleased; }
    // The buffer must have gone through createVertexBuffer first, because the address given out is
    // its host block plus an offset in bytes.
    void LockVertexBuffer(QAN::QAN_VertexBuffer* vb, void** data, u32 offset, u32 size, u32 flags) override
    {
        *data = static_cast<u8*>(vb->mp_VertexBuffer) + offset;
        log("lockVB " + std::to_string(offset) + " " + std::to_string(size) + " " + std::to_string(flags));
    }
    void UnlockVertexBuffer(QAN::QAN_VertexBuffer*, u32 offset, u32 size) override
    {
        log("unlockVB " + std::to_string(offset) + " " + std::to_string(size));
    }
    // The result comes from m_syncFinishes, so a test can play a sync that does not finish.
    bool syncGPU() override
    {
        log("syncGPU");
        return m_syncFinishes;
    }

    std::vector<std::string> m_log;
    std::vector<std::vector<u8>> m_vertexMemory;
    u32 m_vbCreated = 0;
    u32 m_vbReleased = 0;
    u32 m_ibCreated = 0;
    u32 m_ibReleased = 0;
    bool m_syncFinishes = true;
};

// A primitive that logs the pass it is drawn in.
class RecordingPrimitive : public QAN::GFXPrimitive
{
public:
    RecordingPrimitive(const char* name, u32 filter) : m_name(name) { m_filterFlag = filter; }
    // The cast is unchecked, so this primitive may be drawn by a RecordingGFXAdapter and no other
    // adapter. A primitive "a" in pass 5 logs "draw a 5".
    void directDraw(const QAN::RenderPassContext& ctx, QAN::GFXAdapter* adapter) override
    {
        static_cast<RecordingGFXAdapter*>(adapter)->log("draw " + m_name + " " + std::to_string(ctx.m_pass));
    }
    std::string m_name;
};

} // namespace DisplayTest
