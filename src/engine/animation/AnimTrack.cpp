/*
 * Reads, writes and samples animation tracks. A read first empties the track, then takes in the
 * body and checks that every bone's key range lies inside the arrays all bones share. Position,
 * angle and scale keys arrive either plain or as one compressed block, and sampling works on the
 * plain array only. ComputeAnimFrame samples bone by bone through fillTrackAtIndex, which keeps
 * three decoded keys per bone in the caller's cache, and blends the result into the dynamic bones.
 * The searches by frame rely on keys and records being sorted by frame.
 */
#include "engine/animation/AnimTrack.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/memory/WII/MEM_Manager.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/Easing.h"
#include "engine/file/FileManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QAN
{

// Each track copies this callback when it is constructed, so setting it later does not reach
// tracks that already exist.
AnimationSerialize::CookCallback AnimTrack::m_funcCookerTrack = nullptr;

namespace
{
// Smallest records, so counts are checked against the bytes left before
// anything is allocated.
constexpr u32 BMLMinBytes = 8;          // frame, ref count
constexpr u32 RefBytes = 8;             // bank, patch
constexpr u32 ZALBytes = 8;             // frame, depth, alpha
constexpr u32 PolylineMinBytes = 8;     // frame, id count
constexpr u32 BoneBytes = 8;            // four u16
constexpr u32 FrameEventsMinBytes = 8;  // frame, event count
constexpr u32 EventMinBytes = 20;       // type code and the shortest body
constexpr u32 SoundBytes = 12;          // name, ratio, bone
constexpr u32 PointBytes = 8;           // x, y
constexpr u32 BankRefMinBytes = 4 + Path::ArchiveMinBytes;

// The fields here make up one plain key record. PASRecordBytes has to agree with them, as it is
// used both to check the count and to work out how many keys a compressed track holds.
void serializePAS(ArchiveMemory& archive, AnimTrackBonePAS& key)
{
    archive.serialize(key.m_frame);
    archive.serialize(key.m_AngleLocal);
    archive.serialize(key.m_PosLocalX);
    archive.serialize(key.m_PosLocalY);
    archive.serialize(key.m_ScaleX);
    archive.serialize(key.m_ScaleY);
    archive.serialize(key.m_easingType);
    // A curve number past the table would call through nothing.
    if (archive.isReading())
        key.m_easingType = Easing::sanitize(key.m_easingType);
}

// The key arrays prefer the second heap, as on the console.
class ScopedHeapChoice
{
public:
    // Paired with the pop in the destructor, so every early return of serializeKeys restores the
    // previous heap choice.
    explicit ScopedHeapChoice(u32 flag) { MEM_M_PushExt(flag); }
    ~ScopedHeapChoice() { MEM_M_PopExt(); }
    // A copy would pop a second time for a single push.
    ScopedHeapChoice(const ScopedHeapChoice&) = delete;
    ScopedHeapChoice& operator=(const ScopedHeapChoice&) = delete;
};
} // namespace

// Each event is stored as its type code followed by its body. The code has to come first, because
// reading needs it to create the right object before that object can read itself.
bool AnimTrackFrameEvents::serialize(ArchiveMemory& archive)
{
    archive.serialize(m_frame);
    u32 count = m_frameEvents.size();
    if (!archive.serializeCount(count, EventMinBytes))
        return false;
    if (!archive.isReading())
    {
        for (u32 i = 0; i < count; ++i)
        {
            s32 type = m_frameEvents[i]->getEvtType();
            archive.serialize(type);
            m_frameEvents[i]->serialize(archive);
        }
        return !archive.hasError();
    }
    m_frameEvents.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        s32 type = 0;
        archive.serialize(type);
        AnimMarkerEvent* event = archive.hasError() ? nullptr : AnimMarkerEvent::createEvent(type);
        if (!event)
        {
            // Its body's length is unknown: the rest of the file cannot be read.
            if (!archive.hasError())
                QAN_LOG_WARNING("AnimTrack: unknown marker type %d at frame %g", int(type), double(m_frame));
            return false;
        }
        event->serialize(archive);
        // Stored before the error check, so that an event whose body was cut short is already
        // owned by the list and gets deleted by the track's clear().
        m_frameEvents.push_back(event);
        if (archive.hasError())
            return false;
    }
    return true;
}

