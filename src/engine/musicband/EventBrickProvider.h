#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"
#include "engine/musicband/BrickProvider.h"

namespace QAN
{

enum EventBrickProviderType : u32
{
    EventBrickProviderType_Registration = 0,
    EventBrickProviderType_Unregistration = 1,
};

// Announces that a brick provider came or went for a scene and a track type.
// Its cooked form is that of Event alone.
class EventBrickProvider : public Event
{
    QAN_DECLARE_EVENT(EventBrickProvider, Event)

public:
    EventBrickProvider() = default;
    EventBrickProvider(BrickProvider* provider, ObjectRef scene, TrackType trackType, EventBrickProviderType type)
        : m_provider(provider), m_sceneId(scene), m_trackType(trackType), m_type(type)
    {
    }

    BrickProvider* m_provider = nullptr;
    ObjectRef m_sceneId;
    TrackType m_trackType = TrackType_Audio;
    EventBrickProviderType m_type = EventBrickProviderType_Unregistration;
};

} // namespace QAN
