#pragma once

#include "core/Types.h"

namespace digest
{
class Hasher;
}

namespace QAN
{

class AFTERFX;

// The "viewstate" line of the run digest: per frame, the clear colours the
// adapter kept, each view's camera near, far and fade and its reflection
// plane, the fog boxes, the merged post-process record of each drawn view
// and the after-effect descriptions batched. Most of these change no pixel
// on this console, so the digest is where a run shows them. The stream is
// added by the first view-state component drawn while digests are on, so
// runs without one keep their digest lines.
class ViewStateDigest
{
public:
    static void ensureStream();
    static bool isActive();
    static void noteAfterFx(const AFTERFX& fx);
    // Folds the frame and forgets the notes.
    static void fold(digest::Hasher& out, void* context);
    // Forgets the stream and the notes (a second run in one process).
    static void reset();
};

} // namespace QAN
