/*
 * Supplies the default reactions of a directory listener, where only a deletion does anything: it
 * asks the installed existence query whether the file is really gone.
 */
#include "core/file/WatchDirectoryListener.h"

#include "core/file/Path.h"

#include <atomic>

namespace QAN
{

namespace
{
// Atomic, so the query can be exchanged while another thread loads it.
std::atomic<WatchDirectoryListener::FileExistsFunction> s_fileExists{nullptr};
} // namespace

WatchDirectoryListener::~WatchDirectoryListener() = default;

void WatchDirectoryListener::onNewFile(const Path&) {}

void WatchDirectoryListener::onDeleteFile(const Path& path)
{
    const FileExistsFunction exists = s_fileExists.load();
    if (exists && exists(path))
        onModifiedFile(path);
}

void WatchDirectoryListener::onModifiedFile(const Path&) {}

WatchDirectoryListener::FileExistsFunction WatchDirectoryListener::setFileExistsFunction(FileExistsFunction function)
{
    return s_fileExists.exchange(function);
}

} // namespace QAN
