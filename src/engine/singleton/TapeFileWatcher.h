#pragma once

#include "core/file/WatchDirectoryListener.h"

namespace QAN
{

class Path;

// Directory-watch listener for tape files. A deleted tape needs no action
// (whoever plays it keeps its data), so the delete notification is dropped.
class TapeFileWatcher : public WatchDirectoryListener
{
public:
    TapeFileWatcher() = default;
    ~TapeFileWatcher() override;

    void onDeleteFile(const Path& path) override;
};

} // namespace QAN
