#pragma once

#include "core/Types.h"
#include "core/strings/StringID.h"

namespace QAN
{

class ArchiveMemory;
class MapEntry;
class String8;

// The engine's file name. Every file opened, every reference between cooked
// files and every file-cache key is a Path. The text is normalised when set
// (lower case, '/' separators, no repeated slashes, ".." resolved) so two
// spellings of one file compare equal and hash alike. The base name lives in
// the object; the directory is shared through the path dictionary, so copying
// a path costs a fixed-size copy and a count increment and never allocates.
//
// A Path is a value: one object is not for concurrent writers, but copies of
// it may be made, read and destroyed on any thread.
class Path
{
public:
    // Bits of the flags (0x2 is unused).
    // Platform path outside the data root: nothing is put in front of it.
    static constexpr u32 FLAG_NO_DATA_ROOT = 0x1;
    // The text had 256 characters or more; only the first 255 were used.
    static constexpr u32 FLAG_TEXT_TOO_LONG = 0x4;
    // The base name had 64 characters or more (cut to 64).
    static constexpr u32 FLAG_BASENAME_TOO_LONG = 0x8;
    // The text holds a byte of 0x80 or above.
    static constexpr u32 FLAG_NOT_ASCII = 0x10;
    // The text holds a space.
    static constexpr u32 FLAG_HAS_SPACE = 0x20;
    // A ".." went above the start of the text; the directory was emptied.
    static constexpr u32 FLAG_RELATIVE_INVALID = 0x40;
    // Normalisation keeps repeated slashes (the "//" of a URL).
    static constexpr u32 FLAG_KEEP_SLASHES = 0x80;
    // Normalisation keeps upper-case letters.
    static constexpr u32 FLAG_KEEP_CASE = 0x100;

    // Bytes of the base name, terminator included.
    static constexpr u32 BaseNameSize = 65;
    static constexpr u32 MaxBaseNameLength = BaseNameSize - 1;
    // Work buffers, and the size callers give toBuffer: a full text never
    // exceeds MaxTextLength characters.
    static constexpr u32 BufferSize = 256;
    static constexpr u32 MaxTextLength = BufferSize - 1;
    // Archive form: two lengths, id and flags at the least.
    static constexpr u32 ArchiveMinBytes = 16;

    // Returned wherever a reference to an absent path is needed.
    static const Path EmptyPath;

    constexpr Path() : m_baseName{}, m_dirEntry(nullptr), m_stringID(), m_flags(0) {}
    // Starts empty with the given flags, then sets a non-empty text.
    Path(const char* text, u32 flags = 0);
    Path(const String8& text, u32 flags = 0);
    Path(const Path& other);
    Path& operator=(const Path& other);
    ~Path();

    // Drops the directory reference and the cached id; base name and flags stay.
    void releaseEntry();
    // Back to the empty path (flags 0).
    void clear();
    // Normalises and stores `length` bytes of text (a NUL ends it earlier),
    // replacing the whole previous text. Recomputes the flags set here and
    // keeps the caller's ones (no data root, keep slashes, keep case).
    void set(const char* text, u32 length);
    // Empty path with `flags`, then set() of a non-empty text.
    void fromString8(const String8& text, u32 flags);

    // ---- reading
    // Directory text, base name and a NUL into `out` (BufferSize bytes are
    // always enough); answers the position of the NUL.
    char* toBuffer(char* out) const;
    void toString8(String8& out) const;
    String8 toString8() const;
    // Hash of the full text, computed on first request and cached;
    // StringID::InvalidId for the empty path and for a path holding only flags.
    StringID getStringID() const;
    // The path with an empty base name.
    Path getDirectory() const;
    // Number of '/' in the directory text.
    u32 getDepth() const;
    // True when dir's full text is a prefix of this path's full text (always
    // for an empty dir).
    bool isInsideDirectory(const Path& dir) const;
    // Base name up to its last '.', or whole without a '.'.
    String8 getBasenameWithoutExtension() const;
    // Text after the last '.' of the base name; empty without a '.'.
    String8 getExtension() const;
    const char* getBasename() const { return m_baseName; }
    u32 getFlags() const { return m_flags; }
    // Readers of a stored form put back the flag word as it was written,
    // including the bits that describe a text that no longer exists (cut too
    // long, a relative part that went above the root).
    void restoreFlags(u32 flags) { m_flags = flags; }
    // Shared directory entry, null without a directory part.
    const MapEntry* getDirEntry() const { return m_dirEntry; }
    // No directory, no base name and no flags.
    bool isEmpty() const;

    // Same directory entry and same base name bytes (flags and id ignored).
    bool operator==(const Path& other) const;
    bool operator!=(const Path& other) const { return !(*this == other); }
    // By directory-entry address, then base name bytes: stable for the run,
    // fit for maps and sets, but not alphabetical and not the same from one
    // run to the next.
    bool operator<(const Path& other) const;

    // ---- editing (the copyAnd... forms leave this path unchanged)
    // The whole path becomes a directory: text + "/", flags 0.
    void setDirectory();
    // Lower-cased new base name, cut to what fits; directory and flags stay.
    // A name holding a separator is split again with the directory, as set()
    // would split the joined text.
    void changeBasename(const String8& name);
    Path copyAndChangeBasename(const String8& name) const;
    // Lower-cased extension (one leading '.' skipped) in place of the old
    // one; an empty text removes it. An extension that would not fit leaves
    // the name without any. An extension holding a separator is treated as
    // changeBasename treats such a name.
    void changeExtension(const String8& ext);
    Path copyAndChangeExtension(const String8& ext) const;
    // Full text + suffix, set again with the current flags.
    void append(const String8& suffix);
    void appendPath(const Path& other);
    Path copyAndAppend(const String8& suffix) const;
    Path copyAndAppendPath(const Path& other) const;

    // Archive form (big-endian): u32 directory length, directory bytes, u32
    // base-name length, base-name bytes, u32 id, u32 flags. A damaged form
    // (lengths beyond the buffers or the bytes left, separators out of
    // place) fails the archive and leaves the path empty.
    void serialize(ArchiveMemory& archive);

private:
    u32 getDirectoryLength() const;
    void resetId() { m_stringID = StringID(); }
    void serializeRead(ArchiveMemory& archive);
    // set() of a whole new text, keeping the caller's flags.
    void resetFromText(const String8& text);

    char m_baseName[BaseNameSize];
    MapEntry* m_dirEntry;
    // Cached hash of the full text; filled lazily by getStringID() (through an
    // atomic reference, so readers of one shared path on several threads do
    // not race on it).
    mutable StringID m_stringID;
    u32 m_flags;
};

} // namespace QAN
