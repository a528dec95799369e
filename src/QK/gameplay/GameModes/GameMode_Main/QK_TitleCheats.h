#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/InputTypes.h"

#include <vector>

namespace QAN
{

// A button sequence typed on the first player's remote at the title. Each
// frame counts only when exactly one button was just pressed: the next one
// of the sequence (with the held buttons down, when there are any) advances
// it, any other resets it, and that wrong press does not start a new
// attempt.
class QK_TitleCheatSequence
{
public:
    QK_TitleCheatSequence(std::vector<JoyButton_Common> sequence, std::vector<u32> held)
        : m_sequence(std::move(sequence)), m_held(std::move(held))
    {
    }

    // One frame of the remote's buttons; true on the frame the sequence is
    // complete (the progress then starts over).
    bool step(const PressStatus* buttons, u32 count);

    u32 getProgress() const { return m_progress; }
    const std::vector<JoyButton_Common>& getSequence() const { return m_sequence; }
    const std::vector<u32>& getHeld() const { return m_held; }

    // The public sequence: up, up, down, down, left, right, left, right.
    static QK_TitleCheatSequence makePublic();
    // The hidden one, with B, 1 and 2 held: left, right, left, right, up,
    // down, up, down.
    static QK_TitleCheatSequence makeHidden();

private:
    std::vector<JoyButton_Common> m_sequence;
    std::vector<u32> m_held;
    u32 m_progress = 0;
};

// The earlier editions whose saves are found, as the popup names them: "2",
// "3" and "4" for the first, second and third, joined by " - " in that
// order; empty when none is found.
String8 earlierEditionsText(const bool found[3]);

} // namespace QAN
