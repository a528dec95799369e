#include "engine/singleton/PhysWorld.h"

namespace QAN
{

PhysWorld::~PhysWorld() = default;

} // namespace QAN
