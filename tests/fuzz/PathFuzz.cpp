// Fuzz entry point of the archived path reader and of path normalisation.
// Input: one byte of caller flags (bit 0 no data root, bit 6 keep case, bit 7
// keep slashes), then bytes read as up to four archived paths (u32 big-endian
// directory length, directory, u32 base-name length, base name, u32 id, u32
// flags). The same bytes, cut at the first NUL, are also set as a path text
// and edited.
// Whatever the bytes, reading stays inside them and ends cleanly or in the
// archive's sticky error; every path keeps its shape (directory empty or
// ending with '/', no separator in the base name, full text within the
// buffer) and writes back to what it read.
//
// Seeds in corpus/path are made with printf from the repository root, in
// tests/fuzz/corpus/path:
//   printf '\0\0\0\0\3ab/\0\0\0\3c.d\x12\x34\x56\x78\0\0\0\0' > one_path
//   printf '\1\0\0\0\x0bdata/world/\0\0\0\7map.isc\xff\xff\xff\xff\0\0\0\1\0\0\0\0\0\0\0\0\xff\xff\xff\xff\0\0\0\x01' > two_paths
//   printf '\0\0\0\1\0ab/' > bad_length
//   printf '\0Data\\World\\..\\Map.ISC' > text_dotdot
//   printf '\xc0Http://Host//Res/My File.PNG' > text_url_keep
//   printf '\0../x/a/b/..' > text_above_start

#include "core/archive/ArchiveMemory.h"
#include "core/file/MapEntry.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace QAN;

namespace
{

u32 checkShape(const Path& p)
{
    char text[Path::BufferSize];
    const u32 length = static_cast<u32>(p.toBuffer(text) - text);
    if (length > Path::MaxTextLength || strlen(p.getBasename()) > Path::MaxBaseNameLength)
        abort();
    if (strchr(p.getBasename(), '/') || strchr(p.getBasename(), '\\'))
        abort();
    if (const MapEntry* entry = p.getDirEntry())
    {
        const String8& dir = entry->getContent();
        if (dir.getLen() == 0 || dir.cStr()[dir.getLen() - 1] != '/' || entry->getRefCount() < 1)
            abort();
    }
    return length;
}

void checkWritesBack(Path& p)
{
    const StringID id = p.getStringID();
    ArchiveMemory out(false);
    p.serialize(out);
    ArchiveMemory in(out.getData(), out.getSize());
    Path back;
    back.serialize(in);
    if (out.hasError() || in.hasError() || !(back == p) || back.getFlags() != p.getFlags() ||
        back.getStringID() != id)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    if (size == 0)
    {
        Path empty(static_cast<const char*>(nullptr));
        checkWritesBack(empty);
        return 0;
    }
    const u32 flags = ((data[0] & 0x01) ? Path::FLAG_NO_DATA_ROOT : 0u) |
                      ((data[0] & 0x80) ? Path::FLAG_KEEP_SLASHES : 0u) |
                      ((data[0] & 0x40) ? Path::FLAG_KEEP_CASE : 0u);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const u32 count = static_cast<u32>(size - 1);

    ArchiveMemory archive(bytes, count);
    for (int i = 0; i < 4 && !archive.hasError() && archive.getBytesLeft(); ++i)
    {
        Path read;
        read.serialize(archive);
        checkShape(read);
        if (archive.hasError())
        {
            if (!read.isEmpty())
                abort();
            break;
        }
        checkWritesBack(read);
    }

    Path p(String8(bytes, count), flags);
    const u32 length = checkShape(p);
    if (length > count)
        abort(); // normalisation never lengthens a text
    checkWritesBack(p);

    // Edits keep the shape, with pieces of the input as names.
    const u32 half = count / 2;
    const String8 piece(bytes + half, count - half);
    Path edited = p.copyAndChangeExtension(piece);
    checkShape(edited);
    edited.changeBasename(piece);
    checkShape(edited);
    edited.append(piece);
    checkShape(edited);
    edited.setDirectory();
    checkShape(edited);
    checkWritesBack(edited);
    if (!edited.isInsideDirectory(edited.getDirectory()))
        abort();
    return 0;
}
