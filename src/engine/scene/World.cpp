#include "engine/scene/World.h"

namespace QAN
{

World::World()
{
    registerInIdServer();
}

World::~World() = default;

} // namespace QAN
