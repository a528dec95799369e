/*
 * Counts a rebuild of the context-help bar for each update made while it is visible, and answers
 * icon requests with an empty string.
 */
#include "engine/ui/ContextIconsManager.h"

namespace QAN
{

bool ContextIconsManager::update()
{
    if (!m_visible)
        return false;
    ++m_rebuilds;
    return true;
}

const String8& ContextIconsManager::getIconStr(u32, EContextIconType) const
{
    // Static because callers receive a reference that must outlive the call.
    static const String8 s_none;
    return s_none;
}

} // namespace QAN
