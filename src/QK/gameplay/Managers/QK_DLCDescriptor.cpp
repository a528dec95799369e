/*
 * Turns a pack's descriptor file into a list of song names and an edition, and can write the same
 * layout back. Loading reads the whole file into a temporary buffer, then lets serialize parse it
 * from memory, so the file is closed before parsing starts. Both directions of serialize must keep
 * the same field order. When reading, values go into locals and reach the members only after the
 * last check.
 */
#include "QK/gameplay/Managers/QK_DLCDescriptor.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "core/file/File.h"
#include "engine/file/DiscFile.h"
#include "core/memory/Memory.h"

#include <memory>

namespace QAN
{

namespace
{
// The buffer comes from Memory::mallocCategory, so it must go back through Memory::free and not
// through delete.
struct FreeDescriptorBuffer
{
    void operator()(void* buffer) const { Memory::free(buffer); }
};
} // namespace

// A '.' or '/' fails the test, so "../x" is refused at its first character. A name of 64
// characters passes, one of 65 does not.
bool QK_DLCDescriptor::isSafeSongName(const String8& name)
{
    const char* s = name.cStr();
    const u32 length = name.getLen();
    if (!s || length == 0 || length > MaxNameLength)
        return false;
    for (u32 i = 0; i < length; ++i)
    {
        const char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

bool QK_DLCDescriptor::load(const Path& root)
{
    // The console's file (downloaded content or disc); a host file where no
    // disc is mounted.
    const Path path = root.copyAndAppend(String8(FileName));
    std::unique_ptr<File, void (*)(File*)> file(openDiscFile(path, FILE_ACCESS_READ, 0),
                                                [](File* f) { deleteCategory(f); });
    if (!file)
        return false;
    const u64 length = file->getLength();
    // The four header words take 16 bytes. The upper limit is 16 + 511 * (4 + 64) = 34764, so the
    // cast to u32 below loses nothing.
    if (length < 16 || length > MaxFileBytes)
    {
        file->close();
        return false;
    }
    const u32 size = static_cast<u32>(length);
    std::unique_ptr<void, FreeDescriptorBuffer> buffer(Memory::mallocCategory(size, MemoryId::mId_Temporary));
    u32 got = 0;
    const bool read = buffer && file->read(buffer.get(), size, &got) && got == size;
    // Closed before the result is looked at, so a failed or short read closes the file too.
    file->close();
    if (!read)
        return false;
    ArchiveMemory archive(buffer.get(), size);
    return serialize(archive);
}

bool QK_DLCDescriptor::serialize(ArchiveMemory& archive)
{
    if (!archive.isReading())
    {
        u32 magic = Magic;
        u32 version = Version;
        s32 edition = m_qkVersion;
        u32 count = m_songNames.size();
        archive.serialize(magic);
        archive.serialize(version);
        archive.serialize(edition);
        archive.serializeCount(count, 4);
        for (String8& name : m_songNames)
            name.serialize(archive);
        return !archive.hasError();
    }

    u32 magic = 0;
    u32 version = 0;
    s32 edition = 0;
    archive.serialize(magic);
    archive.serialize(version);
    if (archive.hasError() || magic != Magic || version != Version)
        return false;
    archive.serialize(edition);
    u32 count = 0;
    // Each name takes at least its length word and one character.
    if (!archive.serializeCount(count, 5) || count > MaxSongs)
        return false;
    vector<String8> names;
    names.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        String8 name;
        name.serialize(archive);
        if (archive.hasError() || !isSafeSongName(name))
            return false;
        names.push_back(name);
    }
    // Nothing below can refuse the data any more, so the members may change from here on.
    m_qkVersion = edition;
    for (const String8& name : names)
        m_songNames.push_back(name);
    return true;
}

} // namespace QAN
