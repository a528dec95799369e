/*
 * Bridges a score's brick calls to a provider owned elsewhere. The constructor subscribes to
 * provider announcements, selectProvider() sets the key and looks up the current provider, and
 * onEvent() keeps the pointer up to date afterwards. Preparing stores the id the provider returns,
 * and the later calls pass it back.
 */
#include "engine/musicband/LegacyBrick.h"

#include "core/strings/String8.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/EventBrickProvider.h"

namespace QAN
{

LegacyBrick::LegacyBrick()
{
    if (Conductor* conductor = Conductor::getptr())
        conductor->registerBrickProviderListener(this);
}

LegacyBrick::~LegacyBrick()
{
    // The library is given a raw listener pointer, so the subscription must end before this object
    // does.
    if (Conductor* conductor = Conductor::getptr())
        conductor->unregisterBrickProviderListener(this);
}

void LegacyBrick::selectProvider(ObjectRef scene, TrackType type)
{
    // The key is stored even when the lookup finds nothing, because onEvent() matches
    // announcements against it and can fill in the provider later.
    m_sceneId = scene;
    m_trackType = type;
    const Conductor* conductor = Conductor::getptr();
    m_provider = conductor ? conductor->getBrickProvider(scene, type) : nullptr;
}

void LegacyBrick::prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData)
{
    if (m_provider)
        m_brickId = m_provider->prepareBrick(score, m_sceneId, m_trackType, descriptor.m_localStartBeat, descriptor.m_duration, userData);
}

void LegacyBrick::seekBrick(f32 localTime)
{
    if (m_provider)
        m_provider->seekBrick(m_brickId, localTime);
}

bool LegacyBrick::isBrickSeekFinished() const
{
    // No provider means nothing to wait for, so this answers true; the ready and discarded queries
    // follow the same pattern.
    return !m_provider || m_provider->isBrickSeekFinished(m_brickId);
}

bool LegacyBrick::isBrickReady() const
{
    return !m_provider || m_provider->isBrickReady(m_brickId);
}

void LegacyBrick::discardBrick()
{
    if (m_provider)
        m_provider->discardBrick(m_brickId);
}

bool LegacyBrick::isBrickDiscarded() const
{
    return !m_provider || m_provider->isBrickDiscarded(m_brickId);
}

void LegacyBrick::startBrick()
{
    if (m_provider)
        m_provider->startBrick(m_brickId);
}

void LegacyBrick::stopBrick()
{
    if (m_provider)
        m_provider->stopBrick(m_brickId);
}

void LegacyBrick::updateBrick(f32 localTime)
{
    if (m_provider)
        m_provider->updateBrick(m_brickId, localTime);
}

String8 LegacyBrick::getBrickName() const
{
    return String8("Legacy");
}

String8 LegacyBrick::getBrickInfos() const
{
    return String8("Provider bridge");
}

void LegacyBrick::onEvent(Event* event)
{
    // The cast gives null for other event types, and the key test drops announcements meant for
    // other scenes or track types.
    const EventBrickProvider* announce = DynamicCast<EventBrickProvider>(event);
    if (!announce || announce->m_sceneId != m_sceneId || announce->m_trackType != m_trackType)
        return;
    // The pointer is cleared here without asking the library, which announces a removal before
    // erasing the entry and would still return the leaving provider.
    if (announce->m_type == EventBrickProviderType_Unregistration)
        m_provider = nullptr;
    else if (announce->m_type == EventBrickProviderType_Registration)
        m_provider = announce->m_provider;
}

String8 LegacyBrick::getListenerName() const
{
    return getBrickName();
}

} // namespace QAN
