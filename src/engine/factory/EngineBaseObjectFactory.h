#pragma once

namespace QAN
{

class BaseObjectFactory;
class ObjectFactory;

// The factory of the engine's placed-object classes, by class CRC: scene,
// actor, sub-scene actor, frieze, polyline and meta-frieze, in that order.
// Game actor classes are registered elsewhere.
void registerBaseObjectClasses(ObjectFactory& factory);

// Makes the "BaseObject" factory with the classes above and publishes it as
// the factory scenes read their actors through; null when out of memory.
BaseObjectFactory* createBaseObjectFactory();
// Withdraws the publication and frees the factory; the slot is cleared.
void destroyBaseObjectFactory(BaseObjectFactory*& factory);

} // namespace QAN
