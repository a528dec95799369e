#pragma once

// Remote scripts: a small text form of a remote recording, so tests and demos
// can say what the players do without a live session.
//
//   # comment
//   rate 200 60                      accelerometer Hz, frames per second (optional, first;
//                                    the frame rate may have decimals: 59.94)
//   frame 0: remote 0 connect; remote 0 battery 3
//   frame 10: remote 0 press A B     held from this frame on
//   frame 12: remote 0 release A
//   frame 14: remote 0 tap HOME      held for this frame only
//   frame 20: remote 0 accel 0.1 -1 0.2
//   frame 30: remote 0 pointer 0.2 0.3 1.5    optional 4th value: validity 1 or 2 (default 2)
//   frame 31: remote 0 nopointer
//   frame 40: remote 1 connect; remote 1 extension classic; remote 1 classic press X
//   frame 41: remote 1 stick 0.5 0 0 -0.25
//   frame 50: remote 0 samples 70    this frame only: 70 samples instead of the rate's
//   frame 51: remote 0 sample 0 0 1; remote 0 sample 0 0 2   this frame's samples, given
//   frame 60: remote 0 sine x 1.5 0.5 until 120   adds 1.5 g * sin(2 pi t / 0.5 s) to x,
//                                    t from this frame's start, up to frame 120 (excluded)
//   frame 90: remote 0 disconnect
//   frame 95: keyboard type Alice B  the open virtual keyboard's text becomes "Alice B"
//   frame 96: keyboard close         the player confirms the text (cancel: gives it up)
//   end 120                          frame count (optional; else the last frame + 1)
//
// State holds from frame to frame. Every connected remote measures at the
// script's rate: its frame gets the samples due in that frame (200 Hz at 60
// frames per second gives 3, 3, 4, ...) spread evenly over the frame, each
// with the remote's current acceleration. Buttons are A B 1 2 PLUS MINUS HOME
// UP DOWN LEFT RIGHT; classic buttons A B X Y L R ZL ZR PLUS MINUS HOME UP
// DOWN LEFT RIGHT. Extensions: none, classic, motionplus. Frames come in
// increasing order; several lines may name the same frame.

#include "platform/remote/RemoteRecording.h"

#include <string>
#include <string_view>

namespace remote
{

// Frames of a script at most; a larger number is refused as a typo.
inline constexpr u32 SCRIPT_MAX_FRAMES = 100000;
// Accelerometer samples of a whole script at most (all remotes), counted
// before any is made: a high rate at a low frame rate over many frames would
// otherwise ask for gigabytes. Four remotes at 200 Hz for the longest script
// need a third of this.
inline constexpr u64 SCRIPT_MAX_SAMPLES = 4u * 1024 * 1024;

// Builds the recording a script describes. False with "line N: ..." on the
// first fault, `out` then being empty.
bool parseRemoteScript(std::string_view text, Recording& out, std::string& error);

} // namespace remote
