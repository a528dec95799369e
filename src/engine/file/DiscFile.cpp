/*
 * Picks the back end for a disc file by whether a disc is mounted, and hands the caller an opened
 * File to release with deleteCategory.
 */
#include "engine/file/DiscFile.h"

#include "core/file/FileServer.h"
#include "core/file/HostFile.h"
#include "core/file/WII/hwFile.h"
#include "core/memory/Memory.h"
#include "platform/dvd/dvd.h"

namespace QAN
{

File* openDiscFile(const Path& path, u32 mode, u32 attributes)
{
    File* file = nullptr;
    if (dvd::isMounted())
    {
        file = new (MemoryId::mId_System) hwFile();
    }
    else
    {
        const FileServer* server = FileServer::getptr();
        if (!server)
            return nullptr;
        file = new (MemoryId::mId_System) HostFile(server->getDataRoot());
    }
    if (file && !file->open(path, mode, attributes))
    {
        deleteCategory(file);
        return nullptr;
    }
    return file;
}

bool discFileExists(const Path& path)
{
    // A mounted disc is asked directly; otherwise existing means that a trial open for reading
    // succeeds.
    if (dvd::isMounted())
        return hwFile::exists(path);
    File* file = openDiscFile(path, FILE_ACCESS_READ, 0);
    deleteCategory(file);
    return file != nullptr;
}

} // namespace QAN
