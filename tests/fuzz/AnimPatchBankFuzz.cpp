// Fuzz entry point of the patch-bank reader: the input is read as a cooked
// bank and linked, then every template's points are placed from the
// template's own rest values (each bone matched with itself), plainly and
// for unequal scales. Whatever the bytes, the reader stays inside them and
// gives either a bank whose patches hold two to four points of their own
// template and whose points sit on their template's bones, or an empty bank.
//
// Seed in corpus/anim_patch_bank, written by the animation cooker from the
// default data's demo character:
//   animcook cook pbk tools/defaultdata/demo/character.pbk.txt character.pbk

#include "core/container/SafeArray.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimPatchBank.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::AnimPatchBank bank;
    if (!bank.readFromMemory(data, uint32_t(size), 0))
    {
        if (bank.m_templateList.size() != 0)
            abort(); // a failed read leaves nothing behind
        return 0;
    }
    bank.postProcess(QAN::Path(), QAN::Platform::current(), 1);
    QAN::AnimGlobalData global;
    global.reset();
    for (QAN::AnimTemplate* t : bank.m_templateList)
    {
        for (const QAN::AnimPatch& patch : t->m_Patch)
        {
            if (patch.m_nbPatchPoints < 2 || patch.m_nbPatchPoints > 4 || patch.m_PatchBankPtr != &bank)
                abort();
            for (uint32_t i = 0; i < patch.m_nbPatchPoints; ++i)
                if (QAN::animElementIndex(t->m_PatchPoints, patch.m_AnimPatchPoints[i]) < 0)
                    abort();
        }
        QAN::SafeArray<QAN::AnimBoneDyn> dyn;
        for (uint32_t i = 0; i < t->m_BonesCurFrame.size(); ++i)
        {
            t->m_BonesCurFrame[i].m_OrderedIndex = int(i);
            dyn.push_back(t->m_BonesCurFrameDyn[i]);
        }
        QAN::SafeArray<QAN::AnimPatchPointDyn> out;
        out.resize(t->m_PatchPoints.size());
        for (const QAN::AnimPatchPoint& point : t->m_PatchPoints)
            if (QAN::animElementIndex(t->m_BonesCurFrame, point.m_mainRefs.m_BonePtr) < 0
                || point.m_Index >= t->m_PatchPoints.size())
                abort();
        t->ComputePatchPointGlobalPos(&dyn, out.data(), global, nullptr);
        global.m_ratio = 2.f;
        t->ComputePatchPointGlobalPosRatio(&dyn, out.data(), global);
        global.m_ratio = 1.f;
    }
    return 0;
}
