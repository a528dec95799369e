#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UICursorHelper.h"

namespace QAN
{

// What a cursor helper last showed in one slot, until the cursors are drawn
// by their own widget actors.
struct QK_UICursorSlot
{
    Vec3d m_pos = QK_CursorConstants::s_UICursorFaraway;
    View::MaskIds m_mask = View::MASKID_NONE;
    int m_mirrored = 0;
    String8 m_animation;
    String8 m_sound;
    String8 m_text;
};

// A cursor helper that keeps, for each of the seven slots, what it was last
// told, and is ready at once: the cursor helpers are this until their cursor
// actors are spawned and drawn. Calls for a slot past the last are ignored,
// as calls for a slot without its cursor actor are.
class QK_UICursorSlots : public QK_UICursorHelper
{
public:
    int areCursorsReady() const override { return 1; }
    void setCursorPos(u32 player, Vec3d pos) override;
    // A hidden cursor falls silent.
    void setCursorMask(u32 player, View::MaskIds mask) override;
    void useMirroredCursor(u32 player, int mirrored) override;
    void playCursorAnimation(u32 player, String8 label) override;
    void playCursorSound(u32 player, const String8& sound) override;
    void stopCursorSound(u32 player) override;
    void setCursorText(u32 player, String8& text) override;
    // Null past the last slot.
    const QK_UICursorSlot* getSlot(u32 player) const { return player < PLAYER_ID_COUNT ? &m_slots[player] : nullptr; }

private:
    QK_UICursorSlot m_slots[PLAYER_ID_COUNT];
};

} // namespace QAN
