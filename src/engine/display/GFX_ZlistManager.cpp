#include "engine/display/GFX_ZlistManager.h"

#include <atomic>

namespace QAN
{

namespace
{
std::atomic<u32> s_count{0};
}

u32 GFX_ZlistManager::createZListView()
{
    return s_count.fetch_add(1);
}

void GFX_ZlistManager::destroyAll()
{
    s_count = 0;
}

u32 GFX_ZlistManager::getZListCount()
{
    return s_count.load();
}

} // namespace QAN
