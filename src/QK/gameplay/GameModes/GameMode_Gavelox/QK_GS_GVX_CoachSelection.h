#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"

namespace QAN
{

// The dance floor's coach choice, a lobby of its own: the game manager's
// drop-in tells it apart from the other lobbies. The local players sit under
// the coach they pick; the first player's coach becomes his community.
class QK_GS_GVX_CoachSelection : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_CoachSelection, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 SLOT_COUNT = 4;

    QK_GS_GVX_CoachSelection() : QK_GS_GVX_SingleGSS("GVX_CoachSelection", 1) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_CoachSelection"); }

    // The slot a player choosing `coach` sits in, by the song's coach count:
    // the first free one of the coach's slots; with one coach the slot of the
    // player's device. -1 when none is free (or no coach was chosen).
    static s32 seatFor(u32 coachCount, s32 coach, u32 deviceIndex, const bool used[SLOT_COUNT]);
    // The coach pictures a song needs: none for a single coach.
    static u32 picturesNeeded(u32 coachCount) { return coachCount > 1 ? (coachCount < 4 ? coachCount : 4) : 0; }
};

} // namespace QAN
