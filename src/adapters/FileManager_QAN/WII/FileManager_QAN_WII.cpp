#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"

#include "core/container/vector.h"
#include "core/system/csAutoLock.h"

namespace QAN
{

FileManager_QAN_WII::FileManager_QAN_WII() = default;

FileManager_QAN_WII::~FileManager_QAN_WII() = default;

void FileManager_QAN_WII::setShopLibrary(ECInitFunction init, ECGetContentInfosFunction getContentInfos,
                                         u64 shopTitleId)
{
    m_ecInit = init;
    m_ecGetContentInfos = getContentInfos;
    m_shopTitleId = shopTitleId;
}

bool FileManager_QAN_WII::enumerateDownloadContents(vector<Path>& roots)
{
    if (!m_ecInit || !m_ecGetContentInfos)
        return false;
    const s32 init = m_ecInit();
    if (init != 0 && init != EC_ERROR_ALREADY_INITIALIZED)
        return false;

    u32 count = 0;
    if (m_ecGetContentInfos(m_shopTitleId, nullptr, &count) < 0)
        return false;
    if (count == 0)
        return true;
    vector<ECContentInfo> infos;
    infos.resize(count);
    if (infos.size() != count)
        return false;
    u32 filled = count;
    if (m_ecGetContentInfos(m_shopTitleId, &infos[0], &filled) < 0)
        return false;
    // Never trust the library to stay within the buffer it was given.
    if (filled > count)
        filled = count;

    for (u32 i = 0; i < filled; ++i)
    {
        const ECContentInfo& info = infos[i];
        if (!(info.type & ContentTypeDownloaded) || (info.flags & ContentFlagsInstalled) != ContentFlagsInstalled)
            continue;
        String8 name;
        name.setTextFormat("%u", u32(info.index));
        String8 root("dlc/");
        root += name;
        roots.push_back(Path(root));
        csAutoLock lock(m_aocLock);
        m_aocPath[name] = info.index;
    }
    return true;
}

bool FileManager_QAN_WII::prepareDownloadContentFile(const Path& path, String8& contentPath, u32* contentIndex)
{
    if (!isDownloadContentFile(path))
        return false;
    String8 package;
    String8 inner;
    if (!convertDownloadContentPath(path, package, inner))
        return false;
    csAutoLock lock(m_aocLock);
    auto it = m_aocPath.find(package);
    if (it == m_aocPath.end())
        return false;
    contentPath = inner;
    if (contentIndex)
        *contentIndex = it->second;
    return true;
}

u32 FileManager_QAN_WII::getPackageCount() const
{
    csAutoLock lock(m_aocLock);
    return m_aocPath.size();
}

} // namespace QAN
