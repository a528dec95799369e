#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class Path;

// Base of the engine's directory watchers: told when a file under a watched
// directory appears, disappears or changes. A file reported deleted that the
// file manager still finds was replaced rather than removed, and is treated
// as changed.
//
// The core knows the file manager only through the existence query that the
// file manager installs when it starts (and removes when it goes).
class WatchDirectoryListener
{
public:
    using FileExistsFunction = bool (*)(const Path& path);

    WatchDirectoryListener() = default;
    virtual ~WatchDirectoryListener();

    virtual void onNewFile(const Path& path);
    // Calls onModifiedFile when the file still exists; otherwise nothing.
    virtual void onDeleteFile(const Path& path);
    virtual void onModifiedFile(const Path& path);

    // Installs the file manager's existence query (null removes it; without
    // one no file counts as existing). Answers the previous query.
    static FileExistsFunction setFileExistsFunction(FileExistsFunction function);

    vector<String8> m_szFilters;
};

} // namespace QAN
