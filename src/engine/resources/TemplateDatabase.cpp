#include "engine/resources/TemplateDatabase.h"

namespace QAN
{

u32 TemplateDatabase::cleanUnusedTemplates(bool force)
{
    if (!force)
    {
        if (m_cleanDelay > 0)
            --m_cleanDelay;
        if (m_cleanDelay > 0)
            return 0;
    }
    u32 deleted = m_unusedCount;
    m_unusedCount = 0;
    m_cleanDelay = CLEAN_DELAY_FRAMES;
    return deleted;
}

} // namespace QAN
