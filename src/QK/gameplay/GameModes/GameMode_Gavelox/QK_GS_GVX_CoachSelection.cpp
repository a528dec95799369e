#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachSelection.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_CoachSelection, mId_GameplayMisc)

s32 QK_GS_GVX_CoachSelection::seatFor(u32 coachCount, s32 coach, u32 deviceIndex, const bool used[SLOT_COUNT])
{
    // Slots under each coach, tried in order, by coach count (-1 ends a list).
    static const s32 slots[4][4][2] = {
        {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
        {{0, 1}, {2, 3}, {-1, -1}, {-1, -1}},
        {{0, -1}, {1, 2}, {3, -1}, {-1, -1}},
        {{0, -1}, {1, -1}, {2, -1}, {3, -1}},
    };
    if (coachCount == 1)
        return deviceIndex < SLOT_COUNT && !used[deviceIndex] ? s32(deviceIndex) : -1;
    if (coachCount < 2 || coachCount > 4 || coach < 0 || coach >= s32(coachCount))
        return -1;
    for (s32 slot : slots[coachCount - 1][coach])
        if (slot >= 0 && !used[slot])
            return slot;
    return -1;
}

} // namespace QAN
