/*
 * Drives a boot procedure through numbered steps and remembers the step between updates; update
 * does nothing until init has installed a procedure.
 */
#include "engine/scene/BootLoader.h"

#include "core/Log.h"

namespace QAN
{

BootLoader::Procedure BootLoader::m_proc = nullptr;
u32 BootLoader::m_jmpId = 0;

void BootLoader::init(Procedure procedure)
{
    m_proc = procedure;
    m_jmpId = 0;
}

void BootLoader::update()
{
    if (!m_proc)
        return;
    for (u32 calls = 0; calls < MAX_STEPS_PER_UPDATE; ++calls)
    {
        if (!m_proc(m_jmpId))
            return;
        // Answers of 1, 1 and 0 to steps 0, 1 and 2 leave the step at 2.
        ++m_jmpId;
    }
    QAN_LOG_ERROR_ONCE("BootLoader: the boot procedure ran %u steps in one update without stopping", MAX_STEPS_PER_UPDATE);
}

u32 BootLoader::getStep()
{
    return m_jmpId;
}

void BootLoader::reset()
{
    m_proc = nullptr;
    m_jmpId = 0;
}

} // namespace QAN
