/*
 * Records the latest request for each player slot in m_slots, where getSlot reads it back, without
 * drawing or playing anything. Each setter checks the slot number itself and overwrites one field,
 * so no history is kept.
 */
#include "QK/gameplay/components/UI/QK_UICursorSlots.h"

namespace QAN
{

void QK_UICursorSlots::setCursorPos(u32 player, Vec3d pos)
{
    if (player < PLAYER_ID_COUNT)
        m_slots[player].m_pos = pos;
}

void QK_UICursorSlots::setCursorMask(u32 player, View::MaskIds mask)
{
    if (player >= PLAYER_ID_COUNT)
        return;
    m_slots[player].m_mask = mask;
    // Showing the cursor again does not bring the sound back; it has to be requested anew.
    if (mask == View::MASKID_NONE)
        stopCursorSound(player);
}

void QK_UICursorSlots::useMirroredCursor(u32 player, int mirrored)
{
    if (player < PLAYER_ID_COUNT)
        m_slots[player].m_mirrored = mirrored ? 1 : 0;
}

void QK_UICursorSlots::playCursorAnimation(u32 player, String8 label)
{
    if (player < PLAYER_ID_COUNT)
        m_slots[player].m_animation = label;
}

void QK_UICursorSlots::playCursorSound(u32 player, const String8& sound)
{
    if (player < PLAYER_ID_COUNT)
        m_slots[player].m_sound = sound;
}

void QK_UICursorSlots::stopCursorSound(u32 player)
{
    if (player < PLAYER_ID_COUNT)
        m_slots[player].m_sound = String8();
}

void QK_UICursorSlots::setCursorText(u32 player, String8& text)
{
    if (player < PLAYER_ID_COUNT)
        m_slots[player].m_text = text;
}

} // namespace QAN
