#include "engine/display/UVAtlasManager.h"

#include "engine/file/FileManager.h"

namespace QAN
{

bool UVAtlasManager::loadDefault()
{
    if (!FileManager::getptr())
        return false;
    m_defaultRequested = 1;
    return true;
}

} // namespace QAN
