/*
 * Builds one digest stream out of the frame's view state. noteAfterFx adds the stream on first use
 * and appends each after-effect, flattened to floats, to a shared buffer; fold later reads the
 * graphics adapter and the active views directly, then writes that buffer and empties it. The
 * buffer and the stream id sit in one structure behind one mutex. The digest depends on the order
 * and number of the values folded, so adding or moving one changes the result for the same
 * picture.
 */
#include "engine/actors/components/ViewStateDigest.h"

#include "platform/digest/StateDigest.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/AFTERFX.h"
#include "engine/display/AfterFx/AFXPostProcess.h"
#include "engine/display/Camera.h"
#include "engine/display/FogManager.h"
#include "engine/display/View.h"

#include <mutex>
#include <vector>

namespace QAN
{

namespace
{
// The lock guards both the stream id and the buffer; it is not recursive, so no function here may
// call another that takes it while holding it.
struct ViewStateNotes
{
    std::mutex lock;
    digest::StreamId stream = digest::INVALID_STREAM;
    // Folded forms of this frame's records, in the order they came.
    std::vector<f32> afterFx;
};

ViewStateNotes& notes()
{
    // Built on first use, which the language makes thread-safe, so callers need no set-up order.
    static ViewStateNotes s_notes;
    return s_notes;
}

void foldColor(digest::Hasher& out, const Color& c)
{
    out.f32v(c.m_r);
    out.f32v(c.m_g);
    out.f32v(c.m_b);
    out.f32v(c.m_a);
}

// A template because each effect block has a type of its own; they need only share m_use and
// m_fade.
template <typename Block>
void foldUseFade(digest::Hasher& out, const Block& b)
{
    out.s32v(b.m_use);
    out.f32v(b.m_fade);
}

// Takes the switch and the fade of each listed effect plus the overall fade factor, not the
// effects' other settings.
void foldRecord(digest::Hasher& out, const AFXPostProcess& r)
{
    foldUseFade(out, r.m_blur);
    foldUseFade(out, r.m_glow);
    foldUseFade(out, r.m_colorSetting);
    foldUseFade(out, r.m_refraction);
    foldUseFade(out, r.m_tile);
    foldUseFade(out, r.m_mosaic);
    foldUseFade(out, r.m_negatif);
    foldUseFade(out, r.m_kalei);
    foldUseFade(out, r.m_eyeFish);
    foldUseFade(out, r.m_mirror);
    foldUseFade(out, r.m_oldTV);
    foldUseFade(out, r.m_noise);
    out.f32v(r.m_fadeFactor);
}
} // namespace

void ViewStateDigest::ensureStream()
{
    if (!digest::isEnabled())
        return;
    // The digest folds this stream under its own lock and the fold takes the
    // notes' lock, so the stream is never added while the notes' lock is held:
    // a lock of its own keeps the stream from being added twice.
    static std::mutex s_adding;
    std::lock_guard<std::mutex> adding(s_adding);
    // Tested while s_adding is held: a thread that waited for the lock finds the stream already
    // added and leaves.
    if (isActive())
        return;
    const auto stream = digest::addStream("viewstate", &ViewStateDigest::fold, nullptr);
    ViewStateNotes& n = notes();
    std::lock_guard<std::mutex> guard(n.lock);
    n.stream = stream;
}

bool ViewStateDigest::isActive()
{
    ViewStateNotes& n = notes();
    std::lock_guard<std::mutex> guard(n.lock);
    return n.stream != digest::INVALID_STREAM;
}

void ViewStateDigest::noteAfterFx(const AFTERFX& fx)
{
    // Has to come before the guard below, since ensureStream takes the same lock itself.
    ensureStream();
    ViewStateNotes& n = notes();
    std::lock_guard<std::mutex> guard(n.lock);
    // Without a stream nothing would fold and empty the buffer, so it must not grow.
    if (n.stream == digest::INVALID_STREAM)
        return;
    std::vector<f32>& to = n.afterFx;
    // Integers are stored as floats, which are exact up to 16777216; 16777217 would fold as the
    // same value.
    to.push_back(f32(fx.m_type));
    for (f32 v : fx.m_Paramf)
        to.push_back(v);
    for (int v : fx.m_Parami)
        to.push_back(f32(v));
    for (const Vec3d& v : fx.m_Paramv)
        to.insert(to.end(), {v.m_x, v.m_y, v.m_z});
    for (const Color& c : fx.m_Paramc)
        to.insert(to.end(), {c.m_r, c.m_g, c.m_b, c.m_a});
    const Color& t = fx.m_colorTarget;
    to.insert(to.end(), {t.m_r, t.m_g, t.m_b, t.m_a, f32(fx.m_renderintarget), fx.m_zStart, fx.m_zRender,
                         f32(fx.m_customval)});
}

void ViewStateDigest::fold(digest::Hasher& out, void*)
{
    if (const GFXAdapter* gfx = GFXAdapter::getptr())
    {
        foldColor(out, gfx->m_clearColor);
        foldColor(out, gfx->m_frontLightClearColor);
        foldColor(out, gfx->m_backLightClearColor);
        const FogManager& fog = const_cast<GFXAdapter*>(gfx)->getFogManager();
        // The count goes in ahead of the boxes, so that lists of different length do not run into
        // the values that follow.
        out.u32v(fog.getFogBoxCount());
        for (u32 i = 0; i < fog.getFogBoxCount(); ++i)
        {
            const FogParam& b = fog.getFogBox(i);
            for (f32 v : {b.position.m_Min.m_x, b.position.m_Min.m_y, b.position.m_Max.m_x, b.position.m_Max.m_y,
                          b.attenuation.m_x, b.attenuation.m_y, b.nearDist, b.farDist, b.nearOffset,
                          b.attenuationAABB.m_Min.m_x, b.attenuationAABB.m_Min.m_y, b.attenuationAABB.m_Max.m_x,
                          b.attenuationAABB.m_Max.m_y, b.vecAttenuation.m_x, b.vecAttenuation.m_y, b.invSizeAtt.m_x,
                          b.invSizeAtt.m_y, b.invFarNearDist})
                out.f32v(v);
            foldColor(out, b.nearColor);
            foldColor(out, b.farColor);
            out.s32v(b.useNearOffset);
        }
        out.u32v(gfx->m_frameMergedPostProcess.size());
        for (const AFXPostProcess& record : gfx->m_frameMergedPostProcess)
            foldRecord(out, record);
    }
    for (const View* view : View::m_views)
    {
        const Camera* camera = view ? view->getCamera() : nullptr;
        // Skipped views leave no mark in the digest, so switching a view off shortens the stream.
        if (!camera || !view->m_isActive)
            continue;
        for (f32 v : {camera->m_near, camera->m_far, camera->m_nearFadeRange, camera->m_nearFadeInvertRange,
                      view->m_reflectionParam.m_reflectionPlaneY, view->m_reflectionParam.m_reflectionPlaneZ})
            out.f32v(v);
        out.u32v(view->m_reflectionParam.m_lastReflectionFrame);
    }
    ViewStateNotes& n = notes();
    std::lock_guard<std::mutex> guard(n.lock);
    out.u32v(u32(n.afterFx.size()));
    for (f32 v : n.afterFx)
        out.f32v(v);
    // Emptied under the guard that covered the reading: a note from another thread lands in this
    // fold or in the next one, and is not lost between them.
    n.afterFx.clear();
}

void ViewStateDigest::reset()
{
    ViewStateNotes& n = notes();
    std::lock_guard<std::mutex> guard(n.lock);
    // The next noted effect adds a stream again while digests are enabled.
    n.stream = digest::INVALID_STREAM;
    n.afterFx.clear();
}

} // namespace QAN