AnimTrack::AnimTrack()
{
    m_bounding.invalidate();
    m_scissor.invalidate();
    m_cookCallback = m_funcCookerTrack;
}

AnimTrack::~AnimTrack()
{
    reset();
}

// Frees the marker events, which the track owns, and the compressed block. The plain keys stay;
// freePlainKeys releases those.
void AnimTrack::clear()
{
    for (AnimTrackFrameEvents& frame : m_eventList)
    {
        for (u32 i = 0; i < frame.m_frameEvents.size(); ++i)
            deleteCategory(frame.m_frameEvents[i]);
        // Drops the pointers along with their storage, so no entry to a deleted event remains.
        frame.m_frameEvents.setCapacity(0);
    }
    m_eventList.clear();
    Memory::free(m_compressedTrackListPAS);
    m_compressedTrackListPAS = nullptr;
}

void AnimTrack::freePlainKeys()
{
    Memory::free(m_trackListPAS.m_data);
    // Pointer, count and capacity are reset together. Sampling compares against the count, so with
    // 0 here it does not touch the freed keys.
    m_trackListPAS = AnimTrackPASArray();
}

// Brings the track back to its empty state. It serves the destructor, the start of a read and a
// failed read, so half-read data does not survive. The cook callback is kept.
void AnimTrack::reset()
{
    // The key cache must not keep a track that goes away or changes.
    if (AnimManager* manager = AnimManager::getptr())
        manager->forgetTrack(this);
    clear();
    freePlainKeys();
    m_endFrame = 0.f;
    m_bounding.invalidate();
    m_scissor.invalidate();
    m_tags = 0;
    m_skeletonPath = StringID();
    m_skeletonFlushTime = 0;
    m_patchBankPathList.setCapacity(0);
    m_bonesList.clear();
    m_trackListZAL.clear();
    m_bonesMaxAngle = m_bonesMaxPos = m_bonesMaxScale = 0.f;
    m_rootPos.clear();
    m_bmlList.clear();
    m_polylineList.clear();
    m_soundList.clear();
    m_trackListPASSize = 0;
    m_trackListPASCompressedSize = 0;
    m_keyDecodeFailed = false;
}

bool AnimTrack::serialize(ArchiveMemory& archive, int)
{
    if (!archive.isReading())
        return serializeBody(archive) && !archive.hasError();
    reset();
    // The range check comes last because it needs the key arrays as well as the bone list, and the
    // bones are read after the keys.
    if (serializeBody(archive) && !archive.hasError() && bonesInsideKeys())
        return true;
    reset();
    return false;
}

