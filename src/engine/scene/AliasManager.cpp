#include "engine/scene/AliasManager.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "engine/file/FileManager.h"

namespace QAN
{

const char* const AliasManager::DEFAULT_TABLE = "enginedata/common.alias8";

bool AliasManager::loadDefault()
{
    FileManager* files = FileManager::getptr();
    m_defaultFound = files && files->fileExists(Path(DEFAULT_TABLE)) ? 1 : 0;
    if (!m_defaultFound)
        QAN_LOG_VERBOSE("AliasManager: no alias table '%s' in the data", DEFAULT_TABLE);
    return m_defaultFound != 0;
}

} // namespace QAN
