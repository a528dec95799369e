/*
 * Supplies the factory that creates game mode parameters by class. getFactory returns the
 * published factory, or a built-in one that knows only the base class while none is published.
 */
#include "gameplay/Managers/GameModeParameters.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

#include <atomic>
#include <new>

namespace QAN
{

namespace GameModeParametersImpl
{
// The release store and acquire load pair up, so a thread that sees the pointer also sees the
// factory's earlier set-up.
std::atomic<ObjectFactory*> s_published{nullptr};

ObjectFactory& builtIn()
{
    // Built on first use, once even with several threads, with the base class registered before
    // the factory is handed out.
    static ObjectFactory* s_factory = [] {
        static ObjectFactory factory("gameModeParameters", ObjectFactory::Unlisted{});
        factory.RegisterObject<GameModeParameters>();
        return &factory;
    }();
    return *s_factory;
}
} // namespace GameModeParametersImpl

void GameModeParameters::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void GameModeParameters::SerializeImpl(CSerializerObject*, u32) {}

QAN_IMPLEMENT_CREATION(GameModeParameters, mId_Gameplay)

void GameModeParameters::setFactory(ObjectFactory* factory)
{
    // Storing null brings the built-in factory back.
    GameModeParametersImpl::s_published.store(factory, std::memory_order_release);
}

ObjectFactory* GameModeParameters::getFactory()
{
    ObjectFactory* published = GameModeParametersImpl::s_published.load(std::memory_order_acquire);
    return published ? published : &GameModeParametersImpl::builtIn();
}

} // namespace QAN
