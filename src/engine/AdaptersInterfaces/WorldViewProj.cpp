/*
 * Keeps the world, view and projection matrices and derives their products and inverses on demand.
 * A setter stores its matrix and marks as stale just the results that depend on it; a getter
 * recomputes a stale result, clears its flag and returns the cached matrix by reference. Products
 * are taken in the order world, view, projection. push and pop save and restore the three inputs,
 * not the derived results.
 */
#include "engine/AdaptersInterfaces/WorldViewProj.h"

#include "core/Log.h"

namespace QAN
{

using SIMDSoftware::simd::loadXYZW;

WorldViewProj::WorldViewProj()
{
    m_stateMat.m_proj.setIdentity();
    m_stateMat.m_view.setIdentity();
    m_stateMat.m_world.setIdentity();
    m_worldView.setIdentity();
    m_viewProj.setIdentity();
    m_worldViewProj.setIdentity();
    m_viewProjInv.setIdentity();
    m_viewNoTProjInv.setIdentity();
}

void WorldViewProj::setProj(const Matrix44& proj)
{
    m_stateMat.m_proj = proj;
    m_worldViewProjDirty = true;
    m_viewProjDirty = true;
    m_viewProjInvDirty = true;
    m_viewNoTProjInvDirty = true;
}

void WorldViewProj::setProjOrtho(f32 left, f32 right, f32 bottom, f32 top)
{
    Matrix44 ortho;
    // Maps left..right and bottom..top to -1..1, and z from -1..1 to 0..1. With left 0 and right
    // 1280, x = 1280 gives 2 - 1 = 1. Opposite edges must differ, since their difference is the
    // divisor.
    ortho.setI(loadXYZW(2.0f / (right - left), 0.0f, 0.0f, 0.0f));
    ortho.setJ(loadXYZW(0.0f, 2.0f / (top - bottom), 0.0f, 0.0f));
    ortho.setK(loadXYZW(0.0f, 0.0f, 0.5f, 0.0f));
    ortho.setT(loadXYZW((left + right) / (left - right), (top + bottom) / (bottom - top), 0.5f, 1.0f));
    setProj(ortho);
}

void WorldViewProj::setView(const Matrix44& view)
{
    m_stateMat.m_view = view;
    m_worldViewProjDirty = true;
    m_worldViewDirty = true;
    m_viewProjDirty = true;
    m_viewProjInvDirty = true;
    m_viewNoTProjInvDirty = true;
}

void WorldViewProj::setWorld(const Matrix44& world)
{
    m_stateMat.m_world = world;
    // View-projection and both inverses don't involve the world matrix, so their caches stay
    // valid.
    m_worldViewDirty = true;
    m_worldViewProjDirty = true;
}

void WorldViewProj::computeViewProj() const
{
    m_viewProj.mul44(m_stateMat.m_view, m_stateMat.m_proj);
    m_viewProjDirty = false;
    ++m_computeCount;
}

const WorldViewProj::Matrix44& WorldViewProj::getWorldView() const
{
    if (m_worldViewDirty)
    {
        m_worldView.mul44(m_stateMat.m_world, m_stateMat.m_view);
        m_worldViewDirty = false;
        ++m_computeCount;
    }
    return m_worldView;
}

const WorldViewProj::Matrix44& WorldViewProj::getViewProj() const
{
    if (m_viewProjDirty)
        computeViewProj();
    return m_viewProj;
}

const WorldViewProj::Matrix44& WorldViewProj::getWorldViewProj() const
{
    if (m_worldViewProjDirty)
    {
        m_worldViewProj.mul44(m_stateMat.m_world, getViewProj());
        m_worldViewProjDirty = false;
        ++m_computeCount;
    }
    return m_worldViewProj;
}

const WorldViewProj::Matrix44& WorldViewProj::getViewProjInv() const
{
    if (m_viewProjInvDirty)
    {
        // The inverse reads m_viewProj directly, so a stale one must be rebuilt first.
        if (m_viewProjDirty)
            computeViewProj();
        m_viewProjInv.inverse44(m_viewProj);
        m_viewProjInvDirty = false;
        ++m_computeCount;
    }
    return m_viewProjInv;
}

const WorldViewProj::Matrix44& WorldViewProj::getViewNoTProjInv() const
{
    if (m_viewNoTProjInvDirty)
    {
        Matrix44 viewNoT = m_stateMat.m_view;
        // Translation is cleared on a copy, so the stored view keeps its own.
        viewNoT.setT(loadXYZW(0.0f, 0.0f, 0.0f, 1.0f));
        Matrix44 product;
        product.mul44(viewNoT, m_stateMat.m_proj);
        m_viewNoTProjInv.inverse44(product);
        m_viewNoTProjInvDirty = false;
        ++m_computeCount;
    }
    return m_viewNoTProjInv;
}

void WorldViewProj::push()
{
    m_stateStack.push_back(m_stateMat);
}

void WorldViewProj::pop()
{
    QAN_CHECK_RETURN_VOID(!m_stateStack.empty(), "WorldViewProj: pop without a matching push");
    m_stateMat = m_stateStack.back();
    m_stateStack.pop_back();
    // The caches may still describe the state just replaced, so all five are marked stale.
    m_worldViewProjDirty = true;
    m_worldViewDirty = true;
    m_viewProjDirty = true;
    m_viewProjInvDirty = true;
    m_viewNoTProjInvDirty = true;
}

} // namespace QAN
