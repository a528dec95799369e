/*
 * Presets the window size from which View::apply() derives pixel areas.
 */
#include "engine/display/WII/GFXAdapter_WII.h"

namespace QAN
{

GFXAdapter_WII::GFXAdapter_WII()
{
    m_windowWidth = WINDOW_WIDTH;
    m_windowHeight = WINDOW_HEIGHT;
}

} // namespace QAN
