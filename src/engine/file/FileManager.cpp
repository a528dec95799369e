/*
 * Implements the parts of the file manager that need no platform code. Whole-file reads go through
 * the virtual openFile and closeFile, so each implementation's own lookup serves them.
 */
#include "engine/file/FileManager.h"

#include "core/file/File.h"
#include "core/memory/Memory.h"

namespace QAN
{

bool FileManager::registerBundlePersistent(const Path& bundle)
{
    return registerBundle(bundle, Persistent, Highest, nullptr);
}

File* FileManager::openFile(const URL&, u32) { return nullptr; }

bool FileManager::readWholeFile(const Path& path, u8*& buffer, u32& size)
{
    buffer = nullptr;
    size = 0;
    File* f = openFile(path, 2);
    if (!f)
        return false;
    const u64 length = f->getLength();
    // The 0x7FFFFFFF limit keeps the u32 casts below lossless; a longer file fails before anything
    // is allocated.
    bool ok = length <= 0x7FFFFFFFull;
    if (ok && length)
    {
        buffer = static_cast<u8*>(Memory::mallocCategory(size_t(length), MemoryId::mId_Temporary));
        u32 count = 0;
        ok = buffer && f->read(buffer, u32(length), &count) && count == length;
    }
    closeFile(f);
    if (!ok)
    {
        Memory::free(buffer);
        buffer = nullptr;
        return false;
    }
    size = u32(length);
    return true;
}

} // namespace QAN
