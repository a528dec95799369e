#include "core/file/Path.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/MapEntry.h"
#include "core/file/PathDictionary.h"
#include "core/strings/String8.h"

#include <atomic>
#include <cstring>
#include <functional>

namespace QAN
{

constinit const Path Path::EmptyPath;

namespace
{

constexpr u32 SetFlags = Path::FLAG_TEXT_TOO_LONG | Path::FLAG_BASENAME_TOO_LONG | Path::FLAG_NOT_ASCII |
                         Path::FLAG_HAS_SPACE | Path::FLAG_RELATIVE_INVALID;

// The id is read and filled through an atomic view: getStringID() is const
// and a path shared read-only between threads may be asked on both at once.
// Every thread that fills it writes the same value.
u32 loadId(const StringID& id)
{
    return std::atomic_ref<const u32>(id.m_id).load(std::memory_order_relaxed);
}

void storeId(StringID& id, u32 value)
{
    std::atomic_ref<u32>(id.m_id).store(value, std::memory_order_relaxed);
}

// Copies both texts one after the other; answers the position of the NUL.
char* concatenateStrings(char* out, const char* first, const char* second)
{
    const size_t a = strlen(first);
    memcpy(out, first, a);
    const size_t b = strlen(second);
    memcpy(out + a, second, b);
    out[a + b] = 0;
    return out + a + b;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

struct Split
{
    char directory[Path::BufferSize];
    u32 directoryLength = 0;
    bool baseNameTooLong = false;
    bool relativeInvalid = false;
};

// One pass over `text` (NUL-terminated, at most 255 characters) into
// split.directory, then the base name is cut off into `baseName`.
void splitPathAndNormalize(const char* text, u32 flags, Split& split, char* baseName)
{
    const bool keepCase = (flags & Path::FLAG_KEEP_CASE) != 0;
    const bool keepSlashes = (flags & Path::FLAG_KEEP_SLASHES) != 0;
    char* out = split.directory;
    u32 w = 0;
    char previous = 0; // nothing written yet (a NUL is only written last)

    // The write position never passes the read position, so `out` (256
    // bytes) holds the whole pass.
    for (u32 i = 0;; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z' && !keepCase)
            c = lowerAscii(c);
        else if (c == '\\')
            c = '/';

        if (c == '/')
        {
            if (previous == '/' && !keepSlashes)
                continue;
            out[w++] = c;
            previous = c;
            continue;
        }
        if (c == '.' && previous == '.')
        {
            // "..": when at most one character precedes the first dot there
            // is no directory to climb out of (and stepping back three would
            // leave the buffer): the path goes above its start.
            if (w <= 2)
            {
                split.relativeInvalid = true;
                split.directoryLength = 0;
                split.directory[0] = 0;
                baseName[0] = 0;
                return;
            }
            // Back over the first dot, the slash before it and one more; the
            // next character written replaces the slash found before that.
            w -= 3;
            for (u32 j = w; j >= 1; --j)
                if (out[j] == '/')
                {
                    w = j;
                    break;
                }
            continue;
        }
        out[w++] = c;
        previous = c;
        if (c == 0)
            break;
    }
    const u32 textEnd = w - 1; // position of the NUL

    // The last slash of the text as it finally stands: a ".." not followed by
    // a further slash can leave the slash last written beyond the end or
    // overwritten, and bytes past the NUL were never part of the text.
    const char* lastSlash = nullptr;
    for (u32 j = textEnd; j > 0; --j)
        if (out[j - 1] == '/')
        {
            lastSlash = out + j - 1;
            break;
        }
    const char* name = lastSlash ? lastSlash + 1 : out;
    const u32 nameLength = static_cast<u32>(out + textEnd - name);

    // The whole name is kept, spaces included: cutting it at a space would
    // silently name another file. Only a name of spaces alone counts as none.
    u32 copied = nameLength;
    if (copied >= Path::MaxBaseNameLength)
    {
        split.baseNameTooLong = true;
        copied = Path::MaxBaseNameLength;
    }
    bool started = false;
    for (u32 j = 0; j < copied; ++j)
    {
        baseName[j] = name[j];
        started = started || name[j] != ' ';
    }
    baseName[started ? copied : 0] = 0;

    if (lastSlash)
    {
        split.directoryLength = static_cast<u32>(lastSlash - out) + 1;
        out[split.directoryLength] = 0;
    }
    else
    {
        split.directoryLength = 0;
        out[0] = 0;
    }
}

// Fails the archive's pass. The archive keeps its error state to itself; a
// seek past its data is the documented way to raise it from outside.
void failArchive(ArchiveMemory& archive, const char* what)
{
    QAN_LOG_ERROR_ONCE("damaged path in archive: %s", what);
    archive.seek(archive.getSize() + 1);
}

bool hasByte(const char* text, u32 length, char c)
{
    return memchr(text, c, length) != nullptr;
}

bool hasSeparator(const char* text, u32 length)
{
    return hasByte(text, length, '/') || hasByte(text, length, '\\');
}

} // namespace

// ---------------------------------------------------------------- life

Path::Path(const char* text, u32 flags) : Path()
{
    m_flags = flags;
    if (text && text[0])
        set(text, static_cast<u32>(strlen(text)));
}

Path::Path(const String8& text, u32 flags) : Path()
{
    m_flags = flags;
    if (!text.isEmpty())
        set(text.cStr(), text.getLen());
}

Path::Path(const Path& other) : m_dirEntry(other.m_dirEntry), m_flags(other.m_flags)
{
    memcpy(m_baseName, other.m_baseName, BaseNameSize);
    if (m_dirEntry)
        m_dirEntry->addRef();
    m_stringID = StringID(loadId(other.m_stringID));
}

Path& Path::operator=(const Path& other)
{
    if (this == &other)
        return *this;
    // Taken before ours is dropped, so sharing one entry never lets the count
    // dip below the paths that hold it.
    if (other.m_dirEntry)
        other.m_dirEntry->addRef();
    releaseEntry();
    memcpy(m_baseName, other.m_baseName, BaseNameSize);
    m_dirEntry = other.m_dirEntry;
    m_stringID = StringID(loadId(other.m_stringID));
    m_flags = other.m_flags;
    return *this;
}

Path::~Path() { releaseEntry(); }

void Path::releaseEntry()
{
    if (m_dirEntry)
        m_dirEntry->release();
    m_dirEntry = nullptr;
    resetId();
}

void Path::clear()
{
    releaseEntry();
    m_baseName[0] = 0;
    m_flags = 0;
}

void Path::set(const char* text, u32 length)
{
    // Setting replaces the whole text: the old directory reference and id go
    // first, so no caller can leave a stale id or an extra count behind.
    releaseEntry();
    m_baseName[0] = 0;
    m_flags &= ~SetFlags;
    if (!text)
        return;

    // Only the given bytes are looked at, up to a NUL inside them.
    u32 given = 0;
    bool hasSpace = false;
    bool ascii = true;
    for (; given < length && text[given]; ++given)
    {
        hasSpace = hasSpace || text[given] == ' ';
        ascii = ascii && static_cast<u8>(text[given]) < 0x80;
    }
    if (length >= BufferSize)
        m_flags |= FLAG_TEXT_TOO_LONG;
    if (hasSpace)
        m_flags |= FLAG_HAS_SPACE;
    if (!ascii)
        m_flags |= FLAG_NOT_ASCII;

    char work[BufferSize];
    const u32 n = given < MaxTextLength ? given : MaxTextLength;
    memcpy(work, text, n);
    work[n] = 0;

    Split split;
    splitPathAndNormalize(work, m_flags, split, m_baseName);
    if (split.directoryLength)
    {
        m_dirEntry = PathDictionary::instance().acquireEntry(split.directory,
                                                             StringID::StrToCRC(split.directory));
        if (!m_dirEntry)
            QAN_LOG_ERROR("path directory '%s' lost: no memory for its entry", split.directory);
    }
    if (split.baseNameTooLong)
        m_flags |= FLAG_BASENAME_TOO_LONG;
    if (split.relativeInvalid)
        m_flags |= FLAG_RELATIVE_INVALID;
}

void Path::fromString8(const String8& text, u32 flags)
{
    releaseEntry();
    m_baseName[0] = 0;
    m_flags = flags;
    if (!text.isEmpty())
        set(text.cStr(), text.getLen());
}

// ---------------------------------------------------------------- reading

u32 Path::getDirectoryLength() const { return m_dirEntry ? m_dirEntry->getContent().getLen() : 0; }

char* Path::toBuffer(char* out) const
{
    return concatenateStrings(out, m_dirEntry ? m_dirEntry->getContent().cStr() : "", m_baseName);
}

void Path::toString8(String8& out) const
{
    char buffer[BufferSize];
    const char* end = toBuffer(buffer);
    out.setText(buffer, static_cast<u32>(end - buffer));
}

String8 Path::toString8() const
{
    String8 out;
    toString8(out);
    return out;
}

StringID Path::getStringID() const
{
    u32 id = loadId(m_stringID);
    if (id == StringID::InvalidId && !isEmpty())
    {
        char buffer[BufferSize];
        toBuffer(buffer);
        id = StringID(buffer).getId();
        storeId(m_stringID, id);
    }
    return StringID(id);
}

Path Path::getDirectory() const { return copyAndChangeBasename(String8()); }

u32 Path::getDepth() const
{
    if (!m_dirEntry)
        return 0;
    u32 depth = 0;
    for (const char* p = m_dirEntry->getContent().cStr(); *p; ++p)
        depth += *p == '/';
    return depth;
}

bool Path::isInsideDirectory(const Path& dir) const
{
    char mine[BufferSize];
    char theirs[BufferSize];
    const size_t mineLength = static_cast<size_t>(toBuffer(mine) - mine);
    const size_t theirLength = static_cast<size_t>(dir.toBuffer(theirs) - theirs);
    return theirLength <= mineLength && memcmp(mine, theirs, theirLength) == 0;
}

String8 Path::getBasenameWithoutExtension() const
{
    const char* dot = strrchr(m_baseName, '.');
    if (!dot)
        return String8(m_baseName);
    return String8(m_baseName, static_cast<u32>(dot - m_baseName));
}

String8 Path::getExtension() const
{
    const char* dot = strrchr(m_baseName, '.');
    return String8(dot ? dot + 1 : "");
}

bool Path::isEmpty() const { return !m_dirEntry && m_baseName[0] == 0 && m_flags == 0; }

bool Path::operator==(const Path& other) const
{
    return m_dirEntry == other.m_dirEntry && strcmp(m_baseName, other.m_baseName) == 0;
}

bool Path::operator<(const Path& other) const
{
    if (m_dirEntry != other.m_dirEntry)
        return std::less<const MapEntry*>()(m_dirEntry, other.m_dirEntry);
    return strcmp(m_baseName, other.m_baseName) < 0;
}

// ---------------------------------------------------------------- editing

void Path::setDirectory()
{
    char text[BufferSize + 1];
    char* end = toBuffer(text);
    end[0] = '/';
    end[1] = 0;
    releaseEntry();
    m_baseName[0] = 0;
    m_flags = 0;
    set(text, static_cast<u32>(end + 1 - text));
}

void Path::changeBasename(const String8& name)
{
    const char* source = name.cStr();
    const u32 length = static_cast<u32>(strnlen(source, name.getLen()));
    if (hasSeparator(source, length))
    {
        // A name with a separator names a path below this directory: it is
        // split again like any text, so the base name never holds one.
        String8 text;
        if (m_dirEntry)
            text = m_dirEntry->getContent();
        String8 lowered(source, length);
        text += lowered.toLower();
        resetFromText(text);
        return;
    }
    // Besides the 64 bytes of the name, the full text must stay within the
    // 256-byte buffers every caller of toBuffer uses.
    u32 room = MaxTextLength - getDirectoryLength();
    if (room > MaxBaseNameLength)
        room = MaxBaseNameLength;
    u32 i = 0;
    for (; i < room && i < length; ++i)
        m_baseName[i] = lowerAscii(source[i]);
    m_baseName[i] = 0;
    resetId();
}

Path Path::copyAndChangeBasename(const String8& name) const
{
    Path copy(*this);
    copy.changeBasename(name);
    return copy;
}

void Path::changeExtension(const String8& ext)
{
    const char* source = ext.cStr();
    u32 extLength = static_cast<u32>(strnlen(source, ext.getLen()));
    if (extLength && source[0] == '.')
    {
        ++source;
        --extLength;
    }
    if (char* dot = strrchr(m_baseName, '.'))
        *dot = 0;
    const u32 baseLength = static_cast<u32>(strlen(m_baseName));
    if (hasSeparator(source, extLength))
    {
        // As for a base name: the result is a text to split again.
        String8 name(m_baseName);
        name += '.';
        name += String8(source, extLength);
        changeBasename(name);
        return;
    }
    const u32 newLength = baseLength + 1 + extLength;
    if (extLength && newLength < BaseNameSize && getDirectoryLength() + newLength <= MaxTextLength)
    {
        m_baseName[baseLength] = '.';
        for (u32 i = 0; i < extLength; ++i)
            m_baseName[baseLength + 1 + i] = lowerAscii(source[i]);
        m_baseName[newLength] = 0;
    }
    resetId();
}

Path Path::copyAndChangeExtension(const String8& ext) const
{
    Path copy(*this);
    copy.changeExtension(ext);
    return copy;
}

void Path::append(const String8& suffix)
{
    String8 text = toString8();
    text += suffix;
    resetFromText(text);
}

void Path::resetFromText(const String8& text)
{
    const u32 flags = m_flags;
    releaseEntry();
    m_baseName[0] = 0;
    m_flags = flags;
    if (!text.isEmpty())
        set(text.cStr(), text.getLen());
}

void Path::appendPath(const Path& other) { append(other.toString8()); }

Path Path::copyAndAppend(const String8& suffix) const
{
    Path copy(*this);
    copy.append(suffix);
    return copy;
}

Path Path::copyAndAppendPath(const Path& other) const
{
    Path copy(*this);
    copy.appendPath(other);
    return copy;
}

// ---------------------------------------------------------------- archive

void Path::serialize(ArchiveMemory& archive)
{
    if (archive.isReading())
    {
        serializeRead(archive);
        return;
    }
    StringID id = getStringID();
    u32 directoryLength = getDirectoryLength();
    archive.serialize(directoryLength);
    if (directoryLength)
        archive.serializeBuffer(const_cast<char*>(m_dirEntry->getContent().cStr()), directoryLength);
    u32 baseLength = static_cast<u32>(strlen(m_baseName));
    archive.serialize(baseLength);
    if (baseLength)
        archive.serializeBuffer(m_baseName, baseLength);
    archive.serialize(id.m_id);
    archive.serialize(m_flags);
}

void Path::serializeRead(ArchiveMemory& archive)
{
    clear();
    // Everything is read and checked before a dictionary entry is taken, so
    // a damaged path leaves no reference behind.
    char directory[BufferSize];
    char baseName[BaseNameSize];
    u32 directoryLength = 0;
    u32 baseLength = 0;
    if (!archive.serializeCount(directoryLength, 1))
        return;
    if (directoryLength > MaxTextLength)
        return failArchive(archive, "directory longer than 255 bytes");
    archive.serializeBuffer(directory, directoryLength);
    directory[directoryLength] = 0;
    if (!archive.serializeCount(baseLength, 1))
        return;
    if (baseLength > MaxBaseNameLength || directoryLength + baseLength > MaxTextLength)
        return failArchive(archive, "base name too long");
    archive.serializeBuffer(baseName, baseLength);
    baseName[baseLength] = 0;
    u32 id = StringID::InvalidId;
    u32 flags = 0;
    archive.serialize(id);
    archive.serialize(flags);
    if (archive.hasError())
        return;

    // A stored path is normalised: its directory ends with its only kind of
    // separator and holds no NUL, its base name holds neither separator.
    if (directoryLength &&
        (directory[directoryLength - 1] != '/' || hasByte(directory, directoryLength, 0) ||
         hasByte(directory, directoryLength, '\\')))
        return failArchive(archive, "malformed directory");
    if (hasByte(baseName, baseLength, 0) || hasByte(baseName, baseLength, '/') || hasByte(baseName, baseLength, '\\'))
        return failArchive(archive, "malformed base name");

    if (directoryLength)
    {
        m_dirEntry = PathDictionary::instance().acquireEntry(directory, StringID::StrToCRC(directory));
        if (!m_dirEntry)
        {
            failArchive(archive, "no memory for the directory entry");
            return;
        }
    }
    memcpy(m_baseName, baseName, baseLength + 1);
    // The stored id is taken as written, not recomputed.
    m_stringID = StringID(id);
    m_flags = flags;
}

} // namespace QAN
