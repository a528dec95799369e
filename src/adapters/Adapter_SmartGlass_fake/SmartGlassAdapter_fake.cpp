/*
 * Reports from init that nothing started; updating and terminating do nothing.
 */
#include "adapters/Adapter_SmartGlass_fake/SmartGlassAdapter_fake.h"

namespace QAN
{

bool SmartGlassAdapter_fake::init()
{
    return false;
}

void SmartGlassAdapter_fake::term() {}

void SmartGlassAdapter_fake::update() {}

} // namespace QAN
