#include "engine/AdaptersInterfaces/GestureAdapter.h"

namespace QAN
{

bool GestureAdapter::registerGestureResource(MoveGestureResource&)
{
    return true;
}

void GestureAdapter::unregisterGestureResource(MoveGestureResource&) {}

} // namespace QAN
