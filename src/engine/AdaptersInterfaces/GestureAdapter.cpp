/*
 * Default behaviour for overrides to replace: each classifier is accepted, so its load succeeds,
 * but nothing is recorded.
 */
#include "engine/AdaptersInterfaces/GestureAdapter.h"

namespace QAN
{

bool GestureAdapter::registerGestureResource(MoveGestureResource&)
{
    return true;
}

void GestureAdapter::unregisterGestureResource(MoveGestureResource&) {}

void GestureAdapter::startGestureCapture(u64, const MoveGestureResource&) {}

} // namespace QAN