// Stores the uncompressed size, the compressed size, then either the raw block or a counted list
// of plain keys, and last the depth and alpha keys. A compressed size of 0 is what marks the plain
// form.
bool AnimTrack::serializeKeys(ArchiveMemory& archive)
{
    ScopedHeapChoice secondHeap(2);
    archive.serialize(m_trackListPASSize);
    // When writing, the stored size counts only while the block exists. After clear() has freed
    // the block the size may still be set, and writing it would announce bytes that do not follow.
    u32 compressedSize = archive.isReading() || m_compressedTrackListPAS ? m_trackListPASCompressedSize : 0;
    archive.serialize(compressedSize);
    if (archive.hasError())
        return false;
    if (compressedSize != 0)
    {
        // The block is exactly that many bytes, with no count of its own.
        if (archive.isReading())
        {
            // Tested before allocating, so a wrong size in the file cannot ask for more memory
            // than the file has bytes left.
            if (compressedSize > archive.getBytesLeft())
                return false;
            m_compressedTrackListPAS = static_cast<u8*>(Memory::mallocCategory(compressedSize, MemoryId::mId_Animation));
            if (!m_compressedTrackListPAS)
                return false;
            m_trackListPASCompressedSize = compressedSize;
        }
        archive.serializeBuffer(m_compressedTrackListPAS, compressedSize);
    }
    else
    {
        u32 count = m_trackListPAS.m_elemCount;
        if (!archive.serializeCount(count, PASRecordBytes))
            return false;
        if (archive.isReading() && count != 0)
        {
            m_trackListPAS.m_data = static_cast<AnimTrackBonePAS*>(
                    Memory::mallocCategory(size_t(count) * sizeof(AnimTrackBonePAS), MemoryId::mId_Animation));
            if (!m_trackListPAS.m_data)
                return false;
            // Set only once the memory is there, so a failed allocation leaves a count of 0 and
            // not a count without keys.
            m_trackListPAS.m_elemCount = m_trackListPAS.m_capacity = count;
        }
        for (u32 i = 0; i < count; ++i)
            serializePAS(archive, m_trackListPAS.m_data[i]);
    }
    return serializeAnimList(archive, m_trackListZAL, ZALBytes, [&](AnimTrackBoneZAL& key) {
        archive.serialize(key.m_frame);
        archive.serialize(key.m_Zorder);
        archive.serialize(key.m_Alpha);
        return true;
    });
}

// One routine serves both directions, so the order of the calls is the file format. Moving or
// adding a field shifts everything after it for existing tracks.
bool AnimTrack::serializeBody(ArchiveMemory& archive)
{
    // The version word is read and not compared: older tracks read the same.
    Versioning::serializeVersion(archive, Version);
    archive.serialize(m_endFrame);
    if (!serializeAnimList(archive, m_bmlList, BMLMinBytes, [&](AnimTrackBML& bml) {
            archive.serialize(bml.m_frame);
            return serializeAnimList(archive, bml.m_templateRefs, RefBytes, [&](TemplateRef& ref) {
                serializeAnimId(archive, ref.m_bankName);
                serializeAnimId(archive, ref.m_patchName);
                return true;
            });
        }))
        return false;
    if (!serializeKeys(archive))
        return false;
    // The ranges decodeKey needs to turn the 16-bit key values back into angles, positions and
    // scales.
    archive.serialize(m_bonesMaxAngle);
    archive.serialize(m_bonesMaxPos);
    archive.serialize(m_bonesMaxScale);
    if (!serializeAnimList(archive, m_polylineList, PolylineMinBytes, [&](AnimTrackPolyline& polyline) {
            archive.serialize(polyline.m_frame);
            return serializeAnimList(archive, polyline.m_polylineRefs, 4, [&](StringID& id) {
                serializeAnimId(archive, id);
                return true;
            });
        }))
        return false;
    if (!serializeAnimList(archive, m_bonesList, BoneBytes, [&](AnimTrackBonesList& bone) {
            archive.serialize(bone.m_trackPASIndex);
            archive.serialize(bone.m_trackPASSize);
            archive.serialize(bone.m_trackZALIndex);
            archive.serialize(bone.m_trackZALSize);
            return true;
        }))
        return false;
    if (!serializeAnimList(archive, m_eventList, FrameEventsMinBytes,
                       [&](AnimTrackFrameEvents& frame) { return frame.serialize(archive); }))
        return false;
    if (!serializeAnimList(archive, m_soundList, SoundBytes, [&](AnimTrackFrameSoundEvents& sound) {
            serializeAnimId(archive, sound.m_name);
            archive.serialize(sound.m_startRatio);
            archive.serialize(sound.m_parentBoneIndex);
            return true;
        }))
        return false;
    if (!serializeAnimList(archive, m_rootPos, PointBytes, [&](Vec2d& point) {
            archive.serialize(point.m_x);
            archive.serialize(point.m_y);
            return true;
        }))
        return false;
    serializeAnimBox(archive, m_bounding);
    serializeAnimBox(archive, m_scissor);
    if (!serializeReferences(archive))
        return false;
    archive.serialize(m_skeletonFlushTime);
    archive.serialize(m_tags);
    return !archive.hasError();
}

