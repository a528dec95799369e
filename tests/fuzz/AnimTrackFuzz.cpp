// Fuzz entry point of the animation track reader: the input is read as a
// cooked track, then its keys are used through the animation manager's key
// cache for two frames and its markers queried. Whatever the bytes, the
// reader stays inside them and gives either a track whose bones lie inside
// its keys and whose lists are no longer than the bytes could hold, or an
// empty track.
//
// Seeds in corpus/anim_track are written by the animation cooker from
// tools/animcook/samples/wave.anm.txt:
//   animcook cook anm wave.anm.txt wave.anm
//   animcook cook anm wave.anm.txt wave_lzo.anm --lzo

#include "core/container/SafeArray.h"
#include "core/memory/Memory.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/Easing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static QAN::AnimManager* manager = new (QAN::MemoryId::mId_Animation) QAN::AnimManager();
    QAN::AnimTrack track;
    if (!track.readFromMemory(data, uint32_t(size), 1))
    {
        if (track.m_bonesList.size() != 0 || track.m_eventList.size() != 0 || track.getPASKeyCount() != 0
            || track.isCompressed())
            abort(); // a failed read leaves nothing behind
        return 0;
    }
    if (uint64_t(track.m_bonesList.size()) * 8 > size || uint64_t(track.m_trackListZAL.size()) * 8 > size
        || uint64_t(track.getPASKeyCount()) * 16 > size || track.m_trackListPASCompressedSize > size)
        abort();
    for (int frame = 0; frame < 2; ++frame)
    {
        manager->UseTrack(&track);
        for (const QAN::AnimTrackBonesList& bone : track.m_bonesList)
        {
            // A bone's keys are inside the installed array, or there are none.
            const uint32_t end = uint32_t(bone.m_trackPASIndex) + bone.m_trackPASSize;
            if (track.getPASKeyCount() != 0 && end > track.getPASKeyCount())
                abort();
            for (uint32_t k = bone.m_trackPASIndex; k < end && k < track.getPASKeyCount(); ++k)
                if (track.m_trackListPAS.m_data[k].m_easingType >= QAN::Easing::Count)
                    abort();
        }
        manager->synchronize();
    }
    QAN::SafeArray<const QAN::AnimMarkerEvent*> events;
    const uint32_t found = track.GetEvents(-1e30f, 1e30f, events, 1);
    if (found != events.size())
        abort();
    (void)track.GetEventFrame(QAN::AnimFXEvent::GetClassCRCStatic(), QAN::StringID(0u));
    return 0;
}
