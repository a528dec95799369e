#include "engine/file/FileManager.h"

namespace QAN
{

bool FileManager::registerBundlePersistent(const Path& bundle)
{
    return registerBundle(bundle, Persistent, Highest, nullptr);
}

} // namespace QAN
