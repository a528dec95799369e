#include "engine/display/FogManager.h"

namespace QAN
{

void FogManager::startFrame()
{
    m_boxCount = 0;
}

} // namespace QAN
