/*
 * Spawns the clip's actor after working out its parent and start position, then toggles its
 * visibility and finally requests its destruction. A parent may itself come from another spawn
 * clip of the same tape, so spawnActor and findParent call each other across players until the
 * chain of names ends. The result is kept in m_spawnedActorRef, which the later steps look up
 * afresh and which may have lost its actor.
 */
#include "engine/tapes/clipplayers/SpawnActorClipPlayer.h"

#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/ITapeActorResolver.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clips/SpawnActorClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(SpawnActorClipPlayer)

SpawnActorClipPlayer::~SpawnActorClipPlayer()
{
    unspawnActor();
}

String8 SpawnActorClipPlayer::getFriendlyName() const
{
    const SpawnActorClip* clip = DynamicCast<SpawnActorClip>(m_clip);
    if (!clip)
        return String8();
    // A null namespace pointer counts as an empty namespace.
    return toNamespace(m_actorNamespace ? *m_actorNamespace : String8(), clip->m_friendlyName);
}

Actor* SpawnActorClipPlayer::findParent()
{
    const SpawnActorClip* clip = DynamicCast<SpawnActorClip>(m_clip);
    if (!clip || clip->m_parentPath.isEmpty())
        return nullptr;
    Actor* parent = nullptr;
    if (m_actorResolver)
        parent = m_actorResolver->resolve(clip->m_parentPath).getActor();
    // A path without a name part cannot match a spawn clip, so the resolver's answer stands.
    if (parent || clip->m_parentPath.m_strId.isEmpty() || !m_ownerTapePlayer)
        return parent;
    // Another spawn clip of this tape may give the parent: it spawns first.
    m_searchingParent = true;
    for (ClipPlayer* player : m_ownerTapePlayer->m_clipPlayers)
    {
        SpawnActorClipPlayer* other = DynamicCast<SpawnActorClipPlayer>(player);
        if (!other)
            continue;
        const SpawnActorClip* otherClip = DynamicCast<SpawnActorClip>(other->m_clip);
        if (!otherClip || otherClip->m_friendlyName != clip->m_parentPath.m_strId)
            continue;
        // A player already looking for its own parent is on the current
        // chain of names: a cycle, which gives no parent.
        if (other->m_searchingParent)
        {
            // With A under B and B under A, spawning A makes B look for its parent first. B meets
            // A's flag, gets no parent and spawns without one; A then takes B as its parent.
            parent = nullptr;
            break;
        }
        // The order of the clips in the tape does not matter: a parent not there yet is spawned
        // now, and its own onFinalizeLoad later finds the actor and returns.
        if (!other->m_spawnedActorRef.getActor())
            other->spawnActor();
        parent = other->m_spawnedActorRef.getActor();
    }
    // Reached on the cycle exit too; a flag left set would make later lookups see a cycle that is
    // not there.
    m_searchingParent = false;
    return parent;
}

void SpawnActorClipPlayer::spawnActor()
{
    if (m_spawnedActorRef.getActor())
        return;
    const SpawnActorClip* clip = DynamicCast<SpawnActorClip>(m_clip);
    WorldManager* worlds = WorldManager::getptr();
    if (!clip || !worlds)
        return;
    Actor* parent = findParent();
    Vec3d pos(0.0f, 0.0f, 0.0f);
    if (parent)
    {
        // The clip's offset is added in reference units, so a 2D parent's position is converted
        // first. With a factor of 0.5, a parent at x 200 and an offset of 10 give 110.
        pos = parent->getPos();
        if (parent->getIs2D())
            pos *= Pickable::currentResolutionToReferenceFactor();
    }
    pos += clip->m_spawnPosition;

    SpawnActorInfo info;
    info.m_pos = pos;
    info.m_luaPath = clip->m_actorFilePath;
    if (m_scene)
        info.m_sceneRef = m_scene->getRef();
    info.m_resourceContainer = m_resContainer;
    info.m_friendlyName = getFriendlyName();
    if (parent)
        info.m_parentActor = ActorRef(parent->getRef());
    info.m_async = true;
    info.m_init = true;
    info.m_keepDepth = false;
    info.m_serializable = false;
    info.m_initialyDisable = true;
    if (Actor* actor = worlds->spawnActor(info))
    {
        actor->setSerializable(0);
        m_spawnedActorRef = ActorRef(actor->getRef());
    }
}

void SpawnActorClipPlayer::unspawnActor()
{
    Actor* actor = m_spawnedActorRef.getActor();
    // Cleared before the teardown, so a repeated call, as from the destructor after
    // onStartDestroy, finds no actor and returns.
    m_spawnedActorRef = ActorRef();
    if (!actor)
        return;
    actor->enable();
    actor->unbindFromParent();
    actor->setUserFriendly(String8("<EMPTY>"));
    actor->requestDestruction();
}

void SpawnActorClipPlayer::showActor() const
{
    if (Actor* actor = m_spawnedActorRef.getActor())
        actor->enable();
}

void SpawnActorClipPlayer::hideActor() const
{
    if (Actor* actor = m_spawnedActorRef.getActor())
        actor->disable();
}

bool SpawnActorClipPlayer::isReady() const
{
    Actor* actor = m_spawnedActorRef.getActor();
    if (!actor)
        return false;
    // Each poll asks for the resources and refreshes the ready state, so waiting for readiness
    // also drives the load.
    actor->loadResources();
    return actor->updatePhysicalReady() != 0;
}

} // namespace QAN
