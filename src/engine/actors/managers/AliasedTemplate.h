#pragma once

#include "core/file/Path.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"

namespace QAN
{

// Requests the template an alias names; the path stays set only when
// something was loaded for it, so that the release matches a request.
template <typename T>
const T* requestAliased(const char* alias, Path& path)
{
    const AliasManager* aliases = AliasManager::getptr();
    TemplateDatabase* database = TemplateDatabase::getptr();
    if (!aliases || !database)
        return nullptr;
    path = aliases->getPath(alias);
    if (path.isEmpty())
        return nullptr;
    const T* loaded = database->requestTemplate<T>(path);
    if (!loaded)
        path.clear();
    return loaded;
}

inline void releaseAliased(Path& path)
{
    if (!path.isEmpty())
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            database->releaseTemplate(path);
    path.clear();
}

} // namespace QAN
