/*
 * Serializes a player identity and finds the actors it uses on a game screen. The identity
 * serializes its screens, and each screen its actors. Identities are created through a factory
 * that is either the published one or a built-in one made on first need.
 */
#include "gameplay/PlayerIDInfo.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

#include <atomic>

namespace QAN
{

namespace PlayerIDInfoImpl
{
std::atomic<ObjectFactory*> s_published{nullptr};

// Both statics are set up once, even with several threads calling. Registration happens inside the
// initializer, so no caller gets the factory before the class is in it.
ObjectFactory& builtIn()
{
    static ObjectFactory* s_factory = [] {
        static ObjectFactory factory("playerIdInfo", ObjectFactory::Unlisted{});
        factory.RegisterObject<PlayerIDInfo>();
        return &factory;
    }();
    return *s_factory;
}
} // namespace PlayerIDInfoImpl

QAN_IMPLEMENT_SERIALIZE(PlayerIDInfo::ActorInfo)

void PlayerIDInfo::ActorInfo::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_file);
    QAN_SERIALIZE_MEMBER(m_isAlwaysActive);
    QAN_SERIALIZE_MEMBER(m_isPlayable);
    QAN_SERIALIZE_CONTAINER(m_gameModes);
    QAN_SERIALIZE_MEMBER(m_isDynamicallyLoaded);
    QAN_SERIALIZE_MEMBER(m_mainGameMode);
}

QAN_IMPLEMENT_SERIALIZE(PlayerIDInfo::GameScreenInfo)

void PlayerIDInfo::GameScreenInfo::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_gameScreen);
    QAN_SERIALIZE_CONTAINER(m_actors);
}

void PlayerIDInfo::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void PlayerIDInfo::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_CONTAINER(m_gameScreens);
    QAN_SERIALIZE_OBJECT(m_defaultGameScreenInfo);
}

QAN_IMPLEMENT_CREATION(PlayerIDInfo, mId_Gameplay)

const PlayerIDInfo::GameScreenInfo* PlayerIDInfo::getGameScreenInfo(const StringID& gameScreen) const
{
    for (const GameScreenInfo& info : m_gameScreens)
        if (info.m_gameScreen == gameScreen)
            return &info;
    return &m_defaultGameScreenInfo;
}

void PlayerIDInfo::setFactory(ObjectFactory* factory)
{
    // The release store pairs with the acquire load in getFactory: a thread that sees the pointer
    // also sees what was registered before publishing. Null brings the built-in factory back.
    PlayerIDInfoImpl::s_published.store(factory, std::memory_order_release);
}

ObjectFactory* PlayerIDInfo::getFactory()
{
    ObjectFactory* published = PlayerIDInfoImpl::s_published.load(std::memory_order_acquire);
    return published ? published : &PlayerIDInfoImpl::builtIn();
}

} // namespace QAN
