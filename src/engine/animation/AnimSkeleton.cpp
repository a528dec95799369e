/*
 * Holds a character's bones and turns local poses into world positions. Loading reads bones, rest
 * pose and polylines, then binds the polylines; ComputeBonesOrder and
 * ProcessMinimalBonesUpdateList build lists of pointers into m_BonesCurFrame, which must not be
 * resized while they are in use. For a pose, ComputeBonesGlobalPos comes first, then
 * ComputeBonesEnd, which needs its m_CosSin, and then Scale, Rotate, SwapHorizontal and Translate
 * adjust the result. These four leave local values and angles alone, so running
 * ComputeBonesGlobalPos again discards their effect on the positions.
 */
#include "engine/animation/AnimSkeleton.h"

#include "core/Log.h"
#include "core/archive/ArchiveLinker.h"
#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"
#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "engine/animation/AnimPolylineBank.h"

namespace QAN
{

// Copied into each skeleton as it is constructed, so it has to be set before that; a later change
// does not reach existing skeletons.
AnimationSerialize::CookCallback AnimSkeleton::m_funcCookerSkeleton = nullptr;

namespace
{
constexpr u32 BoneMinBytes = 4 + 4 + 1 + 4 + 4; // link, name, flags, id count, parent
constexpr u32 RestRecordBytes = 40;             // ten f32
constexpr u32 SubSkeletonMinBytes = 4;          // byte count

} // namespace

AnimSkeleton::AnimSkeleton()
{
    m_cookCallback = m_funcCookerSkeleton;
}

AnimSkeleton::~AnimSkeleton()
{
    clear();
}

void AnimSkeleton::clear()
{
    for (AnimBone& bone : m_BonesCurFrame)
        bone.m_PatchPointsPtr.clear();
    m_BonesCurFrame.clear();
    m_BonesTPauseDyn.clear();
    m_SubSkeletonConfig.clear();
    // These two lists point into m_BonesCurFrame and would dangle if they outlived its contents.
    m_BonesOrdered.clear();
    m_BonesMinimumUpdateOrdered.clear();
    m_NameToBone.clear();
    m_UIDToBone.clear();
    m_NameToSubSkeleton.clear();
    m_flushTime = 0;
    deleteCategory(m_PolylineBank);
    m_PolylineBank = nullptr;
}

bool AnimSkeleton::serializeBoneList(ArchiveMemory& archive, vector<AnimBone>& bones)
{
    // Sized once before any bone is read: the linker holds their addresses.
    if (!serializeAnimList(archive, bones, BoneMinBytes, [&](AnimBone& bone) {
            bone.serialize(archive);
            return true;
        }))
        return false;
    if (!archive.isReading())
        return true;
    ArchiveLinker* linker = archive.getLinker();
    // Parents are resolved in a second pass because a bone may name one that stands later in the
    // list.
    for (AnimBone& bone : bones)
    {
        if (bone.m_parentLinkId == 0)
            continue;
        const s32 parent = linker ? animElementIndex(bones, linker->getLink(bone.m_parentLinkId)) : -1;
        if (parent < 0)
        {
            QAN_LOG_WARNING("AnimSkeleton: bone 0x%08X names an unknown parent id %u", bone.m_Name.getId(),
                            bone.m_parentLinkId);
            return false;
        }
        bone.m_BoneParent = &bones[u32(parent)];
    }
    return true;
}

bool AnimSkeleton::serializeRestPose(ArchiveMemory& archive, vector<AnimBoneDyn>& pose, u32 boneCount)
{
    u32 count = pose.size();
    if (!archive.serializeCount(count, RestRecordBytes))
        return false;
    if (archive.isReading())
    {
        // A pose entry per bone is what every user indexes by.
        if (count != boneCount)
        {
            QAN_LOG_WARNING("AnimSkeleton: %u rest-pose records for %u bones", count, boneCount);
            return false;
        }
        pose.clear();
        pose.resize(count);
    }
    for (AnimBoneDyn& d : pose)
    {
        if (archive.isReading())
            d = AnimBoneDyn();
        archive.serialize(d.m_Pos.m_x);
        archive.serialize(d.m_Pos.m_y);
        archive.serialize(d.m_Angle);
        archive.serialize(d.m_PosLocal.m_x);
        archive.serialize(d.m_PosLocal.m_y);
        archive.serialize(d.m_AngleLocal);
        archive.serialize(d.m_Zorder);
        archive.serialize(d.m_Scale.m_x);
        archive.serialize(d.m_Scale.m_y);
        archive.serialize(d.m_Alpha);
    }
    return !archive.hasError();
}

bool AnimSkeleton::serialize(ArchiveMemory& archive, int)
{
    if (!archive.isReading())
        return serializeBody(archive) && !archive.hasError();
    // Reading replaces the old content, and the second clear below drops a half-read skeleton,
    // including a bank already allocated, so a failed read leaves no bones behind.
    clear();
    if (serializeBody(archive) && !archive.hasError())
    {
        ComputePolylineFile();
        return true;
    }
    clear();
    return false;
}

bool AnimSkeleton::serializeBody(ArchiveMemory& archive)
{
    Versioning::serializeVersion(archive, Version);
    if (!m_NameToBone.serialize(archive) || !m_UIDToBone.serialize(archive) || !m_NameToSubSkeleton.serialize(archive))
        return false;
    if (!serializeBoneList(archive, m_BonesCurFrame))
        return false;
    if (!serializeRestPose(archive, m_BonesTPauseDyn, m_BonesCurFrame.size()))
        return false;
    u32 subCount = m_SubSkeletonConfig.size();
    if (!archive.serializeCount(subCount, SubSkeletonMinBytes))
        return false;
    if (archive.isReading())
        m_SubSkeletonConfig.resize(subCount);
    for (SafeArray<char>& config : m_SubSkeletonConfig)
    {
        u32 bytes = config.size();
        if (!archive.serializeCount(bytes, 1))
            return false;
        if (archive.isReading())
            config.resize(bytes);
        if (bytes != 0)
            archive.serializeBuffer(config.data(), bytes);
    }
    archive.serialize(m_flushTime);
    u32 hasPolylines = m_PolylineBank ? 1u : 0u;
    archive.serialize(hasPolylines);
    if (archive.hasError())
        return false;
    if (hasPolylines == 0)
        return true;
    // The bank is stored in the member before it is read, so that clear can delete it if reading
    // fails.
    if (archive.isReading())
        m_PolylineBank = new (MemoryId::mId_Animation) AnimPolylineBank();
    return m_PolylineBank->serialize(archive, 0);
}

// The order matters: resolvePtr falls back on the root, which is the first ordered bone, and the
// minimal list is built by walking up from the bones the points were bound to.
void AnimSkeleton::postProcess(const Path&, const Platform&, int)
{
    ComputeBonesOrder();
    if (m_PolylineBank)
        m_PolylineBank->resolvePtr(this);
    ProcessMinimalBonesUpdateList();
}

int AnimSkeleton::getBoneIndex(const StringID& name) const
{
    const s32 at = m_NameToBone.find(name.getId());
    if (at < 0)
        return -1;
    const int index = m_NameToBone.getAt(u32(at));
    // A map entry past the bones names nothing a pose can hold.
    return index >= 0 && u32(index) < m_BonesCurFrame.size() ? index : -1;
}

int AnimSkeleton::getRootIndex()
{
    // Built on demand, because serialize binds the polylines, and may need the root for that,
    // before postProcess has run.
    if (m_BonesOrdered.empty())
        ComputeBonesOrder();
    return m_BonesOrdered.empty() ? -1 : m_BonesOrdered[0]->m_index;
}

bool AnimSkeleton::getPolyline(StringID name, AnimPolyline*& _pPolyline) const
{
    if (!m_PolylineBank)
        return false;
    const s32 at = m_PolylineBank->m_NameToPolyline.find(name.getId());
    if (at < 0)
        return false;
    const int index = m_PolylineBank->m_NameToPolyline.getAt(u32(at));
    if (index < 0 || u32(index) >= m_PolylineBank->m_PolylineList.size())
        return false;
    _pPolyline = &m_PolylineBank->m_PolylineList[u32(index)];
    return true;
}

void AnimSkeleton::ComputePolylineFile()
{
    if (m_PolylineBank)
        m_PolylineBank->resolvePtr(this);
}

void AnimSkeleton::SetTPause(SafeArray<AnimBoneDyn>* dyn) const
{
    if (!dyn || dyn->empty())
        return;
    const u32 n = dyn->size() < m_BonesTPauseDyn.size() ? dyn->size() : m_BonesTPauseDyn.size();
    for (u32 i = 0; i < n; ++i)
        (*dyn)[i] = m_BonesTPauseDyn[i];
}

void AnimSkeleton::ComputeBonesOrder()
{
    const u32 count = m_BonesCurFrame.size();
    m_BonesOrdered.clear();
    vector<u8> visited;
    visited.resize(count);
    for (u32 i = 0; i < count; ++i)
    {
        // The ancestor walk turns a parent pointer into a place in visited through m_index, so
        // every index has to be set before it starts.
        m_BonesCurFrame[i].m_index = int(i);
        visited[i] = 0;
    }
    for (u32 i = 0; i < count; ++i)
    {
        if (visited[i])
            continue;
        visited[i] = 1;
        // Each ancestor is inserted at this fixed place, pushing the nearer ones back. If bone 0
        // has parent 2 and bones 1 and 2 have none, bone 0 is added, 2 goes in front of it, and 1
        // follows: 2, 0, 1.
        const u32 at = m_BonesOrdered.size();
        m_BonesOrdered.push_back(&m_BonesCurFrame[i]);
        // The unvisited ancestors go in front of the bone, outermost first.
        for (AnimBone* parent = m_BonesCurFrame[i].m_BoneParent; parent; parent = parent->m_BoneParent)
        {
            const u32 p = u32(parent->m_index);
            // A visited ancestor was placed earlier, so the walk can stop; this also ends it when
            // the parents form a loop.
            if (visited[p])
                break;
            visited[p] = 1;
            m_BonesOrdered.push_back(nullptr);
            for (u32 k = m_BonesOrdered.size() - 1; k > at; --k)
                m_BonesOrdered[k] = m_BonesOrdered[k - 1];
            m_BonesOrdered[at] = parent;
        }
    }
    for (u32 k = 0; k < m_BonesOrdered.size(); ++k)
    {
        // Slot 0 is what getRootIndex, Rotate and the minimal list take as the root. The named
        // bone and the one in slot 0 trade places; with no bone of that name the first one stays.
        if (m_BonesOrdered[k]->m_Name.getId() == RootNameId)
        {
            AnimBone* first = m_BonesOrdered[0];
            m_BonesOrdered[0] = m_BonesOrdered[k];
            m_BonesOrdered[k] = first;
            break;
        }
    }
    for (u32 k = 0; k < m_BonesOrdered.size(); ++k)
        m_BonesOrdered[k]->m_OrderedIndex = int(k);
}

void AnimSkeleton::ProcessMinimalBonesUpdateList()
{
    m_BonesMinimumUpdateOrdered.clear();
    if (m_BonesOrdered.empty())
        ComputeBonesOrder();
    if (m_BonesOrdered.empty())
        return;
    AnimBone* root = m_BonesOrdered[0];
    m_BonesMinimumUpdateOrdered.push_back(root);
    root->m_PatchFlags |= AnimBone::MinimalUpdateFlag;
    if (!m_PolylineBank)
        return;
    for (const AnimPolyline& polyline : m_PolylineBank->m_PolylineList)
    {
        for (const AnimPolylinePoint& point : polyline.m_PolylinePointList)
        {
            // New bones go in at this place, so ancestors end up before the bone. With root R in
            // the list and a point on C, whose parent B hangs from R, the list grows from R to R,
            // C and then to R, B, C.
            const u32 at = m_BonesMinimumUpdateOrdered.size();
            // A flagged bone, such as the root, ends the walk, so ancestors shared between points
            // are added once.
            for (AnimBone* bone = point.m_BonePtr; bone && !(bone->m_PatchFlags & AnimBone::MinimalUpdateFlag);
                 bone = bone->m_BoneParent)
            {
                bone->m_PatchFlags |= AnimBone::MinimalUpdateFlag;
                m_BonesMinimumUpdateOrdered.push_back(nullptr);
                for (u32 k = m_BonesMinimumUpdateOrdered.size() - 1; k > at; --k)
                    m_BonesMinimumUpdateOrdered[k] = m_BonesMinimumUpdateOrdered[k - 1];
                m_BonesMinimumUpdateOrdered[at] = bone;
            }
        }
    }
}

// Runs fn on the selected dynamic bones. The minimal list is not built here: while it is empty, a
// minimal call touches no bone. Its indices are checked because the caller's array may be shorter
// than the skeleton.
template <typename Fn>
void AnimSkeleton::forEachBone(SafeArray<AnimBoneDyn>* dyn, int minimal, Fn&& fn)
{
    if (minimal)
    {
        for (AnimBone* bone : m_BonesMinimumUpdateOrdered)
        {
            if (u32(bone->m_index) < dyn->size())
                fn((*dyn)[u32(bone->m_index)]);
        }
        return;
    }
    for (u32 i = 0; i < dyn->size(); ++i)
        fn((*dyn)[i]);
}

void AnimSkeleton::ComputeBonesGlobalPos(SafeArray<AnimBoneDyn>* _dyn, int _minimalBonesUpdate)
{
    if (m_BonesOrdered.empty())
        ComputeBonesOrder();
    const SafeArray<AnimBone*>& order = _minimalBonesUpdate ? m_BonesMinimumUpdateOrdered : m_BonesOrdered;
    const u32 size = _dyn->size();
    for (AnimBone* bone : order)
    {
        if (u32(bone->m_index) >= size)
            continue;
        AnimBoneDyn& d = (*_dyn)[u32(bone->m_index)];
        const AnimBone* parentBone = bone->m_BoneParent;
        // The child reads its parent's m_Pos, m_Angle and m_CosSin as they stand, so the parent
        // has to come earlier in the order.
        if (parentBone && u32(parentBone->m_index) < size)
        {
            const AnimBoneDyn& p = (*_dyn)[u32(parentBone->m_index)];
            // The parent's scale stretches the child's offset but is not passed on into the
            // child's own scale. With the parent at (1, 0), scale (2, 1), c = 0, s = 1 and local
            // offset (1, 0), x is 2 and the position becomes (1, -2).
            const f32 x = d.m_PosLocal.m_x * p.m_Scale.m_x;
            const f32 y = d.m_PosLocal.m_y * p.m_Scale.m_y;
            const f32 c = p.m_CosSin.m_x;
            const f32 s = p.m_CosSin.m_y;
            d.m_Pos = p.m_Pos + Vec2d(x * c + y * s, y * c - x * s);
            d.m_Angle = p.m_Angle + d.m_AngleLocal;
        }
        else
        {
            d.m_Pos = d.m_PosLocal;
            d.m_Angle = d.m_AngleLocal;
        }
        Vec2d::CosSinOpt(&d.m_CosSin, d.m_Angle);
    }
}

void AnimSkeleton::ComputeBonesEnd(SafeArray<AnimBoneDyn>* _dyn, int _flipY, int _minimalBonesUpdate)
{
    forEachBone(_dyn, _minimalBonesUpdate, [_flipY](AnimBoneDyn& d) {
        // The axis keeps the sign of the length, so a negative scale x points it the other way,
        // while m_XAxeLenght takes the absolute value.
        const f32 length = d.m_Scale.m_x;
        d.m_XAxe = Vec2d(length * d.m_CosSin.m_x, -length * d.m_CosSin.m_y);
        d.m_XAxeLenght = f32_Abs(length);
        if (_flipY)
        {
            // Mirrors about y = 0.5, so 0.25 becomes 0.75; the axis is a direction and only
            // changes sign. This has to wait until the positions are computed, since children
            // derive theirs from the parent's m_Pos.
            d.m_Pos.m_y = 1.f - d.m_Pos.m_y;
            d.m_XAxe.m_y = -d.m_XAxe.m_y;
        }
    });
}

void AnimSkeleton::Scale(SafeArray<AnimBoneDyn>* _dyn, const Vec2d& _scale, AnimGlobalData& g, int _minimalBonesUpdate)
{
    if (_scale.m_x == 1.f && _scale.m_y == 1.f)
        return;
    // One negative factor mirrors the picture; two amount to a half turn and do not.
    if (_scale.m_x * _scale.m_y < 0.f)
        g.m_mirror = !g.m_mirror;
    g.m_origin *= _scale;
    g.m_xAxis *= _scale;
    g.m_yAxis *= _scale;
    // Patch and polyline points divide the axis by this length and multiply
    // back, so it takes the scale vector's length, not |scale.x|.
    const f32 lengthFactor = f32_Sqrt(_scale.sqrnorm());
    forEachBone(_dyn, _minimalBonesUpdate, [&](AnimBoneDyn& d) {
        d.m_Pos *= _scale;
        d.m_XAxe *= _scale;
        d.m_XAxeLenght *= lengthFactor;
    });
}

void AnimSkeleton::Rotate(SafeArray<AnimBoneDyn>* _dyn, f32 _angle, AnimGlobalData& g, int _minimalBonesUpdate)
{
    if (_angle == 0.f)
        return;
    if (m_BonesOrdered.empty())
        ComputeBonesOrder();
    Vec2d cs;
    Vec2d::CosSinOpt(&cs, _angle);
    // Turns (1, 0) into (0, 1) for cosine 0 and sine 1, the opposite sense to
    // ComputeBonesGlobalPos, which would give (0, -1).
    auto turn = [&cs](const Vec2d& v) {
        return Vec2d(v.m_x * cs.m_x - v.m_y * cs.m_y, v.m_x * cs.m_y + v.m_y * cs.m_x);
    };
    g.m_origin = turn(g.m_origin);
    g.m_xAxis = turn(g.m_xAxis);
    g.m_yAxis = turn(g.m_yAxis);
    // The pivot is a copy because the loop below also rewrites the root bone's own position.
    Vec2d pivot(0.f, 0.f);
    if (!m_BonesOrdered.empty() && u32(m_BonesOrdered[0]->m_index) < _dyn->size())
        pivot = (*_dyn)[u32(m_BonesOrdered[0]->m_index)].m_Pos;
    const bool aboutOrigin = pivot.sqrnorm() < 1e-5f;
    forEachBone(_dyn, _minimalBonesUpdate, [&](AnimBoneDyn& d) {
        d.m_Pos = aboutOrigin ? turn(d.m_Pos) : pivot + turn(d.m_Pos - pivot);
        d.m_XAxe = turn(d.m_XAxe);
    });
}

void AnimSkeleton::SwapHorizontal(SafeArray<AnimBoneDyn>* _dyn, AnimGlobalData& g, int _minimalBonesUpdate)
{
    g.m_origin.m_x = -g.m_origin.m_x;
    g.m_xAxis.m_x = -g.m_xAxis.m_x;
    g.m_yAxis.m_x = -g.m_yAxis.m_x;
    // Mirroring reverses the side the perpendicular of an axis points to; through m_mirror
    // AnimPolylinePoint turns its y offset back to match. Two swaps cancel out.
    g.m_mirror = !g.m_mirror;
    forEachBone(_dyn, _minimalBonesUpdate, [](AnimBoneDyn& d) {
        d.m_Pos.m_x = -d.m_Pos.m_x;
        d.m_XAxe.m_x = -d.m_XAxe.m_x;
    });
}

void AnimSkeleton::Translate(SafeArray<AnimBoneDyn>* _dyn, const Vec2d& _move, AnimGlobalData& g, int _minimalBonesUpdate)
{
    if (_move.m_x == 0.f && _move.m_y == 0.f)
        return;
    // All three take the move, so the differences between them stay the same; a bone's m_XAxe is a
    // direction and is left alone.
    g.m_origin += _move;
    g.m_xAxis += _move;
    g.m_yAxis += _move;
    forEachBone(_dyn, _minimalBonesUpdate, [&_move](AnimBoneDyn& d) { d.m_Pos += _move; });
}

} // namespace QAN
