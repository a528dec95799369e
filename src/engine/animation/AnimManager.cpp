/*
 * Keeps the keys of compressed tracks decoded while they are in use, groups baked-mesh requests
 * into batches, maps ids to paths and loads the data objects behind animation resources. UseTrack
 * decodes a track or refreshes its frame stamp; synchronize then frees tracks whose stamp is not
 * the current frame and advances the counter. Mesh requests go through animMeshVertexStart,
 * computeAnimMeshVertex, fillAnimMeshVertex and the draw calls, in that order; drawing sets the
 * flag that lets the next start empty the lists. Only the id-to-path map is locked here.
 */
#include "engine/animation/AnimManager.h"

#include "core/misc/Platform.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimPatchBankResource.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimSkeletonResource.h"
#include "engine/animation3D/Animation3DResource.h"
#include "engine/animation3D/Mesh3DResource.h"
#include "engine/animation3D/Skeleton3DResource.h"
#include "engine/animation/AnimTrackResource.h"
#include "engine/resources/ResourceLoader.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/memory/WII/MEM_Manager.h"
#include "core/system/csAutoLock.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/Easing.h"
#include "engine/animation/JobUpdateAMV.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Patch32Data.h"
#include "engine/display/View.h"

#include <algorithm>
#include <cmath>

#include <lzo/lzo1x.h>

