#include "engine/animation/AnimManager.h"

#include "core/misc/Platform.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimPatchBankResource.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimSkeletonResource.h"
#include "engine/animation/AnimTrackResource.h"
#include "engine/resources/ResourceLoader.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/memory/WII/MEM_Manager.h"
#include "core/system/csAutoLock.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/Easing.h"
#include "engine/display/Patch32Data.h"

#include <lzo/lzo1x.h>

namespace QAN
{

namespace
{
u16 readU16(const u8* p)
{
    return u16((p[0] << 8) | p[1]);
}

u32 readU32(const u8* p)
{
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

// The decoded block holds big-endian key records as the file does: each
// becomes a host key in place.
void keysFromBigEndian(u8* bytes, u32 count)
{
    for (u32 i = 0; i < count; ++i)
    {
        u8* p = bytes + i * AnimTrack::PASRecordBytes;
        AnimTrackBonePAS key;
        key.m_frame = readU16(p);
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
    out.u32v(manager.m_compressionCache.size());
    for (const CachedAnim& entry : manager.m_compressionCache)
        out.u32v(entry.m_track->getPASKeyCount());
}

AnimManager::~AnimManager()
{
    digest::removeFold(m_digestStream);
    // Tracks outliving the manager keep their decoded keys and free them
    // with their other lists.
    m_compressionCache.clear();
    deleteCategory(m_PData);
    csAutoLock lock(m_csIdToPath);
    m_idToPath.clear();
}

void AnimManager::setPathStringID(const Path& path, const StringID& id)
{
    csAutoLock lock(m_csIdToPath);
    m_idToPath[id] = path;
}

Path AnimManager::getPath(const StringID& id) const
{
    csAutoLock lock(m_csIdToPath);
    auto it = m_idToPath.find(id);
    return it == m_idToPath.end() ? Path() : it->second;
}

bool AnimManager::decodeKeys(AnimTrack& track)
{
    const u32 size = track.m_trackListPASSize;
    if (size == 0 || size % AnimTrack::PASRecordBytes != 0)
        return false;
    MEM_M_PushExt(1);
    u8* keys = static_cast<u8*>(Memory::mallocCategory(size, MemoryId::mId_Animation));
    MEM_M_PopExt();
    if (!keys)
        return false;
    lzo_uint decoded = size;
    const int result = lzo1x_decompress_safe(track.m_compressedTrackListPAS, track.m_trackListPASCompressedSize, keys,
                                             &decoded, nullptr);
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

void AnimManager::UseTrack(AnimTrack* track)
{
    if (!track || !track->m_compressedTrackListPAS || track->m_keyDecodeFailed)
        return;
    for (CachedAnim& entry : m_compressionCache)
    {
        if (entry.m_track == track)
        {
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
        if (m_animSyncroList[i].m_type == AnimData::anim_synchronize)
            m_animSyncroList.eraseNoOrder(i);
        else
            ++i;
    }
    m_animSyncroList.clear();

    for (u32 i = m_compressionCache.size(); i-- > 0;)
    {
        if (m_compressionCache[i].m_frameCounter != m_frameCounter)
        {
            dropKeys(*m_compressionCache[i].m_track);
            m_compressionCache[i] = m_compressionCache[m_compressionCache.size() - 1];
            m_compressionCache.pop_back();
        }
    }
    ++m_frameCounter;
}

void AnimManager::animMeshVertexStart(int)
{
    m_batchCount = 0;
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

void AnimManager::registerResourceClasses()
{
    ResourceLoader::registerCreator(ResourceType_AnimTrack, &AnimTrackResource::create);
    ResourceLoader::registerCreator(ResourceType_AnimSkeleton, &AnimSkeletonResource::create);
    ResourceLoader::registerCreator(ResourceType_AnimPatchBank, &AnimPatchBankResource::create);
    ResourceLoader::registerCreator(ResourceType_AnimMeshVertex, &AnimMeshVertexResource::create);
}

void AnimManager::AnimMeshVertexDraw(View&) {}

void AnimManager::AnimMeshVertexDraw2D(View&) {}

} // namespace QAN
