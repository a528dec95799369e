// Fuzz entry point of the 3D clip reader: the input is read as a cooked clip,
// and its user properties sampled at a few frames both from the start and
// with a running cursor. Whatever the bytes, the reader stays inside them and
// gives either a clip with a positive frequency or an empty one.
//
// Seed in corpus/animation3d, written by the animation cooker from the
// default data's demo 3D character:
//   animcook cook a3d tools/defaultdata/demo/character3d.a3d.txt character3d.a3d
// and still.a3d, a clip without frequency (refused): "frequency 0", "frames 0 10"
// and one bool property keyed at 0.

#include "engine/animation3D/Animation3D.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::Animation3D clip;
    if (!clip.readFromMemory(data, uint32_t(size), 0))
    {
        if (!clip.m_ListUserProperty.empty() || !clip.m_ListBones.empty() || !clip.m_edgeAnimation.empty())
            abort(); // a failed read leaves nothing behind
        return 0;
    }
    if (clip.m_Frequency <= 0 || uint64_t(clip.m_ListBones.size()) * 4 > size)
        abort();
    (void)clip.getMaxBones();
    QAN::vector<QAN::Animation3D::UserPropertyKey> state, cursor;
    cursor.resize(clip.m_ListUserProperty.size());
    for (unsigned frame : {0u, 1u, 7u, 1000u, 0xFFFFFFFFu})
    {
        clip.computeUserProperties(state, frame);
        for (uint32_t i = 0; i < clip.m_ListUserProperty.size(); ++i)
            QAN::Animation3D::sampleUserProperty(clip.m_ListUserProperty[i], cursor[i], float(frame));
    }
    return 0;
}
