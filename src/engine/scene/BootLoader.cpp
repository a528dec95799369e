#include "engine/scene/BootLoader.h"

#include "core/Log.h"

namespace QAN
{

namespace
{
BootLoader::Procedure s_procedure = nullptr;
u32 s_step = 0;
} // namespace

void BootLoader::init(Procedure procedure)
{
    s_procedure = procedure;
    s_step = 0;
}

void BootLoader::update()
{
    if (!s_procedure)
        return;
    for (u32 calls = 0; calls < MAX_STEPS_PER_UPDATE; ++calls)
    {
        if (!s_procedure(s_step))
            return;
        ++s_step;
    }
    QAN_LOG_ERROR_ONCE("BootLoader: the boot procedure ran %u steps in one update without stopping", MAX_STEPS_PER_UPDATE);
}

u32 BootLoader::getStep()
{
    return s_step;
}

void BootLoader::reset()
{
    s_procedure = nullptr;
    s_step = 0;
}

} // namespace QAN
