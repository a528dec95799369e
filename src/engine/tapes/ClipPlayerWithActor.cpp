/*
 * Finds the actors a clip names and keeps a reference to each, one per object path and at the same
 * index. updateActorArray asks resolveActor only for entries whose actor is gone or going, then
 * gathers the live ones into a single list shared by the players. A bare name is first matched
 * against the spawn clips of the owning tape player, and everything else goes to the actor
 * resolver.
 */
#include "engine/tapes/ClipPlayerWithActor.h"

#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/ClipWithActor.h"
#include "engine/tapes/ITapeActorResolver.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clipplayers/SpawnActorClipPlayer.h"

namespace QAN
{

namespace ClipActorBinding
{
// Capacity reserved before the first frame, so that filling never allocates
// for the usual handful of targets.
constexpr u32 ActorListCapacity = 16;

vector<Actor*>& actorList()
{
    static vector<Actor*> s_actors = [] {
        vector<Actor*> list;
        list.reserve(ActorListCapacity);
        return list;
    }();
    return s_actors;
}

// Built at program start, not at the first frame that plays a clip.
[[maybe_unused]] const bool s_actorListReserved = (actorList(), true);

// Null for a clip that is not a ClipWithActor, which callers treat as having no paths. The pointer
// leads into the clip itself, so it must not outlive it.
const vector<ObjectPath>* pathsOf(const IClip* clip)
{
    const ClipWithActor* withActor = DynamicCast<ClipWithActor>(clip);
    return withActor ? &withActor->m_actorObjectPaths : nullptr;
}

// An actor waiting for destruction still answers through its reference, so a null test alone would
// keep the old one and miss its replacement.
bool needsResolving(const ActorRef& ref)
{
    const Actor* actor = ref.getActor();
    return !actor || actor->isDestructionRequested();
}
} // namespace ClipActorBinding

String8 toNamespace(const String8& space, const String8& name)
{
    String8 text(space);
    text += ":";
    text += name;
    return text;
}

const vector<Actor*>& ClipPlayerWithActor::updateActorArray()
{
    vector<Actor*>& actors = ClipActorBinding::actorList();
    actors.clear();
    const vector<ObjectPath>* paths = ClipActorBinding::pathsOf(m_clip);
    const u32 count = paths ? paths->size() : 0;
    if (count == 0)
        m_actorRefs.clear();
    else if (m_actorRefs.size() != count)
        m_actorRefs.resize(count);
    for (u32 i = 0; i < count; ++i)
    {
        if (ClipActorBinding::needsResolving(m_actorRefs[i]))
            resolveActor(i);
        // Paths without an actor are skipped, so list positions are not path indexes: with three
        // paths and the second unresolved, the third path's actor sits at position 1.
        if (Actor* actor = m_actorRefs[i].getActor())
            actors.push_back(actor);
    }
    return actors;
}

void ClipPlayerWithActor::resolveActor(u32 index)
{
    const vector<ObjectPath>* paths = ClipActorBinding::pathsOf(m_clip);
    if (!paths || index >= paths->size() || index >= m_actorRefs.size())
        return;
    const ObjectPath& path = (*paths)[index];
    String8 text;
    path.toString(text);
    if (text.isEmpty() || !m_actorResolver)
        return;
    // Only a path without levels can name a spawned actor; one with levels goes straight to the
    // resolver.
    if (path.m_levels.empty() && m_ownerTapePlayer)
    {
        // A bare name may be an actor one of this tape's own clips spawns.
        const String8 wanted = toNamespace(m_actorNamespace ? *m_actorNamespace : String8(), text);
        for (ClipPlayer* player : m_ownerTapePlayer->m_clipPlayers)
        {
            const SpawnActorClipPlayer* spawner = DynamicCast<SpawnActorClipPlayer>(player);
            if (!spawner || spawner->getFriendlyName() != wanted)
                continue;
            // A matching spawner settles the search even before it has spawned. The cached
            // reference then stays as it was, and the resolver is not asked for an actor of the
            // same name elsewhere.
            if (spawner->m_spawnedActorRef.getActor())
                m_actorRefs[index] = spawner->m_spawnedActorRef;
            return;
        }
    }
    const ActorRef found = m_actorResolver->resolve(ObjectPath(text));
    if (found.getActor())
        m_actorRefs[index] = found;
}

} // namespace QAN