namespace QAN
{

namespace
{
// Built byte by byte, so neither host byte order nor alignment matters: bytes 01 02 give 258.
u16 readU16(const u8* p)
{
    return u16((p[0] << 8) | p[1]);
}

u32 readU32(const u8* p)
{
    // Each byte is widened to u32 first; a promoted int would overflow when a byte of 0x80 or more
    // is shifted by 24.
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

// The decoded block holds big-endian key records as the file does: each
// becomes a host key in place.
void keysFromBigEndian(u8* bytes, u32 count)
{
    for (u32 i = 0; i < count; ++i)
    {
        u8* p = bytes + i * AnimTrack::PASRecordBytes;
        // The key is assembled in a local because writing it straight over p would destroy fields
        // not yet read.
        AnimTrackBonePAS key;
        key.m_frame = readU16(p);
        // The cast restores the sign: 0xFFFF is read as 65535 and becomes -1.
        key.m_AngleLocal = s16(readU16(p + 2));
        key.m_PosLocalX = s16(readU16(p + 4));
        key.m_PosLocalY = s16(readU16(p + 6));
        key.m_ScaleX = s16(readU16(p + 8));
        key.m_ScaleY = s16(readU16(p + 10));
        key.m_easingType = Easing::sanitize(readU32(p + 12));
        *reinterpret_cast<AnimTrackBonePAS*>(p) = key;
    }
}
} // namespace

AnimManager::AnimManager()
{
    // LZO requires this before any other of its calls, so it precedes the first decodeKeys.
    lzo_init();
    m_PData = new (MemoryId::mId_Animation) Patch32Data(PatchVertexFormat, PatchMaxVertices);
    m_digestStream = digest::addStream("animation", &AnimManager::foldDigest, this);
}

// The frames counted and the decoded keys held at the end of each frame.
void AnimManager::foldDigest(digest::Hasher& out, void* context)
{
    const AnimManager& manager = *static_cast<const AnimManager*>(context);
    out.u32v(manager.m_frameCounter);
    out.u32v(manager.m_decodeCount);
    // The entries are folded in cache order, which the swap removals below can change, so the
    // digest also depends on the order of removals.
    out.u32v(manager.m_compressionCache.size());
    for (const CachedAnim& entry : manager.m_compressionCache)
        out.u32v(entry.m_track->getPASKeyCount());
}

AnimManager::~AnimManager()
{
    // Goes first: the fold holds a raw pointer to this manager and reads the cache cleared next.
    digest::removeFold(m_digestStream);
    // Tracks outliving the manager keep their decoded keys and free them
    // with their other lists.
    m_compressionCache.clear();
    deleteCategory(m_PData);
    for (AMVData& list : m_AMVData)
        for (AMVInfo& batch : list.m_infoList)
        {
            // Walks the whole list, not just m_size, since batches left from busier frames still
            // hold jobs and a vertex buffer.
            for (JobUpdateAMV* job : batch.m_jobList)
                deleteCategory(job);
            batch.m_jobList.clear();
            batch.m_mesh.removeVertexBuffer(0);
        }
    csAutoLock lock(m_csIdToPath);
    m_idToPath.clear();
}

void AnimManager::setPathStringID(const Path& path, const StringID& id)
{
    csAutoLock lock(m_csIdToPath);
    // A second call for the same id replaces the path.
    m_idToPath[id] = path;
}

Path AnimManager::getPath(const StringID& id) const
{
    csAutoLock lock(m_csIdToPath);
    auto it = m_idToPath.find(id);
    // The returned copy is made before the lock is released.
    return it == m_idToPath.end() ? Path() : it->second;
}

// On success the track owns the new buffer; on failure its key list is untouched and nothing stays
// allocated.
bool AnimManager::decodeKeys(AnimTrack& track)
{
    const u32 size = track.m_trackListPASSize;
    if (size == 0 || size % AnimTrack::PASRecordBytes != 0)
        return false;
    // Pushed and popped around this one allocation, before the null test, so that no early return
    // leaves the push unbalanced.
    MEM_M_PushExt(1);
    u8* keys = static_cast<u8*>(Memory::mallocCategory(size, MemoryId::mId_Animation));
    MEM_M_PopExt();
    if (!keys)
        return false;
    // Passed in as the buffer's capacity and returned as the number of bytes written. The safe
    // variant reports an error instead of writing beyond that capacity.
    lzo_uint decoded = size;
    const int result = lzo1x_decompress_safe(track.m_compressedTrackListPAS, track.m_trackListPASCompressedSize, keys,
                                             &decoded, nullptr);
    // A block that unpacks cleanly but short is refused too, as the end of the buffer would hold
    // uninitialised keys.
    if (result != LZO_E_OK || decoded != size)
    {
        Memory::free(keys);
        return false;
    }
    const u32 count = size / AnimTrack::PASRecordBytes;
    keysFromBigEndian(keys, count);
    track.m_trackListPAS.m_data = reinterpret_cast<AnimTrackBonePAS*>(keys);
    track.m_trackListPAS.m_elemCount = track.m_trackListPAS.m_capacity = count;
    ++m_decodeCount;
    return true;
}

// Leaves at most one cache entry per track. A track with no compressed block is ignored, so its
// key list is never freed through the cache.
void AnimManager::UseTrack(AnimTrack* track)
{
    if (!track || !track->m_compressedTrackListPAS || track->m_keyDecodeFailed)
        return;
    for (CachedAnim& entry : m_compressionCache)
    {
        if (entry.m_track == track)
        {
            // Renewing the stamp is what keeps the keys through the next synchronize.
            entry.m_frameCounter = m_frameCounter;
            return;
        }
    }
    if (!decodeKeys(*track))
    {
        // Keyless from now on: its bones keep their rest pose.
        track->m_keyDecodeFailed = true;
        QAN_LOG_WARNING("AnimManager: the keys of a track do not decode to %u bytes of whole keys; it stays in rest pose",
                        track->m_trackListPASSize);
        return;
    }
    CachedAnim entry;
    entry.m_track = track;
    entry.m_frameCounter = m_frameCounter;
    m_compressionCache.push_back(entry);
}

namespace
{
void dropKeys(AnimTrack& track)
{
    Memory::free(track.m_trackListPAS.m_data);
    // Resetting the array leaves no dangling pointer; the compressed block stays, so UseTrack can
    // decode again later.
    track.m_trackListPAS = AnimTrackPASArray();
}
} // namespace

void AnimManager::forgetTrack(AnimTrack* track)
{
    for (u32 i = 0; i < m_compressionCache.size(); ++i)
    {
        if (m_compressionCache[i].m_track == track)
        {
            dropKeys(*track);
            // The last entry fills the gap, as order does not matter. If this is the last entry it
            // is copied onto itself and then popped.
            m_compressionCache[i] = m_compressionCache[m_compressionCache.size() - 1];
            m_compressionCache.pop_back();
            return;
        }
    }
}

void AnimManager::synchronize()
{
    // Synchronising an animated object has nothing to do in this engine; the
    // requests are only drained.
    for (u32 i = 0; i < m_animSyncroList.size();)
    {
        // The index stays put after a removal because another request may now occupy the slot.
        if (m_animSyncroList[i].m_type == AnimData::anim_synchronize)
            m_animSyncroList.eraseNoOrder(i);
        else
            ++i;
    }
    m_animSyncroList.clear();

    // Walking backwards makes the swap removal work: the entry moved into slot i comes from the
    // end and was already checked. With three entries and the middle one stale, entry 2 moves to
    // slot 1 after its own test.
    for (u32 i = m_compressionCache.size(); i-- > 0;)
    {
        if (m_compressionCache[i].m_frameCounter != m_frameCounter)
        {
            dropKeys(*m_compressionCache[i].m_track);
            m_compressionCache[i] = m_compressionCache[m_compressionCache.size() - 1];
            m_compressionCache.pop_back();
        }
    }
    // Advanced only after the sweep. A track stamped 7 survives the call that ends frame 7; if
    // unused in frame 8, it is freed by the call that ends frame 8.
    ++m_frameCounter;
}

// The id is an index into a list that only grows, so it stays valid from frame to frame.
u32 AnimManager::getAnimMeshVertexIdFromMaterial(const GFX_MATERIAL& material)
{
    for (u32 i = 0; i < m_AMVMaterialList.size(); ++i)
        if (m_AMVMaterialList[i] == material)
            return i;
    m_AMVMaterialList.push_back(material);
    return m_AMVMaterialList.size() - 1;
}

namespace
{
bool sameBatch(const AMVRenderData& a, const AMVRenderData& b)
{
    const GFXPrimitiveParam& pa = a.m_primitiveParam;
    const GFXPrimitiveParam& pb = b.m_primitiveParam;
    // Written as a negated less-than so that a NaN depth never matches. Depths 1.0 and 1.000005
    // share a batch; 1.0 and 1.0001 do not.
    if (a.m_id != b.m_id || !(std::fabs(a.m_z - b.m_z) < 1e-5f) || a.m_viewMask != b.m_viewMask ||
        pa.m_renderInReflection != pb.m_renderInReflection || pa.m_useStaticFog != pb.m_useStaticFog)
        return false;
    // Fog colours count only when static fog is on; both sides already agree on that flag here.
    return !pa.m_useStaticFog || (pa.m_colorFog.m_r == pb.m_colorFog.m_r && pa.m_colorFog.m_g == pb.m_colorFog.m_g &&
                                  pa.m_colorFog.m_b == pb.m_colorFog.m_b && pa.m_colorFog.m_a == pb.m_colorFog.m_a);
}
} // namespace

void AnimManager::computeAnimMeshVertex(const AnimMeshVertex& mesh, const SingleAnimDataRuntime* begin,
                                        const SingleAnimDataRuntime* end, const AMVRenderData& data,
                                        const Transform3d& transform, f32, int is2D)
{
    AMVData& list = m_AMVData[is2D ? 1 : 0];
    AMVInfo* batch = nullptr;
    for (u32 i = list.m_begin; i < list.m_size && !batch; ++i)
        if (sameBatch(list.m_infoList[i].m_baseData, data))
            batch = &list.m_infoList[i];
    if (!batch)
    {
        // Storage grows only when this frame needs more batches than any before. The batch address
        // is taken after the resize, which may move the elements.
        if (list.m_infoList.size() <= list.m_size)
            list.m_infoList.resize(list.m_size + 1);
        batch = &list.m_infoList[list.m_size++];
        batch->m_baseData = data;
        // A reused batch still holds an earlier frame's elements; its mesh and jobs are kept for
        // reuse.
        batch->m_elementList.clear();
        batch->m_meshElmentCount.clear();
    }
    // For a newly opened batch this is already the request's own box, so growing it changes
    // nothing.
    AABB& box = batch->m_baseData.m_aabb;
    if (box.isValid())
        box.grow(data.m_aabb);
    else
        box = data.m_aabb;
    AMVInfoElement element;
    const Color& f = data.m_primitiveParam.m_colorFactor;
    element.m_colorFactor = SIMDSoftware::simd::loadXYZW(f.m_r, f.m_g, f.m_b, f.m_a);
    // The mesh is held by pointer, like the instances, so it must stay alive as long as they do.
    element.m_pAnimMeshVertex = &mesh;
    element.m_animListBegin = begin;
    element.m_animListEnd = end;
    element.m_transform = transform;
    // Colour and transform are stored per element, so requests differing only in those can share a
    // batch.
    element.m_sequence = m_AMVSequence++;
    batch->m_elementList.push_back(element);
}

void AnimManager::fillAnimMeshVertex()
{
    for (AMVData& list : m_AMVData)
        for (u32 i = 0; i < list.m_size; ++i)
        {
            AMVInfo& batch = list.m_infoList[i];
            // Sequence numbers are unique between resets, so the unstable std::sort still gives
            // one definite order.
            if (batch.m_baseData.m_sortElements && batch.m_elementList.size() >= 2)
                std::sort(batch.m_elementList.begin(), batch.m_elementList.end(),
                          [](const AMVInfoElement& a, const AMVInfoElement& b) { return a.m_sequence < b.m_sequence; });
            batch.computeMeshListJobbed();
            if (batch.m_baseData.m_id < m_AMVMaterialList.size())
            {
                const GFX_MATERIAL& material = m_AMVMaterialList[batch.m_baseData.m_id];
                if (batch.m_mesh.m_materialList.empty())
                    batch.m_mesh.m_materialList.push_back(material);
                else
                    batch.m_mesh.m_materialList[0] = material;
                batch.m_mesh.addPassFilterFlag(material, batch.m_mesh.getCommonParam().m_gfxOccludeInfo);
            }
            batch.m_mesh.setCommonParam(batch.m_baseData.m_primitiveParam);
        }
    for (AMVData& list : m_AMVData)
        for (u32 i = 0; i < list.m_size; ++i)
        {
            AMVInfo& batch = list.m_infoList[i];
            // Unlocking waits until every batch of both lists has been computed. Clearing the
            // pointer prevents a second unlock.
            if (batch.m_lockedPtr)
                batch.m_mesh.UnlockVertexBuffer();
            batch.m_lockedPtr = nullptr;
        }
}

void AnimManager::animMeshVertexStart(int force)
{
    // If nothing was drawn since the last reset, the queued batches stay and new requests join
    // them.
    if (!m_needReinit && !force)
        return;
    // Only the counts are reset; the batches remain allocated for reuse by position.
    for (AMVData& list : m_AMVData)
        list.m_begin = list.m_size = 0;
    m_needReinit = false;
    m_AMVSequence = 0;
}

namespace
{
// A new data object loaded by the shared loader, or null (deleted) when the
// load failed.
template <typename T>
T* loadData(const Path& path, const Platform& platform, int canLoadBin)
{
    T* data = new (MemoryId::mId_Animation) T();
    if (data->loadFile(path, platform, canLoadBin, 1))
        return data;
    deleteCategory(data);
    return nullptr;
}
} // namespace

bool AnimManager::loadAnimSkeleton(AnimSkeletonResource* res, const Path& path, const Platform& platform, int canLoadBin)
{
    // Uses the caller's platform, whereas the patch bank and track loaders take the current one.
    res->m_pOwnerData = loadData<AnimSkeleton>(path, platform, canLoadBin);
    return res->m_pOwnerData != nullptr;
}

bool AnimManager::loadAnimPatchBank(AnimPatchBankResource* res, const Path& path, int canLoadBin)
{
    res->m_pOwnerData = loadData<AnimPatchBank>(path, Platform::current(), canLoadBin);
    return res->m_pOwnerData != nullptr;
}

bool AnimManager::loadAnimTrack(AnimTrackResource* res, const Path& path, int canLoadBin)
{
    res->m_trackPtr = loadData<AnimTrack>(path, Platform::current(), canLoadBin);
    return res->m_trackPtr != nullptr;
}

// Static, so it can run without a manager instance.
void AnimManager::registerResourceClasses()
{
    ResourceLoader::registerCreator(ResourceType_AnimTrack, &AnimTrackResource::create);
    ResourceLoader::registerCreator(ResourceType_AnimSkeleton, &AnimSkeletonResource::create);
    ResourceLoader::registerCreator(ResourceType_AnimPatchBank, &AnimPatchBankResource::create);
    ResourceLoader::registerCreator(ResourceType_AnimMeshVertex, &AnimMeshVertexResource::create);
    ResourceLoader::registerCreator(ResourceType_Mesh3D, &Mesh3DResource::create);
    ResourceLoader::registerCreator(ResourceType_Skeleton3D, &Skeleton3DResource::create);
    ResourceLoader::registerCreator(ResourceType_Animation3D, &Animation3DResource::create);
}

void AnimManager::AnimMeshVertexDraw(View& view)
{
    AMVData& list = m_AMVData[0];
    for (u32 i = list.m_begin; i < list.m_size; ++i)
    {
        AMVInfo& batch = list.m_infoList[i];
        // Batches are not consumed by drawing, so several views can each add the same ones.
        if (batch.m_baseData.m_viewMask & view.getMaskId())
            AddPrimitiveInZList<0>(view, &batch.m_mesh, batch.m_baseData.m_z + batch.m_epsilon, ObjectRef());
    }
    // Set even when no batch matched the view, so the next animMeshVertexStart still empties both
    // lists.
    m_needReinit = true;
}

void AnimManager::AnimMeshVertexDraw2D(View& view)
{
    AMVData& list = m_AMVData[1];
    for (u32 i = list.m_begin; i < list.m_size; ++i)
    {
        AMVInfo& batch = list.m_infoList[i];
        if (batch.m_baseData.m_viewMask & view.getMaskId())
            AddPrimitiveInZList<4>(view, &batch.m_mesh, batch.m_baseData.m_z, ObjectRef());
    }
    m_needReinit = true;
}

} // namespace QAN
