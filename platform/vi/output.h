#pragma once

// Where the pictures the video interface shows go, chosen at start-up:
// null (nowhere: headless), file (every N-th loop pass, the picture on
// display as DIR/frame_000010.png and so on) and the digest's "video" stream.
// The host window is a separate back end (platform/vi/window.h).

#include "core/Types.h"

#include <string>

namespace vi
{

// File output every `every` loop passes into `dir`. False, with a reason in
// `error`, when `every` is 0 or the directory is missing or not writable.
bool startFileOutput(u32 every, const char* dir, std::string& error);
void stopFileOutput();
// The path of pass `pass`'s frame: DIR/frame_%06u.png.
std::string frameFilePath(const char* dir, u64 pass);
// Once per loop pass (the first pass is 1): writes the shown picture when the
// pass is a multiple of the interval, and beside it the remote's screen
// (DIR/frame_%06u_remote0.png) once something drew on it. False (reason in
// `error`) when a write failed. From the first pass the remote's screen is
// drawn on, the digest (when on) has a "remote0" stream of its pictures.
bool outputLoopPass(u64 pass, std::string& error);
// For frames shown while the loop itself waits (a menu that runs its own
// frame loop): the shown picture of the `frame`-th such frame, when it is a
// multiple of the interval, as DIR/<prefix>_%06u.png.
bool outputNestedFrame(const char* prefix, u64 frame, std::string& error);
// Adds the "video" stream to the state digest: the shown buffer's bytes and
// whether it is blanked, once per frame.
void addVideoDigestStream();

} // namespace vi
