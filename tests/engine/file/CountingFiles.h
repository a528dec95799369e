#pragma once

// The disc's file manager, counting the files it opens by path: tests tell
// a file read again from one served from memory.

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

#include <map>
#include <mutex>
#include <string>

namespace QANTest
{

class CountingFiles : public QAN::FileManager_QAN_WII
{
public:
    QAN::File* openFile(const QAN::Path& path, u32 mode) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_opens[path.toString8().cStr()];
        }
        return QAN::FileManager_QAN_WII::openFile(path, mode);
    }
    u32 opens(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_opens[path];
    }

private:
    std::mutex m_lock;
    std::map<std::string, u32> m_opens;
};

} // namespace QANTest
