#include "engine/animation/AnimBone.h"

#include "core/archive/ArchiveLinker.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/animation/AnimMarkerEvent.h"

namespace QAN
{

void AnimBone::serialize(ArchiveMemory& archive)
{
    archive.serializeLink(this);
    serializeAnimId(archive, m_Name);
    archive.serialize(m_PatchFlags);
    ArchiveLinker* linker = archive.getLinker();
    if (archive.isReading())
    {
        m_BoneParent = nullptr;
        m_PatchPointsPtr.clear();
        m_patchPointLinkIds.serialize(archive);
        archive.serialize(m_parentLinkId);
        return;
    }
    // Resolved pointers are written as this pass's ids; a skeleton bone keeps
    // the ids it was read with, which nothing resolves.
    if (!m_PatchPointsPtr.empty() && linker)
    {
        u32 count = m_PatchPointsPtr.size();
        archive.serializeCount(count, 4);
        for (AnimPatchPoint* point : m_PatchPointsPtr)
        {
            u32 id = linker->getId(point);
            archive.serialize(id);
        }
    }
    else
        m_patchPointLinkIds.serialize(archive);
    u32 parent = linker ? linker->getId(m_BoneParent) : 0;
    archive.serialize(parent);
}

} // namespace QAN