// Each reference is stored as an id followed by its path. Writing asks the manager for the path,
// and without a manager an empty path is written.
bool AnimTrack::serializeReferences(ArchiveMemory& archive)
{
    AnimManager* manager = AnimManager::getptr();
    auto pathOf = [manager](const StringID& id) { return manager ? manager->getPath(id) : Path(); };
    // Read paths are registered only once the whole track proved sound.
    vector<Path> readPaths;

    serializeAnimId(archive, m_skeletonPath);
    Path skeleton = archive.isReading() ? Path() : pathOf(m_skeletonPath);
    skeleton.serialize(archive);
    if (archive.hasError())
        return false;
    // The skeleton takes entry 0, which shifts the banks by one.
    readPaths.push_back(skeleton);

    u32 count = m_patchBankPathList.size();
    if (!archive.serializeCount(count, BankRefMinBytes))
        return false;
    if (archive.isReading())
        m_patchBankPathList.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        StringID id = archive.isReading() ? StringID() : m_patchBankPathList[i];
        serializeAnimId(archive, id);
        Path bank = archive.isReading() ? Path() : pathOf(id);
        bank.serialize(archive);
        if (archive.hasError())
            return false;
        if (archive.isReading())
        {
            m_patchBankPathList.push_back(id);
            readPaths.push_back(bank);
        }
    }
    if (archive.isReading() && manager)
    {
        manager->setPathStringID(readPaths[0], m_skeletonPath);
        // With three banks readPaths holds four entries, and bank 2 finds its path at entry 3.
        for (u32 i = 0; i < m_patchBankPathList.size(); ++i)
            manager->setPathStringID(readPaths[i + 1], m_patchBankPathList[i]);
    }
    return true;
}

bool AnimTrack::bonesInsideKeys() const
{
    // A compressed track has no plain keys to count yet, so the number comes from the uncompressed
    // size. fillTrackAtIndex tests again against the keys that are really present.
    const u32 pasCount = m_compressedTrackListPAS ? m_trackListPASSize / PASRecordBytes : m_trackListPAS.m_elemCount;
    const u32 zalCount = m_trackListZAL.size();
    for (const AnimTrackBonesList& bone : m_bonesList)
    {
        // The end of a range may equal the count: with 100 keys, 10 keys from index 90 pass and 10
        // from index 91 fail. One bad bone rejects the whole track.
        if (u32(bone.m_trackPASIndex) + bone.m_trackPASSize > pasCount
            || u32(bone.m_trackZALIndex) + bone.m_trackZALSize > zalCount)
        {
            QAN_LOG_WARNING("AnimTrack: a bone's keys lie outside the key arrays");
            return false;
        }
    }
    return true;
}

// Compares the skeleton file's write time with the one stored in the track. Any difference counts,
// including a file that is now older. Without both managers nothing can be compared and the answer
// is no.
bool AnimTrack::needRecook()
{
    AnimManager* manager = AnimManager::getptr();
    FileManager* files = FileManager::getptr();
    if (!manager || !files)
        return false;
    // Only ever an engine path under the file manager's roots.
    const Path skeleton = manager->getPath(m_skeletonPath);
    return files->getLastTimeWriteAccess(skeleton) != m_skeletonFlushTime;
}

