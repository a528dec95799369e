/*
 * Animates the surface once per frame and lets actors, splashes and shapers disturb it.
 * processFrame fixes the order: textures scroll, shapers set string samples, sample lists are
 * filled on first use, actors push, string ends are damped, springs spread the motion, and the
 * smoothed heights move the collision and visual lines. The quads' sample lists are the state
 * these steps share. Adding or removing an actor, or sending a perturbation, pushes the same
 * samples between frames, so the lines show it at the next frame. A frame does nothing without an
 * owner, its configuration and at least one quad.
 */
#include "engine/display/Frieze/DataFluid.h"

#include "engine/actors/Actor.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/physics/PolyLine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Events/GameplayEvents.h"

#include <algorithm>
#include <bit>
#include <cmath>

// The surface moves like a chain of springs: each sample has a height and a
// vertical speed, pulled by its neighbours and back toward the layer's rest
// height. Actors and splashes push the samples around the point they touch;
// the collision and visual lines then follow the moved surface.

namespace QAN
{

namespace FluidRandom
{
namespace
{
u32 s_state = StartState;
}

f32 next()
{
    s_state = s_state * 1664525u + 1013904223u;
    // The top 23 bits become the fraction of a float in [1, 2). From the start state 548 the next
    // state is 1926063923, its top bits are 3761843 and the draw is about 0.4484.
    return std::bit_cast<f32>(0x3F800000u | (s_state >> 9)) - 1.f;
}

u32 getState()
{
    return s_state;
}

void setState(u32 state)
{
    s_state = state;
}
} // namespace FluidRandom

namespace DataFluidSimImpl
{
// Ends closer than this on both axes join.
constexpr f32 kJoinDistance = 0.00001f;
// Below this an actor counts as still and a time step as none.
constexpr f32 kStill = 0.00001f;
// An edge this close to horizontal counts as flat for a cushion.
constexpr f32 kFlatDirection = 0.995f;
constexpr f32 kFar = 1e30f;

// One spring step of sample p against its neighbour q (f = -1 when q is the
// sample's own inner neighbour at a free end).
inline void springStep(Vec2d& p, Vec2d& q, f32 f, f32 e, f32 c, f32 k, f32 a, f32 target)
{
    // The speed keeps a share e of itself and gains the pull of the neighbour and of the rest
    // height. With p at rest at 0, q at height 1, target 0, e 0.9, c 0.1 and a 0.5, the speed
    // becomes 1, the height 0.1 and q's speed gains 0.5.
    p.m_x = e * p.m_x + (q.m_y - p.m_y) + k * (target - p.m_y);
    // The height moves with the new speed, and so does the share passed on below, so these three
    // lines cannot be reordered.
    p.m_y = p.m_y + c * p.m_x;
    q.m_x = q.m_x + f * a * p.m_x;
}

const char* fxName(u32 kind)
{
    switch (kind)
    {
    case DataFluid::Fx_Enter: return "onEnter";
    case DataFluid::Fx_Leave: return "onLeave";
    case DataFluid::Fx_Swim: return "onSwim";
    case DataFluid::Fx_Plouf: return "onPlouf";
    default: return nullptr;
    }
}

// Line updates add up the heights of the layers, so just layer 0 carries the rest height and the
// others rest at 0 as offsets on top of it.
f32 layerTarget(const FluidConfig& fluid, u32 layer)
{
    return layer == 0 ? fluid.m_targetHeight : 0.f;
}

u32 layerCount(const FluidConfig& fluid)
{
    // Never more than the quads hold or the configuration lists.
    const u32 listed = std::min<u32>(fluid.m_layers.size(), EdgeFluid::LayerMax);
    return std::max<u32>(1, std::min<u32>(fluid.m_layerCount, std::max<u32>(listed, 1)));
}

Pickable* resolvePickable(const ObjectRef& ref)
{
    return DynamicCast<Pickable>(ref.getObject());
}

// Every edge of the point list runs (nearly) horizontally.
bool isFlat(const PolyPointList& points)
{
    const u32 n = points.getPosCount();
    // A closed list has one more edge, from the last point back to the first; an empty list has
    // none and counts as flat.
    const u32 edges = points.isLooping() ? n : (n > 0 ? n - 1 : 0);
    for (u32 i = 0; i < edges; ++i)
    {
        const Vec2d d = points.getPosAt((i + 1) % n) - points.getPosAt(i);
        const f32 len = std::sqrt(d.sqrnorm());
        // Edges of no length have no direction and are passed over. An edge of (10, 1) gives
        // 0.99504 and is flat, (10, 2) gives 0.981 and is not; running leftward makes no
        // difference.
        if (len > 0.f && std::fabs(d.m_x / len) < kFlatDirection)
            return false;
    }
    return true;
}
} // namespace DataFluidSimImpl

const FriseConfig* DataFluid::getConfigChecked() const
{
    // A non-null result also promises an owner and at least one quad, which callers rely on when
    // they use m_owner or the first quad directly.
    return m_owner && !m_edgeFluidList.empty() ? m_owner->getConfig() : nullptr;
}

int DataFluid::nextEdge(u32 i) const
{
    if (i + 1 < m_edgeFluidList.size())
        return int(i + 1);
    return m_owner && m_owner->m_pointsList.isLooping() ? 0 : -1;
}

int DataFluid::previousEdge(u32 i) const
{
    if (i > 0)
        return int(i - 1);
    return m_owner && m_owner->m_pointsList.isLooping() ? int(m_edgeFluidList.size()) - 1 : -1;
}

bool DataFluid::isJoined(u32 first, u32 second) const
{
    // Compares base line corners, the end of first with the start of second, so the order of the
    // arguments matters.
    const Vec2d d = m_edgeFluidList[second].m_pos[0] - m_edgeFluidList[first].m_pos[2];
    return std::fabs(d.m_x) <= DataFluidSimImpl::kJoinDistance && std::fabs(d.m_y) <= DataFluidSimImpl::kJoinDistance;
}

// A sample index past a quad is carried into its neighbour. With 35 samples per quad, sample 36 of
// quad 0 is sample 1 of quad 1, and sample -1 of quad 1 is sample 34 of quad 0. Before the sample
// lists are filled the result is null.
Vec2d* DataFluid::walkSample(u32 layer, int edge, int sample)
{
    while (edge >= 0)
    {
        EdgeFluid& e = m_edgeFluidList[u32(edge)];
        vector<Vec2d>& set = e.m_heightLevelSet[layer];
        if (sample < 0)
        {
            edge = previousEdge(u32(edge));
            if (edge < 0)
                return nullptr;
            sample += int(m_edgeFluidList[u32(edge)].m_lastIndex) + 1;
            continue;
        }
        if (sample > int(e.m_lastIndex))
        {
            sample -= int(e.m_lastIndex) + 1;
            edge = nextEdge(u32(edge));
            continue;
        }
        return u32(sample) < set.size() ? &set[u32(sample)] : nullptr;
    }
    return nullptr;
}

// ---- entry points

void DataFluid::ProcessEdgeFluidList_InFluid(f32 dt)
{
    processFrame(dt, false);
}

void DataFluid::ProcessEdgeFluidList_InString(f32 dt)
{
    processFrame(dt, true);
}

void DataFluid::processFrame(f32 dt, bool isString)
{
    if (!getConfigChecked())
        return;
    updateUV(dt);
    // On the first frame the sample lists are still empty and the shapers are passed over; from
    // then on they set heights before the actors push.
    if (isString)
        processVirtualPerturbers();
    checkElevationMapInitialization();
    checkActorInfluence();
    if (isString)
        handleAbsorptionAtEdgeStartEnd_String();
    handlePropagation();
    // The line updates read the blended samples when blending is on, so these have to be current
    // first.
    copyFromSetToBlend();
    if (isString)
        updateCollisionPolyLine_InString();
    else
        updateCollisionPolyLine_InFluid();
    updateVisualPolyLine();
}

void DataFluid::updateUV(f32 dt)
{
    // The frame's dt reaches texture scrolling and nothing else; actor speeds are measured with
    // m_logicDT.
    if (std::fabs(dt) < DataFluidSimImpl::kStill)
        return;
    for (EdgeFluid& e : m_edgeFluidList)
    {
        if (e.m_uvAnimTrans.m_x == 0.f && e.m_uvAnimTrans.m_y == 0.f)
            continue;
        const Vec2d step = e.m_uvAnimTrans * dt;
        for (Vec2d& uv : e.m_uv)
            uv = uv + step;
    }
}

void DataFluid::checkElevationMapInitialization()
{
    const FriseConfig* config = getConfigChecked();
    if (!config)
        return;
    const FluidConfig& fluid = config->m_fluid;
    const u32 layers = DataFluidSimImpl::layerCount(fluid);
    // Lists hold 129 samples whatever m_lastIndex is, so a quad can be resampled without resizing
    // them.
    const u32 samples = EdgeFluid::SegmentMax + 1;
    for (u32 l = 0; l < layers; ++l)
    {
        // Quad 0 speaks for the whole list, because the loop below fills the layer in every quad
        // at once.
        if (!m_edgeFluidList[0].m_heightLevelSet[l].empty())
            continue;
        const Vec2d rest(0.f, DataFluidSimImpl::layerTarget(fluid, l));
        auto fill = [samples](auto& list, auto value) {
            list.clear();
            list.resize(samples);
            for (auto& item : list)
                item = value;
        };
        for (EdgeFluid& e : m_edgeFluidList)
        {
            fill(e.m_heightLevelSet[l], rest);
            fill(e.m_fluidColorMap, u8(0));
            fill(e.m_fluidGameMaterialMap, u8(0));
            e.m_useBlend = fluid.m_blendFactor != 0.f;
            if (e.m_useBlend)
                fill(e.m_heightLevelBlended[l], rest);
        }
    }
}

void DataFluid::handlePropagation()
{
    const FriseConfig* config = getConfigChecked();
    if (!config)
        return;
    using DataFluidSimImpl::springStep;
    const FluidConfig& f = config->m_fluid;
    const f32 e = f.m_elasticity, c = f.m_velocity, k = f.m_viscosity, a = f.m_amplification;
    const u32 layers = DataFluidSimImpl::layerCount(f);
    const u32 n = m_edgeFluidList.size();
    // Two passes run in place, forward and then backward, so a disturbance can cross the surface
    // in either direction within one call. The spring step takes no dt, so one call is one round
    // of motion whatever the frame's length.
    for (u32 l = 0; l < layers; ++l)
    {
        const f32 target = DataFluidSimImpl::layerTarget(f, l);
        for (u32 i = 0; i < n; ++i)
        {
            vector<Vec2d>& s = m_edgeFluidList[i].m_heightLevelSet[l];
            const u32 last = m_edgeFluidList[i].m_lastIndex;
            if (s.size() <= last)
                continue;
            for (u32 j = 0; j < last; ++j)
                springStep(s[j], s[j + 1], 1.f, e, c, k, a, target);
            const int next = nextEdge(i);
            vector<Vec2d>* ns = next >= 0 ? &m_edgeFluidList[u32(next)].m_heightLevelSet[l] : nullptr;
            // A joint is stored twice, as the last sample here and as sample 0 of the next quad.
            // It is stepped against the next quad's sample 1 and then copied over, otherwise the
            // surface would tear at the seam. A free end leans on its own inner neighbour with f =
            // -1.
            if (next >= 0 && ns->size() > 1 && isJoined(i, u32(next)))
            {
                springStep(s[last], (*ns)[1], 1.f, e, c, k, a, target);
                (*ns)[0] = s[last];
            }
            else
                springStep(s[last], s[last - 1], -1.f, e, c, k, a, target);
        }
        for (u32 i = n; i-- > 0;)
        {
            vector<Vec2d>& s = m_edgeFluidList[i].m_heightLevelSet[l];
            const u32 last = m_edgeFluidList[i].m_lastIndex;
            if (s.size() <= last)
                continue;
            // last is at least 1, so last - 1 does not wrap, and stopping at 1 leaves sample 0 to
            // the joint or free end step below. The last sample is left out: at a joint the
            // following quad's step writes it.
            for (u32 j = last - 1; j >= 1; --j)
                springStep(s[j], s[j - 1], 1.f, e, c, k, a, target);
            const int prev = previousEdge(i);
            if (prev >= 0 && isJoined(u32(prev), i))
            {
                EdgeFluid& p = m_edgeFluidList[u32(prev)];
                vector<Vec2d>& ps = p.m_heightLevelSet[l];
                if (ps.size() > p.m_lastIndex)
                {
                    springStep(s[0], ps[p.m_lastIndex - 1], 1.f, e, c, k, a, target);
                    ps[p.m_lastIndex] = s[0];
                    continue;
                }
            }
            springStep(s[0], s[1], -1.f, e, c, k, a, target);
        }
    }
}

void DataFluid::copyFromSetToBlend()
{
    const FriseConfig* config = getConfigChecked();
    if (!config || config->m_fluid.m_blendFactor == 0.f)
        return;
    const f32 b = config->m_fluid.m_blendFactor;
    const u32 layers = DataFluidSimImpl::layerCount(config->m_fluid);
    for (EdgeFluid& e : m_edgeFluidList)
        for (u32 l = 0; l < layers; ++l)
        {
            const vector<Vec2d>& raw = e.m_heightLevelSet[l];
            vector<Vec2d>& blended = e.m_heightLevelBlended[l];
            if (raw.size() <= e.m_lastIndex || blended.size() <= e.m_lastIndex)
                continue;
            // The factor is the share of the old value. With 0.75, an old height of 0.2 and a raw
            // one of 0.6 give 0.3, so a larger factor follows more slowly.
            for (u32 j = 0; j <= e.m_lastIndex; ++j)
                blended[j] = blended[j] * b + raw[j] * (1.f - b);
        }
}

// ---- contacts

void DataFluid::addActor(const ObjectRef& ref, const Vec2d& speed, f32 radius, f32 waterMultiplier, f32 mass,
                         bool queryPosition, bool noFx)
{
    const FriseConfig* config = getConfigChecked();
    Pickable* actor = DataFluidSimImpl::resolvePickable(ref);
    if (!config || !actor)
        return;
    for (const FluidActorInfo& info : m_contactActorsInfo)
        if (info.m_ref == ref)
            return;
    FluidActorInfo info;
    info.m_ref = ref;
    info.m_prevPos = actor->get2DPos();
    // applyInfluence takes the larger of this value and the computed influence, so the multiplier
    // sets a minimum for the first push, as long as the actor is within reach.
    info.m_prevInfluence = config->m_fluid.m_enterMult;
    info.m_radius = radius;
    info.m_waterMultiplier = waterMultiplier;
    info.m_mass = mass;
    info.m_queryPosition = queryPosition;
    m_contactActorsInfo.push_back(info);
    if (m_isCushion)
        return;
    // Taken after push_back, which may move the elements; through it applyInfluence stores the new
    // influence in the list.
    FluidActorInfo& kept = m_contactActorsInfo.back();
    int edge = -1, sample = -1;
    applyInfluence(actor->get2DPos(), std::sqrt(speed.sqrnorm()) * waterMultiplier, radius, kept.m_prevInfluence,
                   1.f, false, mass, edge, sample);
    if (!noFx)
        processFx(edge, sample, Fx_Enter);
}

void DataFluid::removeActor(const ObjectRef& ref, const Vec2d& speed, bool noFx)
{
    for (u32 i = 0; i < m_contactActorsInfo.size(); ++i)
    {
        FluidActorInfo& info = m_contactActorsInfo[i];
        if (info.m_ref != ref)
            continue;
        const FriseConfig* config = getConfigChecked();
        Pickable* actor = DataFluidSimImpl::resolvePickable(ref);
        if (config && actor && !m_isCushion)
        {
            info.m_prevInfluence = config->m_fluid.m_leaveMult;
            int edge = -1, sample = -1;
            applyInfluence(actor->get2DPos(), std::sqrt(speed.sqrnorm()) * info.m_waterMultiplier, info.m_radius,
                           info.m_prevInfluence, -1.f, false, info.m_mass, edge, sample);
            if (!noFx)
                processFx(edge, sample, Fx_Leave);
        }
        // The last entry fills the gap, so removal does not keep the order. The entry goes even
        // when the actor can no longer be resolved.
        m_contactActorsInfo[i] = m_contactActorsInfo.back();
        m_contactActorsInfo.pop_back();
        return;
    }
}

void DataFluid::sendPerturbation(const Vec2d& pos, f32 speed, f32 radius, bool isRandom, f32 mass)
{
    // An influence is at most 1, so a previous value of 1 gives a splash full force wherever it is
    // within reach.
    f32 previous = 1.f;
    int edge = -1, sample = -1;
    applyInfluence(pos, speed, radius, previous, 1.f, isRandom, mass, edge, sample);
    processFx(edge, sample, Fx_Plouf);
}

void DataFluid::checkActorInfluence()
{
    if (!getConfigChecked())
        return;
    const f32 frame = Singletons::get() ? Singletons::get()->m_logicDT : 0.f;
    for (u32 i = 0; i < m_contactActorsInfo.size(); ++i)
    {
        Pickable* actor = DataFluidSimImpl::resolvePickable(m_contactActorsInfo[i].m_ref);
        if (!actor)
            continue;
        Vec2d point = actor->get2DPos();
        if (m_contactActorsInfo[i].m_queryPosition)
        {
            EventQueryWaterInfluence query;
            query.setSender(m_owner->getRef());
            actor->onPickableEvent(&query);
            point = query.m_pos;
        }
        // The reference is taken after the event, since one held across it would dangle if a
        // handler made the contact list grow.
        FluidActorInfo& info = m_contactActorsInfo[i];
        // A frame of no length moves nothing rather than dividing by zero.
        const f32 speed = frame > 0.f ? std::sqrt((point - info.m_prevPos).sqrnorm()) / frame : 0.f;
        info.m_prevPos = point;
        // A still actor does not disturb a fluid, while on a cushion its weight presses at rest
        // too. The position is stored first, so a pause does not build up into one large speed.
        if (speed < DataFluidSimImpl::kStill && !m_isCushion)
            continue;
        int edge = -1, sample = -1;
        applyInfluence(point, speed * info.m_waterMultiplier, info.m_radius, info.m_prevInfluence, 1.f, false,
                       info.m_mass, edge, sample);
        processFx(edge, sample, Fx_Swim);
    }
}

void DataFluid::applyInfluence(const Vec2d& point, f32 speedFactor, f32 radius, f32& prevInfluence, f32 sign,
                               bool isRandom, f32 mass, int& edgeOut, int& sampleOut)
{
    using namespace DataFluidSimImpl;
    edgeOut = sampleOut = -1;
    const FriseConfig* config = getConfigChecked();
    if (!config)
        return;
    const FluidConfig& fluid = config->m_fluid;
    const Vec2d p = point - m_owner->get2DPos();
    // A reach past this only walks round the same samples again.
    constexpr f32 kReachMax = 8192.f;
    int reach = 1;
    if (radius > 0.f && fluid.m_unityWidth > 0.f)
    {
        // How many samples the push covers to one side, the touched one included: a radius of 1, a
        // multiplier of 2 and a width of 0.3 give 6.67, rounded up to 7. Clamping happens before
        // the cast because a float too large for int has no defined conversion.
        const f32 samples = std::ceil(radius * fluid.m_dstInfluenceMultiplier / fluid.m_unityWidth);
        reach = samples >= 1.f ? int(std::min(samples, kReachMax)) : 1;
    }

    const bool flatCushion = m_isCushion && isFlat(m_owner->m_pointsList);
    f32 best = kFar;
    int bestEdge = -1;
    f32 bestHit = 0.f;
    for (u32 i = 0; i < m_edgeFluidList.size(); ++i)
    {
        const EdgeFluid& e = m_edgeFluidList[i];
        f32 distance = kFar, hit = 0.f;
        if (flatCushion)
        {
            const f32 width = e.m_pos[3].m_x - e.m_pos[1].m_x;
            if (width == 0.f)
                continue;
            const f32 t = (p.m_x - e.m_pos[1].m_x) / width;
            // The slack of 0.001 catches points on the seam between two quads, and the negated
            // test also drops a NaN.
            if (!(t >= -0.001f && t <= 1.001f))
                continue;
            distance = std::fabs(p.m_y - e.m_pos[1].m_y);
            hit = std::clamp(t, 0.f, 1.f);
        }
        else
        {
            const Vec2d d = e.m_pos[2] - e.m_pos[0];
            const f32 sq = d.sqrnorm();
            if (sq <= 0.f)
                continue;
            const f32 t = (p - e.m_pos[0]).dot(d) / sq;
            if (!(t >= 0.f && t <= 1.f))
                continue;
            hit = t;
            const Vec2d top = e.m_pos[3] - e.m_pos[1];
            const f32 topLen = std::sqrt(top.sqrnorm());
            const Vec2d topDir = topLen > 0.f ? top * (1.f / topLen) : d * (1.f / std::sqrt(sq));
            const Vec2d topNormal(-topDir.m_y, topDir.m_x);
            if (m_isCushion)
                distance = std::max(0.f, (e.m_pos[3] - p).dot(topNormal));
            else
            {
                // Signed distances, positive toward the top side.
                Vec2d baseNormal = Vec2d(-d.m_y, d.m_x) * (1.f / std::sqrt(sq));
                // The corners may run either way, so both normals are turned to the side where the
                // top line lies; the signs below depend on it.
                if ((e.m_pos[1] - e.m_pos[0]).dot(baseNormal) < 0.f)
                    baseNormal = baseNormal * -1.f;
                const Vec2d upNormal = topNormal.dot(baseNormal) < 0.f ? topNormal * -1.f : topNormal;
                const f32 fromBase = (p - e.m_pos[0]).dot(baseNormal);
                const f32 fromTop = (p - e.m_pos[1]).dot(upNormal);
                // Inside the quad's band the distance is 0. With the base at 0 and the top at 2, a
                // point at 3 is 3 from the base and 1 from the top, which makes 1.
                distance = fromBase >= 0.f && fromTop <= 0.f ? 0.f : std::min(std::fabs(fromBase), std::fabs(fromTop));
            }
        }
        if (distance < best)
        {
            best = distance;
            bestEdge = int(i);
            bestHit = hit;
        }
    }
    // Falls in a straight line from 1 at distance 0 to 0 at the maximum: with a maximum of 2, a
    // distance of 0.5 gives 0.75. Without a maximum there is no reach.
    const f32 influence = fluid.m_maxDstInfluence > 0.f ? (fluid.m_maxDstInfluence - best) / fluid.m_maxDstInfluence
                                                        : -1.f;
    // The stronger of the present and the previous influence drives the push, and the present one
    // alone is kept for next time.
    const f32 used = std::max(influence, prevInfluence);
    prevInfluence = influence;
    // Out of reach is out of reach, whatever the previous push was.
    if (bestEdge < 0 || influence <= 0.f || used <= 0.f)
        return;
    const EdgeFluid& e = m_edgeFluidList[u32(bestEdge)];
    const int touched = std::min(int(bestHit * f32(e.m_lastIndex)), int(e.m_lastIndex));
    // A cushion is pressed by weight and ignores speed and sign; a fluid or string moves by speed,
    // and sign turns the direction.
    f32 force = m_isCushion ? -mass * m_weightMultiplier * used : fluid.m_targetAddHeight * speedFactor * used * sign;
    // std::clamp needs its lower bound not above the upper one, so a negative limit becomes 0 and
    // stops the push.
    const f32 limit = std::max(fluid.m_influenceLimit, 0.f);
    force = std::clamp(force, -limit, limit);
    edgeOut = bestEdge;
    sampleOut = touched;

    const int spread = std::max(reach, 2);
    auto push = [&](int k) {
        Vec2d* s = walkSample(0, bestEdge, touched + k);
        if (!s)
            return false;
        // The push fades with the square of the distance: with a spread of 7, sample 3 gets 1 -
        // 9/49, about 0.82. A random push takes a fresh draw per sample instead and so advances
        // the shared generator.
        const f32 shape = isRandom ? FluidRandom::next() : 1.f - (f32(k) / f32(spread)) * (f32(k) / f32(spread));
        s->m_y = std::clamp(s->m_y + force * shape, fluid.m_targetMinHeight, fluid.m_targetMaxHeight);
        return true;
    };
    for (int k = 0; k < spread && push(k); ++k)
    {
    }
    // Starts at 1 because the loop above has already moved the touched sample. Both loops stop
    // where walkSample runs out of surface.
    for (int k = 1; k < spread && push(-k); ++k)
    {
    }
}

// ---- effects

void DataFluid::processFx(int edgeIndex, int sampleIndex, u32 kind)
{
    Pickable* fx = DataFluidSimImpl::resolvePickable(m_fxActor);
    const char* name = DataFluidSimImpl::fxName(kind);
    // An edge or sample of -1 from applyInfluence, a kind without a name or a missing effect actor
    // ends here quietly.
    if (!fx || !name || edgeIndex < 0 || sampleIndex < 0 || !m_owner || u32(edgeIndex) >= m_edgeFluidList.size() ||
        u32(edgeIndex) >= m_edgeFluidListLevels.size())
        return;
    const EdgeFluid& e = m_edgeFluidList[u32(edgeIndex)];
    const EdgeFluidLevel& level = m_edgeFluidListLevels[u32(edgeIndex)];
    Vec2d c[EdgeFluid::CornerCount];
    for (u32 i = 0; i < EdgeFluid::CornerCount; ++i)
        c[i] = level.m_xf.transformPos(e.m_pos[i]);
    const f32 t = f32(sampleIndex) / f32(std::max(e.m_lastIndex, 1u));
    const Vec2d bottom = c[0] + (c[2] - c[0]) * t;
    const Vec2d top = c[1] + (c[3] - c[1]) * t;
    const vector<Vec2d>& samples = e.getUsedLevel(0);
    const f32 h = u32(sampleIndex) < samples.size() ? samples[u32(sampleIndex)].m_y : 0.f;
    // Height counts as a share of the way from bottom to top: with these at 0 and 2, a heightPos
    // of 1 and a sample of 0.2 place the effect at 2.4.
    const Vec2d at = bottom + (top - bottom) * (level.m_data.m_heightPos + h);
    EventPlayFX play;
    play.setSender(m_owner->getRef());
    play.m_FXName = StringID(name);
    play.m_play = 1;
    play.m_usePos = 1;
    play.m_stopImmediate = 0;
    play.m_pos = Vec3d(at.m_x, at.m_y, m_owner->getDepth());
    fx->onPickableEvent(&play);
}

void DataFluid::spawnFxActor(const Path& path)
{
    WorldManager* worlds = WorldManager::getptr();
    if (!m_owner || path.isEmpty() || !worlds)
        return;
    SpawnActorInfo info;
    info.m_luaPath = path;
    info.m_pos = m_owner->getPos();
    if (const Scene* scene = m_owner->getScene())
        info.m_sceneRef = scene->getRef();
    if (Actor* actor = worlds->spawnActor(info))
    {
        m_fxActor = actor->getRef();
        // Lets bindFxActor start trying; until an actor is spawned the flag stays true and that
        // call returns at once.
        m_fxBindDone = false;
    }
}

void DataFluid::bindFxActor()
{
    WorldManager* worlds = WorldManager::getptr();
    Pickable* fx = DataFluidSimImpl::resolvePickable(m_fxActor);
    if (m_fxBindDone || !fx || !m_owner || !worlds)
        return;
    // The actor joins its scene some updates after the spawn.
    WorldUpdateElement* parent = m_owner->getWorldUpdateElement();
    WorldUpdateElement* child = fx->getWorldUpdateElement();
    if (!parent || !child)
        return;
    worlds->getWorldUpdate().bindElement(parent, child);
    m_fxBindDone = true;
}

// ---- strings

u8 DataFluid::getGameMaterialIndexAt_InString(u32 edgeIndex, int sampleIndex) const
{
    // Carries the index across quads as walkSample does, but the ends of the list give 0 even on a
    // looped frieze.
    int edge = int(edgeIndex);
    const int n = int(m_edgeFluidList.size());
    while (edge >= 0 && edge < n)
    {
        const EdgeFluid& e = m_edgeFluidList[u32(edge)];
        if (sampleIndex < 0)
        {
            if (--edge < 0)
                return 0;
            sampleIndex += int(m_edgeFluidList[u32(edge)].m_lastIndex) + 1;
        }
        else if (sampleIndex > int(e.m_lastIndex))
        {
            sampleIndex -= int(e.m_lastIndex) + 1;
            ++edge;
        }
        else
            return u32(sampleIndex) < e.m_fluidGameMaterialMap.size() ? e.m_fluidGameMaterialMap[u32(sampleIndex)] : 0;
    }
    return 0;
}

void DataFluid::addStringWaveGenerator(const ObjectRef& ref)
{
    for (const ObjectRef& known : m_stringWaveGenerators)
        if (known == ref)
            return;
    if (m_stringWaveGenerators.size() == m_stringWaveGenerators.capacity())
        m_stringWaveGenerators.reserve(std::max<u32>(8, 2 * m_stringWaveGenerators.capacity()));
    m_stringWaveGenerators.push_back(ref);
}

void DataFluid::removeStringWaveGenerator(const ObjectRef& ref)
{
    for (u32 i = 0; i < m_stringWaveGenerators.size(); ++i)
        if (m_stringWaveGenerators[i] == ref)
        {
            m_stringWaveGenerators.erase(m_stringWaveGenerators.begin() + i);
            return;
        }
}

void DataFluid::addFluidShaper(u32 layer, FluidShaper* shaper)
{
    if (!shaper || layer >= EdgeFluid::LayerMax)
        return;
    // One reference per registration: a shaper put on two layers counts 2 and is released twice.
    ++shaper->m_refCount;
    m_virtualPerturbers[layer].push_back(shaper);
}

void DataFluid::deleteFluidShapers()
{
    for (vector<FluidShaper*>& list : m_virtualPerturbers)
    {
        // The last list to let go deletes the shaper, so it must come from new, and its creator
        // must not use it afterwards without a reference of its own.
        for (FluidShaper* shaper : list)
            if (--shaper->m_refCount <= 0)
                delete shaper;
        list.clear();
    }
}

void DataFluid::processVirtualPerturbers()
{
    const FriseConfig* config = getConfigChecked();
    if (!config)
        return;
    for (EdgeFluid& e : m_edgeFluidList)
    {
        // Colour and material last for one frame and have to be claimed again by a shaper touching
        // the sample.
        std::fill(e.m_fluidColorMap.begin(), e.m_fluidColorMap.end(), u8(0));
        std::fill(e.m_fluidGameMaterialMap.begin(), e.m_fluidGameMaterialMap.end(), u8(0));
    }
    const u32 layers = DataFluidSimImpl::layerCount(config->m_fluid);
    const Vec2d origin = m_owner->get2DPos();
    for (u32 l = 0; l < layers; ++l)
    {
        if (m_virtualPerturbers[l].empty())
            continue;
        for (EdgeFluid& e : m_edgeFluidList)
        {
            vector<Vec2d>& s = e.m_heightLevelSet[l];
            if (s.size() <= e.m_lastIndex)
                continue;
            const Vec2d step = (e.m_pos[2] - e.m_pos[0]) * (1.f / f32(e.m_lastIndex));
            for (u32 k = 0; k <= e.m_lastIndex; ++k)
            {
                const Vec2d p = origin + e.m_pos[0] + step * f32(k);
                f32 sum = 0.f, weight = 0.f;
                bool touched = false, colored = false, material = false;
                for (FluidShaper* shaper : m_virtualPerturbers[l])
                {
                    bool hit = false, c = false, m = false;
                    f32 w = 0.f;
                    // The height is added before the hit flag is looked at, so a shaper that
                    // misses must return 0 to leave the sum alone.
                    sum += shaper->getHeight(p.dot(shaper->m_projectionDir), hit, w, c, m);
                    if (hit)
                    {
                        touched = true;
                        // The strongest touch counts, doubled and capped: 0.3 gives 0.6, and from
                        // 0.5 upward the sample follows the shapers fully.
                        weight = std::min(std::max(weight, 2.f * w), 1.f);
                        colored = colored || c;
                        material = material || m;
                    }
                }
                if (!touched)
                    continue;
                s[k].m_y = sum * weight + (1.f - weight) * s[k].m_y;
                // Layers run upward, so the highest layer that claims a sample is the one
                // recorded.
                if (colored && k < e.m_fluidColorMap.size())
                    e.m_fluidColorMap[k] = u8(l);
                if (material && k < e.m_fluidGameMaterialMap.size())
                    e.m_fluidGameMaterialMap[k] = u8(l);
            }
        }
    }
}

void DataFluid::handleAbsorptionAtEdgeStartEnd_String()
{
    const FriseConfig* config = getConfigChecked();
    if (!config)
        return;
    const FluidConfig& f = config->m_fluid;
    if ((f.m_absorptionAtEdgeStart == 0.f && f.m_absorptionAtEdgeEnd == 0.f) || f.m_absorptionAtEdge_Length < 0.f)
        return;
    const u32 layers = DataFluidSimImpl::layerCount(f);
    const u32 n = m_edgeFluidList.size();
    for (u32 l = 0; l < layers; ++l)
    {
        const f32 target = DataFluidSimImpl::layerTarget(f, l);
        for (u32 i = 0; i < n; ++i)
        {
            EdgeFluid& e = m_edgeFluidList[i];
            vector<Vec2d>& s = e.m_heightLevelSet[l];
            const f32 length = std::sqrt((e.m_pos[2] - e.m_pos[0]).sqrnorm());
            if (s.size() <= e.m_lastIndex || !(length >= DataFluidSimImpl::kStill))
                continue;
            const f32 share = std::min(f.m_absorptionAtEdge_Length / length, 1.f);
            // A damping length of 2 on a quad of 10 covers a share of 0.2, which with 34 segments
            // is 6.8, cut to 6.
            const u32 count = share > 0.f ? u32(f32(e.m_lastIndex) * share) : 0u;
            // Joining here looks at list neighbours only, never round a loop.
            if (i == 0 || !isJoined(i - 1, i))
            {
                // Strength is full at sample 0 and falls in equal steps: with a count of 6 it
                // loses a seventh per sample. Each height moves that share of the way to rest.
                f32 c = f.m_absorptionAtEdgeStart;
                for (u32 k = 0; k <= count; ++k, c -= f.m_absorptionAtEdgeStart / f32(count + 1))
                    s[k].m_y -= c * (s[k].m_y - target);
            }
            // Testing i + 1 == n first keeps isJoined inside the list. Here the strength starts at
            // 0 and grows toward the end.
            if (i + 1 == n || !isJoined(i, i + 1))
            {
                f32 c = 0.f;
                for (u32 k = e.m_lastIndex - count; k <= e.m_lastIndex;
                     ++k, c += f.m_absorptionAtEdgeEnd / f32(count + 1))
                    s[k].m_y -= c * (s[k].m_y - target);
            }
        }
    }
}

// ---- lines following the surface

void DataFluid::updateCollisionPolyLine_InFluid()
{
    const FriseConfig* config = getConfigChecked();
    if (!config || !m_owner->m_pCollisionData || m_layerInfos.empty())
        return;
    const FluidConfig& f = config->m_fluid;
    const u32 layers = std::min<u32>(DataFluidSimImpl::layerCount(f), m_layerInfos.size());
    const u32 step = std::max(f.m_polylineUnityMult, 1u);
    const Transform2d xf = m_owner->buildTransform();
    const StringID base = config->m_gameMaterial.getStringID();
    vector<PolyLine*>& lines = m_owner->m_pCollisionData->m_worldCollisionList;
    for (EdgeFluid& e : m_edgeFluidList)
    {
        const int id = e.m_collisionProcesses.empty() ? -1 : e.m_collisionProcesses[0].m_id;
        if (id < 0 || u32(id) >= lines.size() || !lines[u32(id)] || lines[u32(id)]->getPosCount() < 2)
            continue;
        PolyLine* line = lines[u32(id)];
        const u32 n = line->getPosCount() - 1;
        for (u32 k = 0; k <= n; ++k)
        {
            // The last point takes the quad's last sample and the full length, so the line ends
            // with the quad even when the steps do not divide evenly.
            const u32 sample = k == n ? e.m_lastIndex : std::min(k * step, e.m_lastIndex);
            const f32 t = k == n ? 1.f : f32(k) / f32(n);
            const Vec2d bottom = e.m_pos[0] + (e.m_pos[2] - e.m_pos[0]) * t;
            const Vec2d top = e.m_pos[1] + (e.m_pos[3] - e.m_pos[1]) * t;
            f32 h = config->m_collisionFrieze.m_offset;
            StringID material = base;
            for (u32 l = 0; l < layers; ++l)
            {
                const vector<Vec2d>& s = e.getUsedLevel(l);
                const f32 v = sample < s.size() ? s[sample].m_y : 0.f;
                h += v;
                const u8 allowed = sample < e.m_fluidGameMaterialMap.size() ? e.m_fluidGameMaterialMap[sample] : 0;
                const FluidFriseLayer& layer = m_layerInfos[l];
                // Later layers replace earlier ones, so the highest layer that reaches its
                // threshold names the material, but none above the layer recorded in the map.
                if (l <= allowed && v >= layer.m_threshold && layer.m_gameMaterialIds[0].isValid())
                    material = layer.m_gameMaterialIds[0];
            }
            line->m_edgeData.setPosAt(xf.transformPos(bottom + (top - bottom) * h), k);
            line->m_edgeData.setGameMaterialAt(material, int(k));
        }
        // Neighbouring lines share this point; taking the previous line's last point keeps the
        // collision closed between quads.
        const PolyLine* previous = line->m_connection.m_previous;
        if (previous && previous->getPosCount() > 0)
            line->m_edgeData.setPosAt(previous->m_edgeData.getPosAt(previous->getPosCount() - 1), 0);
        line->m_querriedRecomputeData = 1;
        line->executeRecomputeData();
    }
}

void DataFluid::updateCollisionPolyLine_InString()
{
    const FriseConfig* config = getConfigChecked();
    if (!config || !m_owner->m_pCollisionData || m_layerInfos.empty())
        return;
    const FluidConfig& f = config->m_fluid;
    const u32 layers = std::min<u32>(DataFluidSimImpl::layerCount(f), m_layerInfos.size());
    const int M = int(std::max(f.m_polylineUnityMult, 1u));
    const Transform2d xf = m_owner->buildTransform();
    const StringID base = config->m_gameMaterial.getStringID();
    vector<PolyLine*>& lines = m_owner->m_pCollisionData->m_worldCollisionList;
    for (u32 ei = 0; ei < m_edgeFluidList.size(); ++ei)
    {
        EdgeFluid& e = m_edgeFluidList[ei];
        for (u32 side = 0; side < e.m_collisionProcesses.size() && side < 2; ++side)
        {
            const EdgeProcessData& process = e.m_collisionProcesses[side];
            if (process.m_id < 0 || u32(process.m_id) >= lines.size() || !lines[u32(process.m_id)])
                continue;
            PolyLine* line = lines[u32(process.m_id)];
            const u32 count = line->getPosCount();
            for (u32 k = 0; k < count; ++k)
            {
                // The back side runs from the quad's end: its samples too.
                const int along = std::min(int(k) * M, int(e.m_lastIndex));
                const int s = side == 0 ? along : int(e.m_lastIndex) - along;
                f32 H = side == 0 ? 0.f : 0.2f;
                StringID material;
                for (u32 l = 0; l < layers; ++l)
                {
                    const FluidFriseLayer& layer = m_layerInfos[l];
                    const vector<Vec2d>& samples = e.getUsedLevel(l);
                    f32 h = u32(s) < samples.size() ? samples[u32(s)].m_y : 0.f;
                    const u8 owner = getGameMaterialIndexAt_InString(ei, s);
                    if (owner == l)
                    {
                        bool border = false, eroded = false;
                        if (layer.m_erosion != 0)
                        {
                            // Erosion looks for foreign samples around this one. With a value of 2
                            // and M of 4, W is 10: the samples 10 away on both sides decide
                            // border, and those at -6, -2 and 4 decide eroded.
                            const int W = int(layer.m_erosion) * M + M / 2;
                            border = getGameMaterialIndexAt_InString(ei, s - W) != l ||
                                     getGameMaterialIndexAt_InString(ei, s + W) != l;
                            for (int o = M - W; o < 0 && !eroded; o += M)
                                eroded = getGameMaterialIndexAt_InString(ei, s + o) != l;
                            for (int o = M; o <= W - M && !eroded; o += M)
                                eroded = getGameMaterialIndexAt_InString(ei, s + o) != l;
                        }
                        if (!border && !eroded)
                        {
                            if (layer.m_collisionHeight != -1000.f)
                                h = layer.m_collisionHeight * layer.m_collisionHeightMultiplier;
                        }
                        else if (layer.m_hasForcedHeightWhenNotColored)
                            h = layer.m_forcedHeightWhenNotColored;
                        const StringID id = layer.m_gameMaterialIds[side == 0 ? 0 : 1];
                        // An eroded sample keeps the material of the layers below, or the base
                        // material if none gave one.
                        if (!eroded && h >= layer.m_threshold && id.isValid())
                            material = id;
                    }
                    else if (layer.m_hasForcedHeightWhenNotColored)
                        h = layer.m_forcedHeightWhenNotColored;
                    // The back run's normal points the other way: -h makes the back move along
                    // with the front, the absolute value makes it bulge outward.
                    if (side != 0)
                        h = layer.m_hasBacksideInversion ? -h : std::fabs(h);
                    H += h;
                }
                const Vec2d p = process.m_posStart + process.m_posOffset * f32(k) + process.m_normal * H;
                line->m_edgeData.setPosAt(xf.transformPos(p), k);
                line->m_edgeData.setGameMaterialAt(material.isValid() ? material : base, int(k));
            }
            // Touching actors hear of the change once per line, after its points have moved and
            // before the recompute below.
            for (const FluidActorInfo& info : m_contactActorsInfo)
                if (Pickable* actor = DataFluidSimImpl::resolvePickable(info.m_ref))
                {
                    EventFluidCollisionPolylineChanged changed;
                    changed.setSender(m_owner->getRef());
                    actor->onPickableEvent(&changed);
                }
            line->m_querriedRecomputeData = 1;
            line->executeRecomputeData();
        }
    }
}

void DataFluid::updateVisualPolyLine()
{
    const FriseConfig* config = getConfigChecked();
    if (!config || m_owner->m_visualPolyPointLocal.getPosCount() == 0)
        return;
    const FluidConfig& f = config->m_fluid;
    const u32 layers = DataFluidSimImpl::layerCount(f);
    const u32 step = std::max(f.m_polylineUnityMult, 1u);
    PolyPointList& points = m_owner->m_visualPolyPointLocal;
    for (const EdgeFluid& e : m_edgeFluidList)
    {
        const EdgeProcessData& v = e.m_visualProcess;
        // m_indexStart and m_indexEnd, both included, mark this quad's points in the list the
        // quads share; the loop also stops where that list is shorter.
        for (int i = std::max(v.m_indexStart, 0); i <= v.m_indexEnd && u32(i) < points.getPosCount(); ++i)
        {
            const u32 k = u32(i - v.m_indexStart);
            const u32 sample = std::min(k * step, e.m_lastIndex);
            f32 h = 0.f;
            for (u32 l = 0; l < layers; ++l)
            {
                const vector<Vec2d>& s = e.getUsedLevel(l);
                h += sample < s.size() ? s[sample].m_y : 0.f;
            }
            // The summed height is a length along the unit normal in frieze space, not a share of
            // the thickness as in the fluid's collision line.
            points.setPosAt(v.m_posStart + v.m_posOffset * f32(k) + v.m_normal * h, u32(i));
        }
    }
    // The points are local, so the line is brought up to date once after the loop with the
    // frieze's present transform.
    m_owner->updateVisualPolyline(m_owner->buildTransform());
}

} // namespace QAN
