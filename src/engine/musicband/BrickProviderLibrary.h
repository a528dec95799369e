#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/pair.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/musicband/BrickProvider.h"

namespace QAN
{

// The brick providers of every scene, keyed by (scene, exact track type), and
// the broadcaster that announces each registration and unregistration as an
// EventBrickProvider. Providers are not owned. Main thread only.
class BrickProviderLibrary : public EventBroadcaster
{
public:
    explicit BrickProviderLibrary(const String8& name);
    ~BrickProviderLibrary() override;

    // Replaces an earlier provider of the key, then announces the new one.
    void registerBrickProvider(ObjectRef scene, TrackType type, BrickProvider* provider);
    // Removes the key's provider and announces the removal (before removing)
    // only when the stored provider is `provider`: a provider that was
    // replaced cannot take its successor away. A key without a provider is
    // still announced, with no provider, and nothing changes.
    void unregisterBrickProvider(ObjectRef scene, TrackType type, BrickProvider* provider);
    BrickProvider* getBrickProvider(ObjectRef scene, TrackType type) const;
    u32 getProviderCount() const;

private:
    // Ordered by scene handle, then by the track type's signed value.
    using Key = pair<ObjectRef, s32>;
    map<Key, BrickProvider*> m_brickProviders;
};

} // namespace QAN