// Appends the events with from <= frame < to and returns how many were added; the list is not
// emptied first. As the end is excluded, calls for 0 to 5 and then 5 to 10 deliver an event at
// frame 5 once, in the second call. The pointers still belong to the track and die with its
// events.
u32 AnimTrack::GetEvents(f32 from, f32 to, SafeArray<const AnimMarkerEvent*>& eventList, int allEvents) const
{
    const u32 records = m_eventList.size();
    u32 first = 0;
    while (first < records && m_eventList[first].m_frame < from)
        ++first;
    if (first == records || m_eventList[first].m_frame > to)
        return 0;
    u32 last = first;
    while (last < records && m_eventList[last].m_frame < to)
        ++last;
    u32 added = 0;
    for (u32 r = first; r < last; ++r)
    {
        const SafeArray<AnimMarkerEvent*>& events = m_eventList[r].m_frameEvents;
        for (u32 i = 0; i < events.size(); ++i)
        {
            const AnimMarkerEvent* event = events[i];
            // With allEvents at 0, events of class AnimAnimationEvent are left out and do not
            // count in the result.
            if (allEvents || event->GetObjectClassCRC() != AnimAnimationEvent::GetClassCRCStatic())
            {
                eventList.push_back(event);
                ++added;
            }
        }
    }
    return added;
}

// Returns the frame of the first match in list order. Class and name must both agree, and -1 means
// there is no such event.
f32 AnimTrack::GetEventFrame(u32 classCRC, const StringID& name) const
{
    for (const AnimTrackFrameEvents& frame : m_eventList)
    {
        for (u32 i = 0; i < frame.m_frameEvents.size(); ++i)
        {
            const AnimMarkerEvent* event = frame.m_frameEvents[i];
            if (event->GetObjectClassCRC() == classCRC && event->m_Name == name)
                return frame.m_frame;
        }
    }
    return -1.f;
}

} // namespace QAN

