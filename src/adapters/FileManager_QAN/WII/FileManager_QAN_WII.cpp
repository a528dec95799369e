/*
 * Links the disc layer's downloaded-content hook to the current file manager and leaves the
 * content lookups to the router. The hook is in place from construction to destruction.
 */
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"

#include "core/file/WII/hwFile.h"

namespace QAN
{

FileManager_QAN_WII::FileManager_QAN_WII()
{
    hwFile::setPrepareDownloadContentFileFunction(&prepareHook);
}

FileManager_QAN_WII::~FileManager_QAN_WII()
{
    // Only our own hook is removed: a hook installed since stays.
    const hwFile::PrepareDownloadContentFileFunction previous = hwFile::setPrepareDownloadContentFileFunction(nullptr);
    // Clearing the hook returned the one installed; a foreign one is put back.
    if (previous != &prepareHook)
        hwFile::setPrepareDownloadContentFileFunction(previous);
}

// Static because the hook carries no object; the virtual call then reaches the current manager's
// override, and without a manager the answer is false.
bool FileManager_QAN_WII::prepareHook(const Path& path, String8& contentPath, u32* contentIndex)
{
    FileManager* manager = FileManager::getptr();
    return manager && manager->prepareDownloadContentFile(path, contentPath, contentIndex);
}

bool FileManager_QAN_WII::enumerateDownloadContents(vector<Path>& roots)
{
    return m_aocPath.enumerateDownloadContents(roots);
}

bool FileManager_QAN_WII::prepareDownloadContentFile(const Path& path, String8& contentPath, u32* contentIndex)
{
    return m_aocPath.prepareDownloadContentFile(path, contentPath, contentIndex);
}

} // namespace QAN
