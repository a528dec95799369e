#include "engine/resources/Resource.h"

#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "engine/file/FileManager.h"

namespace QAN
{

namespace
{
Path resourceCookedPath(const URI& uri)
{
    if (!uri.m_isLocal || uri.m_value.isEmpty())
        return Path();
    // Without a file server (tools, tests) the data path is read as it is.
    const FileServer* server = FileServer::getptr();
    return server ? server->getCookedName(uri.m_value, 1) : uri.m_value;
}
} // namespace

Resource::Resource(const Path& path) : Resource(URI(path)) {}

Resource::Resource(const URI& uri) : m_uri(uri), m_cookedPath(resourceCookedPath(uri)) {}

Resource::~Resource() = default;

bool Resource::fileCookAvailable() const
{
    return !m_uri.m_isLocal || m_cookedPath.isEmpty();
}

void Resource::flushData()
{
    flushPhysicalData();
    m_isLoaded = 0;
}

bool Resource::readCookedFile(vector<u8>& out) const
{
    out.clear();
    FileManager* files = FileManager::getptr();
    if (!files || !m_uri.m_isLocal)
        return false;
    File* file = files->openFile(getCookedPath(), 2);
    if (!file)
        return false;
    const u64 length = file->getLength();
    bool ok = length <= 0xFFFFFFFFull;
    if (ok && length)
    {
        out.resize(u32(length));
        u32 count = 0;
        ok = file->read(out.data(), u32(length), &count) && count == length;
    }
    files->closeFile(file);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace QAN
