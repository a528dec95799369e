/*
 * Turns strips laid by the static writers into swaying geometry and moves it on the CPU. A writer
 * opens a span, lays vertices that leave notes and closes it; closing moves the span to the
 * animated lists and resolves the notes. The animated build checks those lists, keeps a rest copy
 * of the vertices and fills a mesh, whose vertex buffer the sway pass then rewrites from the rest
 * copy. The running phases are shared state, so the order of the vertices decides their phase.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/material/MaterialLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Swaying strips. The strip writers of the static mesh lay the geometry; in a
// swaying span every vertex they write notes how it moves (still, swaying at
// an angle, or as another vertex), and the span then moves to the animated
// lists, where the notes become each vertex's animation parameters in the
// order the vertices were written, so the running phases advance exactly as
// a writer of its own would advance them.

namespace QAN
{

namespace FriezeMeshAnimImpl
{
// 16-bit indices reach this many vertices.
constexpr u32 kMaxVertices = 65536;
constexpr u32 kAnimVertexFormat = 0x8187;
} // namespace FriezeMeshAnimImpl

// Gives the vertex the running phases, then steps them for the next one: with m_sync 0.1 and a
// running value of 0.3, this vertex gets 0.3 and the next swaying one 0.4. The sway angle in
// m_uv3.w is left to the caller.
void Frise::setVtxAnim(const VertexAnim& a, VertexPNC3T& v)
{
    RecomputeData& r = *m_pRecomputeData;
    v.m_uv2 = {a.m_speedX, a.m_speedY, r.m_animSyncXCur, r.m_animSyncYCur};
    v.m_uv3.x = a.m_amplitudeX;
    v.m_uv3.y = a.m_amplitudeY;
    v.m_uv3.z = r.m_animSyncCur;
    v.m_uv4 = Vec2d(0.f, 0.f);
    r.m_animSyncCur += a.m_sync;
    r.m_animSyncXCur += a.m_syncX;
    r.m_animSyncYCur += a.m_syncY;
}

// The running phases are not stepped here, so a copied vertex moves as its source does and does
// not shift the phase of those after it.
void Frise::copyVtxAnim(VertexPNC3T& dst, const VertexPNC3T& src)
{
    dst.m_uv2 = src.m_uv2;
    dst.m_uv3 = src.m_uv3;
    dst.m_uv4 = src.m_uv4;
}

// Walks back from n, or from the last vertex if n is past the end, to one with an amplitude on
// either axis; -1 means none. The walk may leave the current span, so the caller has to check the
// result against its start.
int Frise::getIndexPreviousAnimVertex(int n) const
{
    const vector<VertexPNC3T>& v = m_meshBuildData.m_animVertexList;
    if (v.empty() || n < 0)
        return -1;
    for (int i = std::min(n, int(v.size()) - 1); i >= 0; --i)
        if (v[u32(i)].m_uv3.x != 0.f || v[u32(i)].m_uv3.y != 0.f)
            return i;
    return -1;
}

// Notes match vertices by position, so a writer leaves exactly one per vertex, in writing order.
// For AnimMark_Copy the value is the static index of the source.
void Frise::markAnimVertex(AnimMark kind, f32 value)
{
    if (!m_pRecomputeData || !m_pRecomputeData->m_animRecording)
        return;
    m_pRecomputeData->m_animMarkKind.push_back(u32(kind));
    m_pRecomputeData->m_animMarkValue.push_back(value);
}

void Frise::setAnimPairAngle(const Vec2d& direction)
{
    if (m_pRecomputeData)
        m_pRecomputeData->m_animPairAngle = std::atan2(direction.m_y, direction.m_x);
}

// When nothing sways the span comes back closed and endAnimSpan ignores it, so callers can pair
// the calls without a test. Spans do not nest, as opening one clears the notes.
Frise::AnimSpan Frise::beginAnimSpan()
{
    AnimSpan span;
    if (!m_pRecomputeData || !m_pRecomputeData->m_anim)
        return span;
    RecomputeData& r = *m_pRecomputeData;
    span.m_open = true;
    span.m_vertexStart = m_meshBuildData.m_staticVertexList.size();
    for (const IndexList& list : m_meshBuildData.m_staticIndexList)
        span.m_indexStart.push_back(list.m_list.size());
    r.m_animRecording = true;
    r.m_animMarkKind.clear();
    r.m_animMarkValue.clear();
    return span;
}

// Strips that do not fit, or that have no configuration, are still cut from the static lists, so
// they are dropped and not drawn still.
void Frise::endAnimSpan(AnimSpan& span)
{
    if (!span.m_open || !m_pRecomputeData)
        return;
    span.m_open = false;
    RecomputeData& r = *m_pRecomputeData;
    r.m_animRecording = false;
    const FriseConfig* config = getConfig();
    MeshBuildData& b = m_meshBuildData;
    const u32 first = span.m_vertexStart;
    const u32 n = b.m_staticVertexList.size() - first;
    const u32 base = b.m_animVertexList.size();
    const bool fits = base + u64(n) <= FriezeMeshAnimImpl::kMaxVertices;
    if (!fits)
        QAN_LOG_ERROR_ONCE("Frieze '%s': swaying strips pass %u vertices; they are not built", getUserFriendly().cStr(),
                           FriezeMeshAnimImpl::kMaxVertices);
    if (fits && config)
    {
        const VertexAnim& a = config->m_vtxAnim;
        b.m_animVertexList.resize(base + n);
        for (u32 i = 0; i < n; ++i)
        {
            const VertexPCT& s = b.m_staticVertexList[first + i];
            VertexPNC3T& d = b.m_animVertexList[base + i];
            d = VertexPNC3T();
            d.m_pos = s.m_pos;
            d.m_color = s.m_color;
            d.m_uv = s.m_uv;
            const u32 kind = i < r.m_animMarkKind.size() ? r.m_animMarkKind[i] : u32(AnimMark_Still);
            const f32 value = i < r.m_animMarkValue.size() ? r.m_animMarkValue[i] : 0.f;
            if (kind == AnimMark_Sway)
            {
                setVtxAnim(a, d);
                // setVtxAnim does not set w, so the angle goes in after it; a configured angle
                // wins over the noted one.
                d.m_uv3.w = a.m_angleUsed ? a.m_angle.m_value : value;
            }
            else if (kind == AnimMark_Copy)
            {
                // A fan copies the vertex on its side, written before it.
                const u32 source = u32(value);
                // The source must come earlier in the same span, because its parameters are read
                // from the animated list and have to be filled in already.
                if (source >= first && source < first + i)
                    copyVtxAnim(d, b.m_animVertexList[base + (source - first)]);
            }
        }
        if (b.m_animIndexList.size() < b.m_staticIndexList.size())
            b.m_animIndexList.resize(b.m_staticIndexList.size());
    }
    for (u32 t = 0; t < b.m_staticIndexList.size(); ++t)
    {
        vector<u16>& from = b.m_staticIndexList[t].m_list;
        const u32 start = t < span.m_indexStart.size() ? span.m_indexStart[t] : from.size();
        // With first 100 and base 40, static index 103 becomes 43. The span's indices must
        // therefore point at vertices of the span.
        if (fits && config)
            for (u32 k = start; k < from.size(); ++k)
                b.m_animIndexList[t].m_list.push_back(u16(u32(from[k]) - first + base));
        from.resize(start);
    }
    b.m_staticVertexList.resize(first);
    r.m_animMarkKind.clear();
    r.m_animMarkValue.clear();
}

void Frise::growAabbLocalFromVertexAnim(AABB& box) const
{
    const FriseConfig* config = getConfig();
    if (!config)
        return;
    // Both axes grow by the larger amplitude, since the sway angle can turn X motion into Y: 0.2
    // and -0.5 move each side out by 0.5.
    const f32 m = std::max(std::fabs(config->m_vtxAnim.m_amplitudeX), std::fabs(config->m_vtxAnim.m_amplitudeY));
    box = AABB(box.getMin() - Vec2d(m, m), box.getMax() + Vec2d(m, m));
}

void Frise::buildMesh_Anim()
{
    MeshBuildData& b = m_meshBuildData;
    auto empty = [&] {
        b.m_animVertexList.clear();
        for (IndexList& list : b.m_animIndexList)
            list.m_list.clear();
        b.m_animIndexList.clear();
    };
    if (b.m_animVertexList.size() < 3)
    {
        empty();
        return;
    }
    cleanIndexListArray(b.m_animIndexList);
    if (b.m_animIndexList.empty())
    {
        empty();
        return;
    }
    // The old mesh goes only now, when there are lists to build from; if the final step fails, the
    // new data is released too.
    clearMeshAnimData();
    m_pMeshAnimData = new (MemoryId::mId_Frieze) MeshAnimData();
    if (!buildMesh_AnimFinal())
    {
        clearMeshAnimData();
        return;
    }
    AABB box(b.m_animVertexList[0].m_pos);
    for (const VertexPNC3T& v : b.m_animVertexList)
        box.grow(v.m_pos);
    growAabbLocalFromVertexAnim(box);
    m_pMeshAnimData->m_aabbLocal = box;
}

bool Frise::buildMesh_AnimFinal()
{
    if (!m_pMeshAnimData)
        return false;
    const MeshBuildData& b = m_meshBuildData;
    const u32 vertexCount = b.m_animVertexList.size();
    if (!indexListsFit("swaying", b.m_animIndexList.data(), b.m_animIndexList.size(), vertexCount))
        return false;
    m_pMeshAnimData->m_rest = b.m_animVertexList;
    QAN_Mesh& mesh = m_pMeshAnimData->m_mesh;
    mesh.createVertexBuffer(vertexCount, int(FriezeMeshAnimImpl::kAnimVertexFormat), VertexPNC3T::s_cookedSize,
                            vbLockType_static, VB_T_FRIEZEANIM);
    void* data = nullptr;
    mesh.LockVertexBuffer(&data);
    if (data)
    {
        std::memcpy(data, b.m_animVertexList.data(), size_t(vertexCount) * sizeof(VertexPNC3T));
        mesh.UnlockVertexBuffer();
    }
    for (const IndexList& list : b.m_animIndexList)
    {
        QAN_MeshElement& element = addMeshElementWithIndices(mesh, list);
        mesh.getMaterial(element.m_materialIdx).m_materialModifier = GFX_MAT_MOD_FRIEZEANIM;
    }
    return true;
}

// Sway runs as a cosine on X and a sine on Y, then turns by the vertex's angle plus the global
// rotation: cx 0.5 and sy 0 at 90 degrees give (0, 0.5). A result that is not finite counts as no
// offset.
Vec2d Frise::getAnimSwayOffset(const VertexPNC3T& v, const GFX_Vector4& params)
{
    // params: (time, the frieze's phase, global speed, global rotation).
    if (v.m_uv3.x == 0.f && v.m_uv3.y == 0.f)
        return Vec2d(0.f, 0.f);
    const f32 g = params.x * params.z + params.y + v.m_uv3.z;
    const f32 cx = v.m_uv3.x * std::cos(g * v.m_uv2.x + v.m_uv2.z);
    const f32 sy = v.m_uv3.y * std::sin(g * v.m_uv2.y + v.m_uv2.w);
    const f32 angle = v.m_uv3.w + params.w;
    const f32 c = std::cos(angle), s = std::sin(angle);
    const Vec2d offset(cx * c - sy * s, cx * s + sy * c);
    return std::isfinite(offset.m_x) && std::isfinite(offset.m_y) ? offset : Vec2d(0.f, 0.f);
}

// Offsets are added to m_rest and not to the buffer's last content, so they do not pile up over
// repeated calls.
void Frise::applyAnimSway(const GFX_Vector4& params)
{
    if (!m_pMeshAnimData || m_pMeshAnimData->m_rest.empty())
        return;
    m_pMeshAnimData->m_params = params;
    QAN_Mesh& mesh = m_pMeshAnimData->m_mesh;
    const vector<VertexPNC3T>& rest = m_pMeshAnimData->m_rest;
    void* data = nullptr;
    mesh.LockVertexBuffer(&data);
    if (!data)
        return;
    VertexPNC3T* out = static_cast<VertexPNC3T*>(data);
    for (u32 i = 0; i < rest.size(); ++i)
    {
        // The back end draws what it is given: the sway is already in the
        // positions, so its own parameters are handed over as still.
        const Vec2d d = getAnimSwayOffset(rest[i], params);
        out[i] = rest[i];
        out[i].m_pos.m_x += d.m_x;
        out[i].m_pos.m_y += d.m_y;
        out[i].m_uv2 = GFX_Vector4{0.f, 0.f, 0.f, 0.f};
        out[i].m_uv3 = GFX_Vector4{0.f, 0.f, 0.f, 0.f};
        out[i].m_uv4 = Vec2d(0.f, 0.f);
    }
    mesh.UnlockVertexBuffer();
}

} // namespace QAN
