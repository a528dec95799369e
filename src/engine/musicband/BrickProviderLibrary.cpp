/*
 * Maps a scene and exact track type to one provider pointer, and broadcasts an event for each
 * change. Registration stores first and announces second, so a listener that queries the library
 * already finds the new provider. Unregistration announces first and erases second, so the leaving
 * provider can still be looked up meanwhile.
 */
#include "engine/musicband/BrickProviderLibrary.h"

#include "engine/musicband/EventBrickProvider.h"

namespace QAN
{

BrickProviderLibrary::BrickProviderLibrary(const String8& name) : EventBroadcaster(name) {}

BrickProviderLibrary::~BrickProviderLibrary() = default;

void BrickProviderLibrary::registerBrickProvider(ObjectRef scene, TrackType type, BrickProvider* provider)
{
    m_brickProviders[Key(scene, static_cast<s32>(type))] = provider;
    EventBrickProvider event(provider, scene, type, EventBrickProviderType_Registration);
    broadcastEvent(&event);
}

void BrickProviderLibrary::unregisterBrickProvider(ObjectRef scene, TrackType type, BrickProvider* provider)
{
    const Key key(scene, static_cast<s32>(type));
    auto it = m_brickProviders.find(key);
    const bool found = it != m_brickProviders.end();
    // If A registers, B replaces it and A then unregisters, the stored B differs from A: nothing
    // is announced and B stays.
    if (found && it->second != provider)
        return;
    EventBrickProvider event(found ? it->second : nullptr, scene, type, EventBrickProviderType_Unregistration);
    broadcastEvent(&event);
    // Listeners may have changed the library: look the key up again.
    if (found)
    {
        it = m_brickProviders.find(key);
        // The pointer is compared again so that a provider registered by a listener during the
        // broadcast survives.
        if (it != m_brickProviders.end() && it->second == provider)
            m_brickProviders.erase(it);
    }
}

BrickProvider* BrickProviderLibrary::getBrickProvider(ObjectRef scene, TrackType type) const
{
    auto it = m_brickProviders.find(Key(scene, static_cast<s32>(type)));
    return it != m_brickProviders.end() ? it->second : nullptr;
}

u32 BrickProviderLibrary::getProviderCount() const
{
    return m_brickProviders.size();
}

} // namespace QAN
