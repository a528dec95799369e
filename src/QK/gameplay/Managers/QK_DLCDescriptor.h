#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class ArchiveMemory;
class Path;

// What a downloaded content pack holds: the folder names of its songs and the
// game edition they belong to, read from "/dlcdescriptor.ckd" at the pack's
// root (big-endian: "QKLC", version 1, edition, count, then the names).
//
// The file comes from outside: every read is checked against the bytes left,
// the count is bounded and checked before anything is reserved, and a name
// becomes a path later, so only letters, digits, '_' and '-' are taken.
class QK_DLCDescriptor
{
public:
    static constexpr const char* FileName = "/dlcdescriptor.ckd";
    static constexpr u32 Magic = 0x514B4C43u; // "QKLC"
    static constexpr u32 Version = 1;
    // More songs than a shop title has contents is not a pack of ours.
    static constexpr u32 MaxSongs = 511;
    static constexpr u32 MaxNameLength = 64;
    // A file larger than the largest valid descriptor is not read at all.
    static constexpr u32 MaxFileBytes = 16 + MaxSongs * (4 + MaxNameLength);

    QK_DLCDescriptor() = default;

    // Reads the descriptor below a content root; false when it is missing,
    // unreadable or refused (the descriptor is then left as it was).
    bool load(const Path& root);
    // Reads when the archive reads, else writes. A refused read (wrong magic
    // or version, a count or a name past the end, a name that is not safe)
    // answers false and leaves the descriptor as it was.
    bool serialize(ArchiveMemory& archive);

    // Letters, digits, '_' and '-', 1 to MaxNameLength of them.
    static bool isSafeSongName(const String8& name);

    vector<String8> m_songNames;
    s32 m_qkVersion = 0;
};

} // namespace QAN
