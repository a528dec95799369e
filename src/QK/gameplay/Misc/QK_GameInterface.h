#pragma once

#include "core/memory/Memory.h"
#include "gameplay/GameInterface.h"

namespace QAN
{

// A new T, default-constructed in category mId_Singleton; its TemplateSingleton
// base makes it the instance.
template <typename T>
void createSingletonInstance()
{
    new (MemoryId::mId_Singleton) T();
}

// Deletes T's instance when there is one; its TemplateSingleton base clears
// the instance pointer.
template <typename T>
void destroySingletonInstance()
{
    if (T::exists())
        deleteCategory(T::getptr());
}

// The game's interface: adds the game-module factory, fills the game's classes
// into every factory after the engine's, and creates the game's nine top
// managers after the generic ones and ends them in an order of its own.
class QK_GameInterface : public GameInterface
{
public:
    QK_GameInterface();
    ~QK_GameInterface() override;

    void initFactories() override;
    void init() override;
    void end() override;

    // The game's fills, in the order initFactories runs them.
    void fillSceneConfigFactory();
    void fillGameScreensFactory();
    void fillGameModulesFactory();
    void fillActorComponentFactory();
    void fillTemplateComponentsFactory();
    void fillEventsFactory();
    void fillTemplateDataBaseFactory();

    ObjectFactory m_gameModuleFactory{"gameModule"};
};

} // namespace QAN
