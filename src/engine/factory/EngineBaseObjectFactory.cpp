/*
 * Builds the factory of placed-object classes, points Scene at its inner ObjectFactory once the
 * classes are registered, and on teardown withdraws that pointer before freeing the factory.
 */
#include "engine/factory/EngineBaseObjectFactory.h"

#include "core/memory/Memory.h"
#include "core/serializer/BaseObjectFactory.h"
#include "engine/actors/Actor.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/MetaFrieze/MetaFrieze.h"
#include "engine/physics/PolyLine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"

namespace QAN
{

void registerBaseObjectClasses(ObjectFactory& factory)
{
    factory.RegisterObject<Scene>();
    factory.RegisterObject<Actor>();
    factory.RegisterObject<SubSceneActor>();
    factory.RegisterObject<Frise>();
    factory.RegisterObject<PolyLine>();
    factory.RegisterObject<MetaFrieze>();
}

BaseObjectFactory* createBaseObjectFactory()
{
    BaseObjectFactory* factory = new (MemoryId::mId_Singleton) BaseObjectFactory("BaseObject");
    if (!factory)
        return nullptr;
    registerBaseObjectClasses(factory->getFactory());
    Scene::setObjectFactory(&factory->getFactory());
    return factory;
}

void destroyBaseObjectFactory(BaseObjectFactory*& factory)
{
    if (!factory)
        return;
    // Scene may have been given another factory since, so its pointer is cleared only if it still
    // names this one. This comes before the delete, which would otherwise leave Scene a dangling
    // pointer.
    if (Scene::getObjectFactory() == &factory->getFactory())
        Scene::setObjectFactory(nullptr);
    deleteCategory(factory);
    factory = nullptr;
}

} // namespace QAN
