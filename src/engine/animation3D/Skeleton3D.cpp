/*
 * Reads and checks a bone hierarchy and turns local bone matrices into global ones. Reading
 * refuses fathers that form a cycle, which would keep the climbing loops in computeBone from
 * ending. The compute calls share the b_Computed flags: ComputeGlobal clears them and then visits
 * the bones, while computeBone takes a flagged father's matrix from the output as ready. As the
 * flags live in the bones, two computations on one skeleton must not overlap.
 */
#include "engine/animation3D/Skeleton3D.h"

#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"
#include "core/memory/MemoryId.h"

namespace QAN
{

namespace
{
// A name id and a father index of four bytes each, then sixteen floats: 72 bytes.
constexpr u32 BoneBytes = 8 + 64;
constexpr u32 PlineBytes = 8;
} // namespace

void Skeleton3D::clear()
{
    m_ListBones.clear();
    m_ListPlines.clear();
    m_edgeSkeleton.reset();
}

bool Skeleton3D::serialize(ArchiveMemory& archive, int)
{
    if (!archive.isReading())
        return serializeBody(archive);
    clear();
    // The size limit is tested before the forest walk, which casts bone positions to s32. A
    // refused file is cleared below, so no half-read skeleton remains.
    if (serializeBody(archive) && m_ListBones.size() <= MaxBones && fathersFormForest())
        return true;
    clear();
    return false;
}

bool Skeleton3D::serializeBody(ArchiveMemory& archive)
{
    // The version word is taken and not compared: older files share the layout.
    Versioning::serializeVersion(archive, Version);
    archive.serializeLink(this);
    if (!serializeAnimList(archive, m_ListBones, BoneBytes, [&](Bone& bone) {
            u32 id = bone.m_Name.getId();
            archive.serialize(id);
            bone.m_Name = StringID(id);
            archive.serialize(bone.m_Father);
            bone.m_Matrix.serialize(archive);
            return true;
        }))
        return false;
    if (!serializeAnimList(archive, m_ListPlines, PlineBytes, [&](Pline& pline) {
            u32 id = pline.m_Name.getId();
            archive.serialize(id);
            pline.m_Name = StringID(id);
            return serializeAnimList(archive, pline.m_BoneIndex, 4, [&](s32& index) {
                archive.serialize(index);
                return true;
            });
        }))
        return false;
    // The bone and index callbacks return true whatever they read; the archive's error state is
    // tested here, once for all of them.
    return m_edgeSkeleton.serialize(archive, MemoryId::mId_Mesh) && !archive.hasError();
}

bool Skeleton3D::fathersFormForest() const
{
    // Each chain is walked once: 1 marks the bones of the chain being walked,
    // 2 the bones already known to reach a root.
    const u32 count = m_ListBones.size();
    vector<u8> state;
    state.resize(count);
    // With fathers {1, 0} the walk from bone 0 marks 0 and 1, comes back to 0, finds a 1 and
    // refuses. With {-1, 0} the walk from bone 1 stops at bone 0, already a 2.
    for (u32 i = 0; i < count; ++i)
    {
        s32 at = s32(i);
        while (at != -1 && state[u32(at)] == 0)
        {
            state[u32(at)] = 1;
            const s32 father = m_ListBones[u32(at)].m_Father;
            if (father != -1 && (father < 0 || u32(father) >= count))
                return false;
            at = father;
        }
        if (at != -1 && state[u32(at)] == 1)
            return false;
        // Relabelling the chain keeps a later walk from taking these bones for its own and
        // reporting a false cycle.
        for (at = s32(i); at != -1 && state[u32(at)] == 1; at = m_ListBones[u32(at)].m_Father)
            state[u32(at)] = 2;
    }
    return true;
}

int Skeleton3D::getMaxBones() const
{
    const int bones = int(m_ListBones.size());
    if (m_edgeSkeleton.empty())
        return bones;
    // With 40 bones and a blob of 44 joints the answer is 44.
    const int joints = m_edgeSkeleton.readU16BE(SkeletonBlobHeader::NumJointsOffset);
    return joints > bones ? joints : bones;
}

int Skeleton3D::getBoneIndexByName(StringID name) const
{
    for (u32 i = 0; i < m_ListBones.size(); ++i)
        if (m_ListBones[i].m_Name == name)
            return int(i);
    return -1;
}

void Skeleton3D::InitLocal(vector<Matrix44>& out) const
{
    const u32 count = m_ListBones.size() < out.size() ? m_ListBones.size() : out.size();
    for (u32 i = 0; i < count; ++i)
        out[i] = m_ListBones[i].m_Matrix;
}

void Skeleton3D::computeBone(int index, const vector<Matrix44>* locals, vector<Matrix44>& out)
{
    auto computeOne = [&](s32 at) {
        Bone& bone = m_ListBones[u32(at)];
        const Matrix44& local = locals ? (*locals)[u32(at)] : bone.m_Matrix;
        if (bone.m_Father == -1)
            out[u32(at)] = local;
        else
            out[u32(at)].mul44(local, out[u32(bone.m_Father)]);
        bone.b_Computed = true;
    };
    // The ancestors first, without recursion so that a deep chain cannot
    // exhaust the stack: climb to the highest one not yet computed, compute
    // it, and again until the father is done.
    const s32 father = m_ListBones[u32(index)].m_Father;
    // For the chain 0, 1, 2, 3 with 0 as root and nothing computed, asking for bone 3 climbs from
    // 2 to 0, then from 2 to 1, then takes 2 itself; bone 3 comes last.
    while (father != -1 && !m_ListBones[u32(father)].b_Computed)
    {
        s32 at = father;
        while (m_ListBones[u32(at)].m_Father != -1 && !m_ListBones[u32(m_ListBones[u32(at)].m_Father)].b_Computed)
            at = m_ListBones[u32(at)].m_Father;
        computeOne(at);
    }
    computeOne(index);
}

// Clears no flags, so ancestors computed by an earlier call are taken from `out` as they stand; a
// new pose needs ComputeGlobal. A bad index or a short `out` changes nothing.
void Skeleton3D::ComputeGlobal_Bone(int index, vector<Matrix44>& out)
{
    if (index >= 0 && u32(index) < m_ListBones.size() && out.size() >= m_ListBones.size())
        computeBone(index, nullptr, out);
}

void Skeleton3D::ComputeGlobal_Bone(int index, const vector<Matrix44>& locals, vector<Matrix44>& out)
{
    if (index >= 0 && u32(index) < m_ListBones.size() && out.size() >= m_ListBones.size() &&
        locals.size() >= m_ListBones.size())
        computeBone(index, &locals, out);
}

void Skeleton3D::ComputeGlobal(vector<Matrix44>& out)
{
    for (Bone& bone : m_ListBones)
        bone.b_Computed = false;
    for (u32 i = 0; i < m_ListBones.size(); ++i)
        ComputeGlobal_Bone(int(i), out);
}

void Skeleton3D::ComputeGlobal(const vector<Matrix44>& locals, vector<Matrix44>& out)
{
    // Flags left set from an earlier pose would let a child be multiplied by a father's matrix not
    // yet updated.
    for (Bone& bone : m_ListBones)
        bone.b_Computed = false;
    for (u32 i = 0; i < m_ListBones.size(); ++i)
        ComputeGlobal_Bone(int(i), locals, out);
}

} // namespace QAN
