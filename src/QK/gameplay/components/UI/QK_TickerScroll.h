#pragma once

#include "engine/display/FontTextArea.h"

namespace QAN
{

// A ticker's text starts outside its area, on the right, and crosses it
// once; its scroll type turns to none when it has gone by.
inline void scrollTickerOnceFromTheRight(FontTextArea& area)
{
    area.setScrollOffset(-(area.getMaxWidth() * area.m_localScale.m_x));
    area.setScrollOnce(true);
    area.setScrollType(TEXT_AUTOSCROLL_LOOPING_ALWAYS);
}

} // namespace QAN
