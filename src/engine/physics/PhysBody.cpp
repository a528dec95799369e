#include "engine/physics/PhysBody.h"

namespace QAN
{

PhysBody::~PhysBody() = default;

} // namespace QAN
