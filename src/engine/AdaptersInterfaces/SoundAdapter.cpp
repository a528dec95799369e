#include "engine/AdaptersInterfaces/SoundAdapter.h"

namespace QAN
{

bool SoundAdapter::init(int)
{
    // No audio engine is bound to the generic adapter.
    m_running = 0;
    return false;
}

} // namespace QAN