namespace QAN
{

namespace
{
// The f32 nearest 1/255: alpha keys are stored × 255.
constexpr f32 AlphaScale = 0.003921569f;

// Both callers get here only with the index strictly between the two frames, so the divisor is not
// zero. The curve is that of the earlier key. For keys at 10 and 20, index 15 gives a factor of
// 0.5, and a linear curve from 0 to 4 gives 2.
void interpolate(const AnimTrackBonePASCut& c0, const AnimTrackBonePASCut& c1, f32 index, AnimTrackBone& out)
{
    const f32 factor = (index - c0.m_frame) / (c1.m_frame - c0.m_frame);
    const Easing::Functor ease(c0.m_easingType);
    out.m_PosLocal.m_x = ease(factor, c0.m_PosLocal.m_x, c1.m_PosLocal.m_x - c0.m_PosLocal.m_x, 1.f);
    out.m_PosLocal.m_y = ease(factor, c0.m_PosLocal.m_y, c1.m_PosLocal.m_y - c0.m_PosLocal.m_y, 1.f);
    out.m_AngleLocal = ease(factor, c0.m_AngleLocal, c1.m_AngleLocal - c0.m_AngleLocal, 1.f);
    out.m_Scale.m_x = ease(factor, c0.m_Scale.m_x, c1.m_Scale.m_x - c0.m_Scale.m_x, 1.f);
    out.m_Scale.m_y = ease(factor, c0.m_Scale.m_y, c1.m_Scale.m_y - c0.m_Scale.m_y, 1.f);
}

void take(const AnimTrackBonePASCut& c, AnimTrackBone& out)
{
    out.m_PosLocal = c.m_PosLocal;
    out.m_AngleLocal = c.m_AngleLocal;
    out.m_Scale = c.m_Scale;
}

// Whether a search hint lies in [first, last - 2]; any other value, however
// large, is ignored (no wrap-around).
bool hintInside(u32 hint, u32 first, u32 last) { return hint >= first && u64(hint) + 2 <= u64(last); }

// Narrows [begin, end] of one bone's keys to the pair around `frame`,
// starting from the hint when it lies inside (the depth-and-alpha search
// takes the hint's successor as end only when it is strictly after).
template <typename Key>
void searchKeys(const Key* keys, u32 hint, u32 frame, bool strictEnd, u32& begin, u32& end)
{
    // A hint can only narrow the range after the key frames confirm it, so an outdated one costs
    // extra steps but does not push the frame out of the range.
    if (hintInside(hint, begin, end))
    {
        if (keys[hint].m_frame <= frame)
            begin = hint;
        if (strictEnd ? keys[hint + 1].m_frame > frame : keys[hint + 1].m_frame >= frame)
            end = hint + 1;
    }
    // For keys at 0, 10, 20 and 30 and frame 15, the first center moves begin to 10 and the second
    // moves end to 20. Each round applies just one of the two tests, and center lies strictly
    // between the ends, so the loop finishes.
    while (end - begin > 1)
    {
        const u32 center = (begin + end) / 2;
        if (keys[center].m_frame < frame)
            begin = center;
        if (keys[center].m_frame >= frame)
            end = center;
    }
}

// The record in force at a frame: the last one at or before its rounded value.
template <typename Record>
const Record* recordAt(const vector<Record>& list, f32 frame)
{
    if (list.empty())
        return nullptr;
    // Rounds to the nearest whole frame: 4.4 looks up frame 4, 4.6 looks up frame 5.
    const f32 f = std::floor(frame + 0.5f);
    u32 begin = 0;
    u32 end = list.size() - 1;
    while (end - begin > 1)
    {
        const u32 mid = (begin + end) / 2;
        if (list[mid].m_frame > f)
            end = mid;
        else
            begin = mid;
    }
    // The loop leaves two candidates, so the later one is tried first. With a single record both
    // are the same. A frame before the first record matches neither and gives null.
    if (list[end].m_frame <= f)
        return &list[end];
    if (list[begin].m_frame <= f)
        return &list[begin];
    return nullptr;
}
} // namespace

// Key values are fractions of the track's maximum, in steps of 1/32768. A stored x of 16384 with a
// maximum position of 200 decodes to 100.
void AnimTrack::decodeKey(u32 keyIndex, AnimTrackBonePASCut& out) const
{
    const AnimTrackBonePAS& key = m_trackListPAS.m_data[keyIndex];
    out.m_frame = f32(key.m_frame);
    out.m_AngleLocal = f32(key.m_AngleLocal) * m_bonesMaxAngle / 32768.f;
    out.m_PosLocal = Vec2d(f32(key.m_PosLocalX) * m_bonesMaxPos / 32768.f, f32(key.m_PosLocalY) * m_bonesMaxPos / 32768.f);
    out.m_Scale = Vec2d(f32(key.m_ScaleX) * m_bonesMaxScale / 32768.f, f32(key.m_ScaleY) * m_bonesMaxScale / 32768.f);
    // The index counts from the start of the shared array, not from the bone's first key, so it
    // can serve directly as a search hint.
    out.OriginalTrackIndex = keyIndex;
    // Sanitized here as well, because a compressed block is read as raw bytes and does not pass
    // through serializePAS.
    out.m_easingType = Easing::sanitize(key.m_easingType);
}

// Samples one bone, first from the three cached keys and only then by search. The cache must point
// to three entries that stay with this bone between calls, and a negative frame marks an empty
// one. Returns false when the bone has no keys of either kind. Where just one kind is present, the
// other fields of the track are left as they came in.
bool AnimTrack::fillTrackAtIndex(AnimTrackBone& track, AnimTrackBonePASCut* cache, const AnimTrackBonesList& bone,
                                 f32 index)
{
    if (bone.m_trackPASSize == 0 && bone.m_trackZALSize == 0)
        return false;
    // Outside the u16 frame range (and NaN) the data means nothing: clamp.
    index = index > 0.f ? (index < MaxFrame ? index : MaxFrame) : 0.f;
    const u32 uIndex = u32(u16(index));
    // Comes before the key array is looked at, so whatever this call changes there is seen below.
    if (AnimManager* manager = AnimManager::getptr())
        manager->UseTrack(this);

    const u32 first = bone.m_trackPASIndex;
    // Wraps around when the bone has no such keys and starts at 0; the size test below keeps that
    // value from being used.
    const u32 last = first + bone.m_trackPASSize - 1u;
    // A compressed track whose keys are not installed samples no PAS keys.
    if (bone.m_trackPASSize > 0 && last < m_trackListPAS.m_elemCount)
    {
        const AnimTrackBonePAS* keys = m_trackListPAS.m_data;
        bool found = false;
        u32 hint = 0xFFFFFFFFu;
        // Three keys form two neighbouring pairs, so playback can move on from the first pair to
        // the second without a new search. If neither fits, the last index looked at becomes the
        // hint.
        for (u32 pair = 0; pair < 2 && !found; ++pair)
        {
            const AnimTrackBonePASCut& c0 = cache[pair];
            const AnimTrackBonePASCut& c1 = cache[pair + 1];
            hint = c0.OriginalTrackIndex;
            if (c0.m_frame < 0.f)
                break;
            if (c1.m_frame < 0.f)
            {
                // An empty second key means the first is the bone's last one, so its values hold
                // from there on.
                if (c0.m_frame <= index)
                {
                    take(c0, track);
                    found = true;
                }
                continue;
            }
            if (c0.m_frame <= index && index <= c1.m_frame)
            {
                // On an exact key frame the key is copied, so the easing curve has no influence
                // there.
                if (index == c0.m_frame)
                    take(c0, track);
                else if (index == c1.m_frame)
                    take(c1, track);
                else
                    interpolate(c0, c1, index, track);
                found = true;
            }
        }
        if (!found)
        {
            u32 begin = first;
            u32 end = last;
            searchKeys(keys, hint, uIndex, false, begin, end);
            u32 decoded = 0;
            // Stops at the bone's last key, because the next one belongs to another bone. For a
            // bone with keys 40 to 43 and begin at 42, keys 42 and 43 are decoded and the third
            // entry is marked empty.
            for (; decoded < 3 && begin + decoded <= last; ++decoded)
                decodeKey(begin + decoded, cache[decoded]);
            for (u32 e = decoded; e < 3; ++e)
                cache[e].m_frame = -1.f;
            const AnimTrackBonePASCut& c0 = cache[0];
            // With a single key both references name it. One of the first two tests below then
            // always holds, so interpolate does not divide by a zero distance.
            const AnimTrackBonePASCut& c1 = decoded >= 2 ? cache[1] : cache[0];
            if (c0.m_frame >= index)
                take(c0, track);
            else if (c1.m_frame <= index)
                take(c1, track);
            else
                interpolate(c0, c1, index, track);
        }
    }

    if (bone.m_trackZALSize > 0 && u32(bone.m_trackZALIndex) + bone.m_trackZALSize <= m_trackListZAL.size())
    {
        const AnimTrackBoneZAL* keys = m_trackListZAL.data();
        u32 begin = bone.m_trackZALIndex;
        u32 end = begin + bone.m_trackZALSize - 1u;
        searchKeys(keys, cache[0].OriginalTrackIndex, uIndex, true, begin, end);
        // This field is shared: decoding stores a PAS index in it, and this line replaces that
        // with a depth-and-alpha index. That works because searchKeys takes either number only as
        // a hint and checks it.
        cache[0].OriginalTrackIndex = begin;
        const AnimTrackBoneZAL& zb = keys[begin];
        const AnimTrackBoneZAL& ze = keys[end];
        // Before the first key and after the last one the values are held. In between, depth and
        // alpha are blended linearly, without an easing curve.
        if (f32(zb.m_frame) >= index)
        {
            track.m_Alpha = f32(zb.m_Alpha) * AlphaScale;
            track.m_Zorder = zb.m_Zorder;
        }
        else if (f32(ze.m_frame) <= index)
        {
            track.m_Alpha = f32(ze.m_Alpha) * AlphaScale;
            track.m_Zorder = ze.m_Zorder;
        }
        else
        {
            // Here the index lies strictly between the two frames, so the divisor is positive.
            // Alpha 0 at frame 10 and 255 at frame 20 give 127.5 at index 15, which scales to 0.5.
            const f32 factor = (index - f32(zb.m_frame)) / f32(int(ze.m_frame) - int(zb.m_frame));
            track.m_Zorder = zb.m_Zorder * (1.f - factor) + ze.m_Zorder * factor;
            track.m_Alpha = (f32(zb.m_Alpha) * (1.f - factor) + f32(ze.m_Alpha) * factor) * AlphaScale;
        }
    }
    return true;
}

// Blends this track onto what _dyn already holds, so the caller must set starting values first and
// several tracks can be applied in turn. Offsets, angles and alpha are added by weight, scales are
// multiplied. Only the main track contributes depth and decides the sign of the scale.
void AnimTrack::ComputeAnimFrame(AnimSkeleton* _skeleton, SafeArray<AnimBoneDyn>* _dyn,
                                 SafeArray<AnimTrackBonePASCut>& cache, f32 index, f32 percent, int isMain,
                                 const SafeArray<char>* _templateUsed, int minimalBonesUpdate)
{
    const u32 boneCount = std::min(_dyn->size(), m_bonesList.size());
    const auto sampleBone = [&](u32 i) {
        // Bone i owns cache entries 3i to 3i + 2. Bone 4 needs 12 to 14, so it is skipped when the
        // cache has fewer than 15.
        if (i >= boneCount || 3u * i + 3u > cache.size())
            return;
        // A bone beyond the end of the template list counts as unused.
        if (_templateUsed && (i >= _templateUsed->size() || (*_templateUsed)[i] == 0))
            return;
        AnimTrackBone track;
        if (!fillTrackAtIndex(track, &cache[3u * i], m_bonesList[i], index))
            return;
        AnimBoneDyn& d = (*_dyn)[i];
        // Full weight needs no power, and it multiplies by the signed scale directly.
        if (percent == 1.f)
        {
            d.m_PosLocal += track.m_PosLocal;
            d.m_AngleLocal += track.m_AngleLocal;
            d.m_Alpha += track.m_Alpha;
            d.m_Scale.m_x *= track.m_Scale.m_x;
            d.m_Scale.m_y *= track.m_Scale.m_y;
        }
        else
        {
            d.m_PosLocal += track.m_PosLocal * percent;
            d.m_AngleLocal += track.m_AngleLocal * percent;
            d.m_Alpha += track.m_Alpha * percent;
            // The weight is an exponent, so 0 gives the neutral factor 1, and a scale of 4 at
            // weight 0.5 gives 2. The absolute value is needed because a negative base with a
            // fractional exponent has no real result; the sign is dealt with below.
            d.m_Scale.m_x *= f32(std::pow(f64(std::fabs(track.m_Scale.m_x)), f64(percent)));
            d.m_Scale.m_y *= f32(std::pow(f64(std::fabs(track.m_Scale.m_y)), f64(percent)));
        }
        d.m_easingType = track.m_easingType;
        if (isMain)
        {
            d.m_Zorder += track.m_Zorder;
            // Afterwards the scale has the sign of the main track's own scale. At weight 0.5, a
            // track scale of -4 turns 1 into 2 above, and this step makes it -2.
            if (d.m_Scale.m_x * track.m_Scale.m_x < 0.f)
                d.m_Scale.m_x = -d.m_Scale.m_x;
            if (d.m_Scale.m_y * track.m_Scale.m_y < 0.f)
                d.m_Scale.m_y = -d.m_Scale.m_y;
        }
    };
    // Samples only the bones on the skeleton's minimum list. The others keep the values they came
    // in with.
    if (minimalBonesUpdate && _skeleton)
    {
        for (const AnimBone* bone : _skeleton->m_BonesMinimumUpdateOrdered)
            if (bone && bone->m_index >= 0)
                sampleBone(u32(bone->m_index));
        return;
    }
    for (u32 i = 0; i < boneCount; ++i)
        sampleBone(i);
}

// Null when the list is empty or the frame comes before the first record, so callers have to test
// the result. The polyline lookup below behaves the same.
const AnimTrackBML* AnimTrack::GetAnimBMLFrame(f32 frame) const { return recordAt(m_bmlList, frame); }

const AnimTrackPolyline* AnimTrack::GetAnimPolylineFrame(f32 frame) const { return recordAt(m_polylineList, frame); }

} // namespace QAN
