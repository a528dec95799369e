/*
 * Tracks the frame state: beginDisplay and endDisplay must alternate, and a refused call returns
 * before changing anything.
 */
#include "engine/display/GFXAdapter.h"

#include "core/Log.h"
#include "engine/display/View.h"

namespace QAN
{

void GFXAdapter::setResolution(u32 width, u32 height)
{
    m_windowWidth = width;
    m_windowHeight = height;
}

bool GFXAdapter::beginDisplay()
{
    QAN_CHECK_RETURN(!m_inDisplay, false, "GFXAdapter: beginDisplay inside a frame");
    m_inDisplay = 1;
    return true;
}

bool GFXAdapter::endDisplay()
{
    QAN_CHECK_RETURN(m_inDisplay, false, "GFXAdapter: endDisplay outside a frame");
    m_inDisplay = 0;
    // Counts completed frames only, since a begin without its end never gets here.
    ++m_displayedFrames;
    return true;
}

void GFXAdapter::beginViewportRendering(View&)
{
    ++m_viewportPasses;
}

void GFXAdapter::applyViewport(const View& view)
{
    // Stores the address, not a copy, so the view must outlive its use through getAppliedView.
    m_appliedView = &view;
}

} // namespace QAN
