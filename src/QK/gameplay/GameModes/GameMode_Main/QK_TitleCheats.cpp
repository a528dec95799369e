/*
 * Recognises the title's button sequences one frame at a time and builds the text that lists
 * earlier editions. The only state kept between frames is m_progress, the index of the next
 * expected button, which stays below the sequence's length.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_TitleCheats.h"

namespace QAN
{

bool QK_TitleCheatSequence::step(const PressStatus* buttons, u32 count)
{
    if (!buttons || m_sequence.empty())
        return false;
    u32 pressed = count;
    u32 pressedCount = 0;
    for (u32 i = 0; i < count; ++i)
        if (buttons[i] == JustPressed)
        {
            pressed = i;
            ++pressedCount;
        }
    // Idle frames and frames with several new presses leave the progress as it was; only a single
    // press can advance or reset it.
    if (pressedCount != 1)
        return false;
    bool heldDown = true;
    // Pressing a held button is itself a wrong press, so the held ones must go down before the
    // sequence starts. An index outside the array counts as not held.
    for (u32 held : m_held)
        if (held >= count || !isButtonDown(buttons[held]) || held == pressed)
            heldDown = false;
    if (heldDown && pressed == u32(m_sequence[m_progress]))
    {
        if (++m_progress < m_sequence.size())
            return false;
        m_progress = 0;
        return true;
    }
    // After up, up the progress is 2; a third up resets it to 0 and is not counted as a first up.
    m_progress = 0;
    return false;
}

QK_TitleCheatSequence QK_TitleCheatSequence::makePublic()
{
    return QK_TitleCheatSequence({m_joyButton_DPadU, m_joyButton_DPadU, m_joyButton_DPadD, m_joyButton_DPadD,
                                  m_joyButton_DPadL, m_joyButton_DPadR, m_joyButton_DPadL, m_joyButton_DPadR},
                                 {});
}

QK_TitleCheatSequence QK_TitleCheatSequence::makeHidden()
{
    return QK_TitleCheatSequence({m_joyButton_DPadL, m_joyButton_DPadR, m_joyButton_DPadL, m_joyButton_DPadR,
                                  m_joyButton_DPadU, m_joyButton_DPadD, m_joyButton_DPadU, m_joyButton_DPadD},
                                 {m_joyButton_B, m_joyButton_One, m_joyButton_Two});
}

String8 earlierEditionsText(const bool found[3])
{
    static const char* const NUMBERS[3] = {"2", "3", "4"};
    String8 text;
    for (u32 i = 0; i < 3; ++i)
    {
        if (!found[i])
            continue;
        // The separator goes in front of every number but the first: found = {true, false, true}
        // gives "2 - 4".
        if (!text.isEmpty())
            text += " - ";
        text += NUMBERS[i];
    }
    return text;
}

} // namespace QAN
