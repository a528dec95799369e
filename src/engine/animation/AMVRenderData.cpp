/*
 * Folds a list of views into one bit mask, skipping null entries; an empty list gives 0.
 */
#include "engine/animation/AMVRenderData.h"

#include "engine/display/View.h"

namespace QAN
{

u32 AMVRenderData::computeMaskFromViews(const vector<View*>& views)
{
    u32 mask = 0;
    for (const View* view : views)
        if (view)
            mask |= view->getMaskId();
    return mask;
}

} // namespace QAN
