/*
 * Spawns a sound-set actor through the world manager and drives one sound on its sound component.
 * Playback reaches that component through getSoundComponent, which gives null until the actor is
 * physically ready, so calls made before then have no effect. play leaves its handle in
 * m_soundHandle, which stop and update use later. The actor is held by reference and looked up
 * again at each use, so the code copes with it being gone.
 */
#include "engine/tapes/clipplayers/SoundSetClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/tapes/clips/SoundSetClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(SoundSetClipPlayer)

SoundSetClipPlayer::~SoundSetClipPlayer()
{
    unspawnActor();
}

void SoundSetClipPlayer::spawnActor()
{
    // A second call while the actor lives spawns nothing, so the player holds one sound set at a
    // time.
    if (m_soundSetActorRef.getActor())
        return;
    const SoundSetClip* clip = DynamicCast<SoundSetClip>(m_clip);
    WorldManager* worlds = WorldManager::getptr();
    if (!clip || !worlds)
        return;
    SpawnActorInfo info;
    info.m_luaPath = clip->m_soundSetPath;
    info.m_resourceContainer = m_resContainer;
    // The load need not be complete when the actor comes back; getSoundComponent deals with the
    // wait.
    info.m_async = true;
    info.m_init = true;
    info.m_keepDepth = true;
    info.m_serializable = false;
    info.m_initialyDisable = false;
    if (Actor* actor = worlds->spawnActor(info))
    {
        actor->setSerializable(0);
        m_soundSetActorRef = ActorRef(actor->getRef());
    }
}

void SoundSetClipPlayer::unspawnActor()
{
    Actor* actor = m_soundSetActorRef.getActor();
    if (!actor)
    {
        m_soundSetActorRef = ActorRef();
        return;
    }
    // The sound must stop while the reference still stands, as stop finds the component through
    // it. With the reference cleared, a later call, such as the destructor's after onStartDestroy,
    // returns early.
    stop();
    m_soundSetActorRef = ActorRef();
    actor->requestDestruction();
}

SoundComponent* SoundSetClipPlayer::getSoundComponent() const
{
    Actor* actor = m_soundSetActorRef.getActor();
    if (!actor)
        return nullptr;
    // Polling isReady moves the load on: once the load is finalised, each call asks for the
    // resources and refreshes the ready state.
    if (actor->isOnFinalizeLoadedDone())
    {
        actor->loadResources();
        actor->updatePhysicalReady();
    }
    return actor->isPhysicalReady() ? actor->GetComponent<SoundComponent>() : nullptr;
}

void SoundSetClipPlayer::getSoundNames(vector<StringID>& out) const
{
    if (const SoundComponent* component = getSoundComponent())
        component->getSoundNames(out);
}

void SoundSetClipPlayer::play()
{
    const SoundSetClip* clip = DynamicCast<SoundSetClip>(m_clip);
    SoundComponent* component = getSoundComponent();
    if (!clip || !component)
        return;
    vector<StringID> names;
    getSoundNames(names);
    if (names.empty())
        return;
    SoundChannel channel = SoundChannel(clip->m_wantedSoundChannel);
    // The mapped channel replaces the clip's own; if the outcome is None, no sound starts and
    // m_soundHandle keeps its value.
    if (m_dic)
        channel = m_dic->get(channel);
    const u32 device = getAuloDevice(channel, "SoundSetClipPlayer", "play");
    if (channel == SoundChannel_None)
        return;
    m_soundHandle = component->playSound(names[0], 0xFFFFFFFFu, nullptr, StringID(), 1, device);
}

void SoundSetClipPlayer::stop()
{
    if (SoundComponent* component = getSoundComponent())
        component->stopSound(m_soundHandle, 0);
}

void SoundSetClipPlayer::update(f64)
{
    if (m_soundHandle == InvalidSoundHandle)
        return;
    if (SoundComponent* component = getSoundComponent())
        updateSoundPosition(component);
}

void SoundSetClipPlayer::updateSoundPosition(SoundComponent* component)
{
    const vector<Actor*>& actors = updateActorArray();
    if (actors.empty())
        return;
    Vec3d sum(0.0f, 0.0f, 0.0f);
    for (const Actor* actor : actors)
        sum += actor->getPos();
    // Two targets at x 0 and 10 place the sound at 5. The empty check above keeps the count from
    // being zero here.
    sum *= 1.0f / f32(actors.size());
    component->setSoundPos(m_soundHandle, sum);
}

void SoundSetClipPlayer::onExit()
{
    const SoundSetClip* clip = DynamicCast<SoundSetClip>(m_clip);
    if (clip && clip->m_stopsOnEnd)
        stop();
}

void SoundSetClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    const SoundSetClip* clip = DynamicCast<SoundSetClip>(m_clip);
    // onExit leaves a sound running when the clip does not stop it at its end, so a reinit has to
    // stop it.
    if (clip && !clip->m_stopsOnEnd)
        stop();
}

bool SoundSetClipPlayer::isDiscarded() const
{
    // Without a ready component the player counts as discarded; with one, keepAlive decides.
    const SoundComponent* component = getSoundComponent();
    return !component || !component->keepAlive();
}

} // namespace QAN
