/*
 * Reads, links and places the patch points of one template. serialize resolves each point's bone
 * at once, because the bones come first in the record, but keeps the other references as link ids.
 * link then turns those ids into pointers while the bank's linker is still there. The pointers
 * lead into this template's own vectors, so those must not grow or shrink afterwards. Each frame
 * one of the two Compute methods looks up the dynamic bone of every point and has placePoint do
 * the geometry.
 */
#include "engine/animation/AnimTemplate.h"

#include "core/Log.h"
#include "core/archive/ArchiveLinker.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimationSerialize.h"

namespace QAN
{

namespace
{
constexpr u32 PatchPointBytes = 4 + 4 + 8 + 8 + 4 + 8 + 8; // link, index, uv, uv normal, bone, pos, normal
// A patch record grows by 4 bytes for each point id, so one with four points takes 9 + 16 = 25
// bytes.
constexpr u32 PatchMinBytes = 4 + 4 + 1;             // bank, template index, point count
} // namespace

bool AnimTemplate::serialize(ArchiveMemory& archive)
{
    // The bones must be read before the rest pose, which takes their count, and before the points,
    // which look up their bone in this list.
    if (!m_NameToBone.serialize(archive) || !AnimSkeleton::serializeBoneList(archive, m_BonesCurFrame))
        return false;
    if (!AnimSkeleton::serializeRestPose(archive, m_BonesCurFrameDyn, m_BonesCurFrame.size()))
        return false;
    ArchiveLinker* linker = archive.getLinker();
    const bool pointsRead = serializeAnimList(archive, m_PatchPoints, PatchPointBytes, [&](AnimPatchPoint& point) {
        archive.serializeLink(&point);
        archive.serialize(point.m_Index);
        archive.serialize(point.m_PosUV.m_x);
        archive.serialize(point.m_PosUV.m_y);
        archive.serialize(point.m_NormaleUV.m_x);
        archive.serialize(point.m_NormaleUV.m_y);
        // Writing turns the bone pointer into its link id. When reading, the 0 is only a
        // placeholder that the next line overwrites.
        u32 boneId = !archive.isReading() && linker ? linker->getId(point.m_mainRefs.m_BonePtr) : 0;
        archive.serialize(boneId);
        archive.serialize(point.m_mainRefs.m_Pos.m_x);
        archive.serialize(point.m_mainRefs.m_Pos.m_y);
        archive.serialize(point.m_mainRefs.m_Normale.m_x);
        archive.serialize(point.m_mainRefs.m_Normale.m_y);
        if (archive.hasError() || !archive.isReading())
            return !archive.hasError();
        // Placement reads the bone and the buffer entry of every point.
        const s32 bone = linker ? animElementIndex(m_BonesCurFrame, linker->getLink(boneId)) : -1;
        if (bone < 0 || point.m_Index >= m_PatchPoints.size())
        {
            QAN_LOG_WARNING("AnimPatchBank: a patch point names bone id %u and index %u of %u", boneId, point.m_Index,
                            m_PatchPoints.size());
            return false;
        }
        point.m_mainRefs.m_BonePtr = &m_BonesCurFrame[u32(bone)];
        return true;
    });
    if (!pointsRead)
        return false;
    return serializeAnimList(archive, m_Patch, PatchMinBytes, [&](AnimPatch& patch) {
        if (!archive.isReading() && linker)
        {
            patch.m_bankLinkId = linker->getId(patch.m_PatchBankPtr);
            // The extra MaxPoints bound matters because this loop runs before the count has been
            // checked below; a larger count would read past the four slots.
            for (u8 i = 0; i < patch.m_nbPatchPoints && i < AnimPatch::MaxPoints; ++i)
                patch.m_pointLinkIds[i] = linker->getId(patch.m_AnimPatchPoints[i]);
        }
        archive.serialize(patch.m_bankLinkId);
        archive.serialize(patch.m_TemplateIdx);
        archive.serialize(patch.m_nbPatchPoints);
        if (archive.hasError())
            return false;
        // Four slots: a longer list would write past them, and drawing needs
        // at least the two points of a band.
        if (patch.m_nbPatchPoints > AnimPatch::MaxPoints || patch.m_nbPatchPoints < AnimPatch::MinPoints)
        {
            QAN_LOG_WARNING("AnimPatchBank: a patch of %u points", u32(patch.m_nbPatchPoints));
            return false;
        }
        for (u8 i = 0; i < patch.m_nbPatchPoints; ++i)
            archive.serialize(patch.m_pointLinkIds[i]);
        return true;
    });
}

// Needs the bank's template list to be filled already, since patches are checked against its size.
// It stops at the first bad id and leaves the links made so far in place, so a template that
// returned false is only partly linked.
bool AnimTemplate::link(AnimPatchBank* bank)
{
    const ArchiveLinker* linker = bank->m_archiveLinker;
    if (!linker)
        return false;
    for (AnimBone& bone : m_BonesCurFrame)
    {
        // Emptied first so that linking a second time does not list each point twice.
        bone.m_PatchPointsPtr.clear();
        for (u32 id : bone.m_patchPointLinkIds)
        {
            const s32 at = animElementIndex(m_PatchPoints, linker->getLink(id));
            if (at < 0)
            {
                QAN_LOG_WARNING("AnimPatchBank: bone 0x%08X names an unknown point id %u", bone.m_Name.getId(), id);
                return false;
            }
            bone.m_PatchPointsPtr.push_back(&m_PatchPoints[u32(at)]);
        }
    }
    for (AnimPatch& patch : m_Patch)
    {
        // A patch may only name the bank that is being linked, and one of its templates: with 5
        // templates the indices 0 to 4 pass.
        if (linker->getLink(patch.m_bankLinkId) != bank || patch.m_TemplateIdx >= bank->m_templateList.size())
        {
            QAN_LOG_WARNING("AnimPatchBank: a patch names bank id %u, template %u", patch.m_bankLinkId,
                            patch.m_TemplateIdx);
            return false;
        }
        patch.m_PatchBankPtr = bank;
        for (u8 i = 0; i < patch.m_nbPatchPoints; ++i)
        {
            const s32 at = animElementIndex(m_PatchPoints, linker->getLink(patch.m_pointLinkIds[i]));
            if (at < 0)
            {
                QAN_LOG_WARNING("AnimPatchBank: a patch names an unknown point id %u", patch.m_pointLinkIds[i]);
                return false;
            }
            patch.m_AnimPatchPoints[i] = &m_PatchPoints[u32(at)];
        }
    }
    return true;
}

// Builds a frame from the bone: u runs along the axis and v across it. The local x is a fraction
// of the axis, the local y is scaled by k. With axis (10, 0), length 10, scales of 1, no flip and
// a bone ratio of 0.5, k is 5, and the local point (0.5, 0.2) lands at pos + (5, 1).
void AnimTemplate::placePoint(const AnimPatchPoint& point, const AnimBoneDyn& d, const Vec2d& pos, const Vec2d& axis,
                              f32 flip, AnimPatchPointDyn& out) const
{
    const AnimBone* bone = point.m_mainRefs.m_BonePtr;
    const f32 len = d.m_XAxeLenght;
    const Vec2d u = axis / len;
    // Negative when just one of the two scales is negative: (-1, 2) gives -1, (-1, -2) gives 1. It
    // turns v to the other side of the bone, and flip does the same for a mirrored character.
    const f32 sgn = d.m_Scale.m_x * d.m_Scale.m_y >= 0.f ? 1.f : -1.f;
    const Vec2d v = Vec2d(-u.m_y, u.m_x) * (sgn * flip);
    // The absolute value leaves the choice of side to sgn and flip alone. A ratio of 0.5, length
    // 20 and scale (2, 1) give 0.5 * 1 * 20 / 2 = 5.
    const f32 k = f32_Abs(bone->m_boneRatio * d.m_Scale.m_y * len / d.m_Scale.m_x);
    const Vec2d& local = point.m_mainRefs.m_Pos;
    out.m_Pos = pos + axis * local.m_x + v * (local.m_y * k);
    out.m_Normale = u * point.m_mainRefs.m_Normale.m_x + v * point.m_mainRefs.m_Normale.m_y;
    out.m_Normale.normalize();
    out.m_Zorder = d.m_Zorder;
    out.m_Alpha = d.m_Alpha;
    // Records only the mirroring that comes from the bone's own scales, not the character's flip.
    out.m_Mirror = sgn < 0.f ? 1 : 0;
}

bool AnimTemplate::ComputePatchPointGlobalPos(const SafeArray<AnimBoneDyn>* _dyn, AnimPatchPointDyn* output,
                                              const AnimGlobalData& g, SafeArray<AnimBoneRenderable>*) const
{
    const f32 flip = g.m_mirror ? -1.f : 1.f;
    for (u32 i = 0; i < m_PatchPoints.size(); ++i)
    {
        const AnimPatchPoint& point = m_PatchPoints[i];
        // The cast makes a negative index very large, so the single size test below rejects it
        // too.
        const u32 at = u32(point.m_mainRefs.m_BonePtr->m_OrderedIndex);
        // A bone the skeleton lacks leaves the entry as it was; such a
        // template is not drawn.
        if (at >= _dyn->size())
            continue;
        const AnimBoneDyn& d = (*_dyn)[at];
        placePoint(point, d, d.m_Pos, d.m_XAxe, flip, output[i]);
    }
    return true;
}

bool AnimTemplate::ComputePatchPointGlobalPosRatio(const SafeArray<AnimBoneDyn>* _dyn, AnimPatchPointDyn* output,
                                                   const AnimGlobalData& g) const
{
    const f32 flip = g.m_mirror ? -1.f : 1.f;
    for (u32 i = 0; i < m_PatchPoints.size(); ++i)
    {
        const AnimPatchPoint& point = m_PatchPoints[i];
        const u32 at = u32(point.m_mainRefs.m_BonePtr->m_OrderedIndex);
        if (at >= _dyn->size())
            continue;
        const AnimBoneDyn& d = (*_dyn)[at];
        AnimPatchPointDyn& out = output[i];
        // The point is placed in stretched space, where v is at right angles to the bone, and only
        // the finished position is taken back. Both the bone's position and the result are taken
        // relative to the origin, so the origin itself does not move.
        placePoint(point, d, g.m_origin + g.stretchVector(d.m_Pos - g.m_origin), g.stretchVector(d.m_XAxe), flip, out);
        out.m_Pos = g.m_origin + g.unstretchVector(out.m_Pos - g.m_origin);
        // Normals go the inverse way of positions.
        out.m_Normale = g.stretchVector(out.m_Normale);
        out.m_Normale.normalize();
    }
    return true;
}

} // namespace QAN
