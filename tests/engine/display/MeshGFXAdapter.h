/*
 * Lets mesh code run without graphics hardware and leaves a trace that tests can compare. Buffer
 * creation hands out zeroed blocks kept in one list until the adapter is destroyed, while counters
 * record creations and releases. Draw hooks append text lines in call order, and tests steer the
 * answers through public fields such as the viewport, the projection offset and whether materials
 * are accepted. Since the adapter owns the memory, it has to outlive the use of its buffers.
 */
#pragma once

#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Primitives/QAN_Mesh.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace DisplayTest
{

// A device whose vertex and index buffers are host memory, with a ring for
// dynamic buffers, and which logs the draw-time hooks the meshes call.
class MeshGFXAdapter : public QAN::GFXAdapter
{
public:
    using QAN::GFXAdapter::createIndexBuffer;
    using QAN::GFXAdapter::createVertexBuffer;

    explicit MeshGFXAdapter(u32 ringBytes = 1u << 20) { m_VertexBufferManager.createDynamicRingVB(ringBytes, 32); }
    // Runs while m_blocks is still alive, since members are destroyed only after this body.
    ~MeshGFXAdapter() override { m_VertexBufferManager.deleteDynamicRingVB(); }

    const char* getRenderName() override { return "mesh"; }

    void createVertexBuffer(QAN::QAN_VertexBuffer* vb) override
    {
        // A size of 0 still gets one byte, so a created buffer has a real address.
        m_blocks.push_back(std::make_unique<u8[]>(vb->m_size ? vb->m_size : 1));
        vb->mp_VertexBuffer = m_blocks.back().get();
        ++m_vbCreated;
    }
    void releaseVertexBuffer(QAN::QAN_VertexBuffer* vb) override
    {
        // Counts and clears the pointer; the block itself stays in m_blocks.
        ++m_vbReleased;
        vb->mp_VertexBuffer = nullptr;
    }
    void createIndexBuffer(QAN::QAN_IndexBuffer* ib) override
    {
        // Two bytes an index plus one spare index, so 6 indices take 14 bytes and an empty buffer
        // still has memory.
        m_blocks.push_back(std::make_unique<u8[]>(ib->m_nIndices * 2 + 2));
        ib->mp_IndexBuffer = m_blocks.back().get();
        ++m_ibCreated;
    }
    void releaseIndexBuffer(QAN::QAN_IndexBuffer*) override { ++m_ibReleased; }
    void LockIndexBuffer(QAN::QAN_IndexBuffer* ib, void** data) override { *data = ib->mp_IndexBuffer; }
    void LockVertexBuffer(QAN::QAN_VertexBuffer* vb, void** data, u32 offset, u32, u32) override
    {
        *data = static_cast<u8*>(vb->mp_VertexBuffer) + offset;
    }

    // Draw-time hooks.
    void drawMesh(QAN::QAN_Mesh& mesh) override
    {
        log("drawMesh");
        // Copied at the time of the call, so tests can inspect it after the draw.
        m_drawnMatrix = mesh.m_Matrix;
    }
    void setScissorRect(QAN::GFX_RECT* rect) override
    {
        if (!rect)
            return log("scissor off");
        log("scissor " + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " +
            std::to_string(rect->right) + " " + std::to_string(rect->bottom));
    }
    void getViewport(QAN::GFX_Viewport& viewport) override { viewport = m_viewport; }
    // A flat projection: world units are pixels, offset by the viewport.
    void compute3DTo2D(const QAN::Vec3d& world, QAN::Vec3d& screen) override
    {
        screen = QAN::Vec3d(world.m_x + m_projectOffset, world.m_y + m_projectOffset, world.m_z);
    }
    void setCullMode(QAN::GFX_CULLMODE mode) override { log("cull " + std::to_string(int(mode))); }
    void setShaderBonesMatrices(QAN::vector<Matrix44>& bones) override { log("bones " + std::to_string(bones.size())); }
    void drawQuad2D(f32 x, f32 y, f32 w, f32 h, f32 z, f32 angle, const QAN::Vec2d&, u32 color, const QAN::Texture*,
                    const QAN::Vec2d*, const QAN::Vec2d*) override
    {
        // %g drops trailing zeros, so 10.0f is logged as 10.
        char text[96];
        std::snprintf(text, sizeof(text), "quad2D %g %g %g %g %g %g %08X", double(x), double(y), double(w), double(h),
                      double(z), double(angle), color);
        log(text);
    }
    int setGfxMaterial(const QAN::GFX_MATERIAL&) override
    {
        // Logged before the answer, so a refused material still shows in the log.
        log("material");
        return m_acceptMaterial;
    }
    int setGfxMatDefault() override
    {
        log("default material");
        return m_acceptMaterial;
    }
    void draw3DQuad(QAN::Quad3DPrim*) override { log("quad3D"); }

    void log(const std::string& line) { m_log.push_back(line); }

    std::vector<std::unique_ptr<u8[]>> m_blocks;
    std::vector<std::string> m_log;
    QAN::GFX_Viewport m_viewport;
    f32 m_projectOffset = 0.0f;
    Matrix44 m_drawnMatrix;
    int m_acceptMaterial = 1;
    u32 m_vbCreated = 0;
    u32 m_vbReleased = 0;
    u32 m_ibCreated = 0;
    u32 m_ibReleased = 0;
};

} // namespace DisplayTest
