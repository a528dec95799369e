/*
 * Reads a baked mesh and writes the quads of one frame as vertices. serialize runs all lists
 * through serializeBody in a fixed order; after a read, checkDrawingInvariants cuts the frame
 * ranges and fills m_patchSkipped, which fillVertexPCT consults through isPatchDrawable. Drawing
 * goes from an animation to a frame, from the frame to a run of patches, and from each patch to
 * four texture coordinates. A failed read leaves the lists empty.
 */
#include "engine/animation/AnimMeshVertex.h"

#include "core/math/transform.h"
#include "engine/animation/SingleAnimDataRuntime.h"
#include "engine/display/VertexFormats.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"

namespace QAN
{

namespace
{
constexpr u32 MeshFrameBytes = 8; // patch index, patch count
constexpr u32 MeshBoxBytes = 16;
constexpr u32 MeshUVBytes = 8;

// The serializeValue overloads return true even where nothing can fail, so that they fit the &&
// chain and the list callbacks.
bool serializeValue(u32& value, ArchiveMemory& archive)
{
    archive.serialize(value);
    return true;
}

bool serializeValue(Vec2d& value, ArchiveMemory& archive)
{
    archive.serialize(value.m_x);
    archive.serialize(value.m_y);
    return true;
}

bool serializeValue(AABB& box, ArchiveMemory& archive)
{
    serializeAnimBox(archive, box);
    return true;
}

bool serializeValue(FrameMeshInfo& info, ArchiveMemory& archive)
{
    archive.serialize(info.m_patchIndex);
    archive.serialize(info.m_nbPatchs);
    return true;
}

bool serializeValue(vector<u32>& list, ArchiveMemory& archive)
{
    return serializeAnimList(archive, list, 4, [&](u32& v) { return serializeValue(v, archive); });
}

bool serializeValue(vector<FrameMeshInfo>& list, ArchiveMemory& archive)
{
    return serializeAnimList(archive, list, MeshFrameBytes, [&](FrameMeshInfo& v) { return serializeValue(v, archive); });
}
} // namespace

// The order of the fields is the file layout: two u16 values and four points of 8 bytes make 4 +
// 32 = 36, which is Bytes.
void PatchData::serialize(ArchiveMemory& archive)
{
    archive.serialize(m_uvIndex);
    archive.serialize(m_alphaBeginEnd);
    for (Vec2d& point : m_points)
    {
        archive.serialize(point.m_x);
        archive.serialize(point.m_y);
    }
}

f32 PatchData::getCornerAlpha(u32 corner) const
{
    // With levels 0x80FF, corners 0 and 2 get 255 / 255 = 1 and corners 1 and 3 get 128 / 255,
    // about 0.5.
    const u32 level = (corner & 1) ? u32(m_alphaBeginEnd >> 8) : u32(m_alphaBeginEnd & 0xFF);
    return f32(level) * (1.f / 255.f);
}

AnimMeshVertex::~AnimMeshVertex()
{
    // clear is an empty override in this class, so the lists are emptied by freeLists.
    clear();
    freeLists();
}

void AnimMeshVertex::freeLists()
{
    m_frameIndexToMeshDataByAnim.clear();
    m_uvIndexToUVData.clear();
    m_animAABB.clear();
    m_uvIndexRedirect.clear();
    m_uvList.clear();
    m_patchList.clear();
    m_animToIndex.clear();
    m_patchSkipped.clear();
}

u32 AnimMeshVertex::getAnimIndexByFriendly(const StringID& name) const
{
    // The position found in the key array is not the animation index; the value stored there is.
    const s32 at = m_animToIndex.find(name.getId());
    return at < 0 ? NoAnim : m_animToIndex.getAt(u32(at));
}

bool AnimMeshVertex::isPatchDrawable(u32 patchIndex) const
{
    // Flags exist only after a successful read. In a mesh filled by other means a patch without a
    // flag counts as drawable, and fillVertexPCT still tests its coordinates.
    return patchIndex < m_patchList.size() && (patchIndex >= m_patchSkipped.size() || !m_patchSkipped[patchIndex]);
}

void AnimMeshVertex::fillVertexPCT(VertexPCT* out, const SingleAnimDataRuntime& instance, const Transform3d& transform,
                                   const SIMDSoftware::simd::Float4& colorFactor) const
{
    using SIMDSoftware::simd::loadXYZW;
    // An unknown animation, or one without frames, writes no vertices at all. Otherwise the caller
    // must provide room for four vertices per patch of the frame.
    if (instance.m_anim >= getAnimCount())
        return;
    const vector<FrameMeshInfo>& frames = m_frameIndexToMeshDataByAnim[instance.m_anim];
    if (frames.empty())
        return;
    // Frame numbers wrap around: frame 12 of a 10-frame animation shows frame 2.
    const FrameMeshInfo& frame = frames[instance.m_frame % frames.size()];
    Transform3d combined = transform * instance.m_transform;
    // The points are 2D, so depth does not pass through the combined transform; the two depths are
    // simply added.
    const f32 z = transform.m_z + instance.m_transform.m_z;
    const Color& c = instance.m_color;
    const f32 r = colorFactor.m_x * c.m_r, g = colorFactor.m_y * c.m_g, b = colorFactor.m_z * c.m_b;
    const f32 a = colorFactor.m_w * c.m_a;
    // The output advances by four even for a patch that is left out, so patch i starts at vertex 4
    // * i.
    for (u32 i = 0; i < frame.m_nbPatchs; ++i, out += 4)
    {
        const u32 patchIndex = frame.m_patchIndex + i;
        u32 uv = isPatchDrawable(patchIndex) ? m_patchList[patchIndex].m_uvIndex : 0xFFFFFFFFu;
        // The redirect table replaces the index of the first coordinate. An index past the table's
        // end makes the patch undrawable.
        if (uv != 0xFFFFFFFFu && instance.m_uvRedirect)
            uv = uv < instance.m_uvRedirect->size() ? (*instance.m_uvRedirect)[uv] : 0xFFFFFFFFu;
        // Widened to 64 bits because a redirected index can be any u32: 0xFFFFFFFE + 3 would wrap
        // to 1 and pass the test.
        if (uv == 0xFFFFFFFFu || u64(uv) + 3 >= m_uvList.size())
        {
            for (u32 k = 0; k < 4; ++k)
                out[k].setData(Vec3d(0.f, 0.f, z), Vec2d(0.f, 0.f), loadXYZW(0.f, 0.f, 0.f, 0.f));
            continue;
        }
        const PatchData& patch = m_patchList[patchIndex];
        const f32 alphaA = a * f32(patch.m_alphaBeginEnd & 0xFF) / 255.f;
        const f32 alphaB = a * f32(patch.m_alphaBeginEnd >> 8) / 255.f;
        for (u32 k = 0; k < 4; ++k)
        {
            const Vec2d p = combined.transformVector(patch.m_points[k]) + combined.m_pos;
            out[k].setData(Vec3d(p.m_x, p.m_y, z), m_uvList[uv + k], loadXYZW(r, g, b, (k & 1) ? alphaB : alphaA));
        }
    }
}

bool AnimMeshVertex::serialize(ArchiveMemory& archive, int)
{
    // Writing neither empties the lists nor checks the drawing invariants; both belong to reading.
    if (!archive.isReading())
        return serializeBody(archive) && !archive.hasError();
    freeLists();
    if (serializeBody(archive) && !archive.hasError() && checkDrawingInvariants())
        return true;
    // Drops whatever was read before the failure, so getAnimCount returns 0 and fillVertexPCT
    // writes nothing.
    freeLists();
    return false;
}

bool AnimMeshVertex::serializeBody(ArchiveMemory& archive)
{
    Versioning::serializeVersion(archive, Version);
    // This order is the file format, for reading and writing alike. The chain stops at the first
    // list that fails.
    return m_animToIndex.serialize(archive)
           && serializeAnimList(archive, m_frameIndexToMeshDataByAnim, 4,
                            [&](vector<FrameMeshInfo>& frames) { return serializeValue(frames, archive); })
           && serializeValue(m_uvIndexToUVData, archive)
           && serializeAnimList(archive, m_uvIndexRedirect, 4, [&](vector<u32>& table) { return serializeValue(table, archive); })
           && serializeAnimList(archive, m_animAABB, MeshBoxBytes, [&](AABB& box) { return serializeValue(box, archive); })
           && serializeAnimList(archive, m_uvList, MeshUVBytes, [&](Vec2d& uv) { return serializeValue(uv, archive); })
           && serializeAnimList(archive, m_patchList, PatchData::Bytes, [&](PatchData& patch) {
                  patch.serialize(archive);
                  return true;
              });
}

bool AnimMeshVertex::checkDrawingInvariants()
{
    const u32 patchCount = m_patchList.size();
    u32 cut = 0;
    for (vector<FrameMeshInfo>& frames : m_frameIndexToMeshDataByAnim)
    {
        for (FrameMeshInfo& frame : frames)
        {
            // The limit is 1365 / 4 = 341 patches, as 342 would need 1368 vertices. It is tested
            // before the range is cut, so an oversized count fails the load even if cutting would
            // have made it small enough.
            if (frame.m_nbPatchs > MaxFramePatches)
            {
                QAN_LOG_WARNING("AnimMeshVertex: a frame of %u patches is more than one drawing chunk holds",
                                frame.m_nbPatchs);
                return false;
            }
            // With 100 patches, a range of 20 from 90 is cut to 10, and a range starting at 120
            // becomes an empty one at 100. Comparing with the remaining room avoids adding index
            // and count, which could overflow.
            const u32 start = frame.m_patchIndex < patchCount ? frame.m_patchIndex : patchCount;
            const u32 room = patchCount - start;
            if (frame.m_patchIndex != start || frame.m_nbPatchs > room)
            {
                frame.m_patchIndex = start;
                frame.m_nbPatchs = frame.m_nbPatchs < room ? frame.m_nbPatchs : room;
                ++cut;
            }
        }
    }
    const u32 uvCount = m_uvList.size();
    u32 skipped = 0;
    m_patchSkipped.resize(patchCount);
    for (u32 i = 0; i < patchCount; ++i)
    {
        // A patch needs four coordinates in a row: in a list of 10, index 6 is the last that fits,
        // since 6 + 3 = 9.
        const bool bad = u32(m_patchList[i].m_uvIndex) + 3 >= uvCount;
        m_patchSkipped[i] = bad ? 1 : 0;
        skipped += bad ? 1 : 0;
    }
    if (cut || skipped)
        QAN_LOG_WARNING("AnimMeshVertex: %u frame ranges cut to the patch list, %u patches past the UV list left out",
                        cut, skipped);
    // Cut ranges and skipped patches only cause a warning; the rest of the mesh stays usable.
    return true;
}

} // namespace QAN
