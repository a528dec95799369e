#include "engine/resources/unCompressManager.h"

#include "core/system/ThreadSettings.h"

namespace QAN
{

unCompressManager::~unCompressManager()
{
    m_worker.stop(false);
}

void unCompressManager::init()
{
    m_worker.start(eThreadId_UnCompressManager, nullptr, nullptr);
}

void unCompressManager::destroy(int fast)
{
    m_worker.stop(fast != 0);
}

} // namespace QAN
