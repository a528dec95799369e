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

// The seven slots of a cursor helper as the handler last set them. Calls
// for a slot past the last are ignored, as calls for a slot without its
// cursor actor are.
class QK_UICursorSlots
{
public:
    void setPos(u32 player, const Vec3d& pos);
    // A hidden cursor falls silent.
    void setMask(u32 player, View::MaskIds mask);
    void setMirrored(u32 player, int mirrored);
    void setAnimation(u32 player, const String8& label);
    void setSound(u32 player, const String8& sound);
    void setText(u32 player, const String8& text);
    // Null past the last slot.
    const QK_UICursorSlot* get(u32 player) const { return player < PLAYER_ID_COUNT ? &m_slots[player] : nullptr; }

private:
    QK_UICursorSlot m_slots[PLAYER_ID_COUNT];
};

} // namespace QAN
