#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"

namespace QAN
{

// The adapter's current world, view and projection, a stack to save and
// restore them, and five products computed only when read after one of their
// inputs changed. Matrices change many times a frame (the world once per
// object) and the products are read far less often, so setters only copy and
// mark; a world change leaves view x projection and both inverses valid.
class WorldViewProj
{
public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;

    struct State
    {
        Matrix44 m_proj;
        Matrix44 m_view;
        Matrix44 m_world;
    };

    WorldViewProj();

    void setProj(const Matrix44& proj);
    // Off-centre orthographic projection between the four edges, depth from
    // [-1, 1] into [0, 1].
    void setProjOrtho(f32 left, f32 right, f32 bottom, f32 top);
    void setView(const Matrix44& view);
    void setWorld(const Matrix44& world);

    const Matrix44& getProj() const { return m_stateMat.m_proj; }
    const Matrix44& getView() const { return m_stateMat.m_view; }
    const Matrix44& getWorld() const { return m_stateMat.m_world; }

    // The references stay valid for the object's life; their contents change
    // when a later read recomputes them.
    const Matrix44& getWorldView() const;
    const Matrix44& getViewProj() const;
    const Matrix44& getWorldViewProj() const;
    const Matrix44& getViewProjInv() const;
    // Inverse of (view without its translation) x projection: turns screen
    // directions back into world directions.
    const Matrix44& getViewNoTProjInv() const;

    void push();
    // Restores the last pushed state. A pop without a push is a caller's
    // mistake: it is logged and the current state is kept.
    void pop();
    u32 getStackDepth() const { return m_stateStack.size(); }

    // Products computed since construction, for checks of the caching.
    u32 getComputeCount() const { return m_computeCount; }

private:
    void computeViewProj() const;

    State m_stateMat;
    vector<State> m_stateStack;
    mutable bool m_worldViewProjDirty = false;
    mutable bool m_worldViewDirty = false;
    mutable bool m_viewProjDirty = false;
    mutable bool m_viewProjInvDirty = false;
    mutable bool m_viewNoTProjInvDirty = false;
    mutable Matrix44 m_worldView;
    mutable Matrix44 m_viewProj;
    mutable Matrix44 m_worldViewProj;
    mutable Matrix44 m_viewProjInv;
    mutable Matrix44 m_viewNoTProjInv;
    mutable u32 m_computeCount = 0;
};

} // namespace QAN
