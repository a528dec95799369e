#include "gameplay/Managers/CheatManager.h"

#include "core/common/CommandArgs.h"

#include <cmath>

namespace QAN
{

void CheatManager::init(const CommandArgs&)
{
    // The console's build reads no cheat options: every toggle starts off.
    m_pause = 0;
    m_pauseStep = 0;
    m_timeStepMult = 1.0f;
}

void CheatManager::update(f32) {}

void CheatManager::setTimeStepMult(f32 mult)
{
    if (std::isfinite(mult) && mult >= 0.0f)
        m_timeStepMult = mult;
}

} // namespace QAN
