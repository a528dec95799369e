#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/actors/ActorRef.h"
#include "engine/tapes/ClipPlayer.h"

namespace QAN
{

class Actor;
class String8;

// Base of the players that act on the actors their clip names. Actors are
// kept as references, never pointers, and looked up again whenever the one
// found before is gone or about to be.
class ClipPlayerWithActor : public ClipPlayer
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClipPlayerWithActor, ClipPlayer)

public:
    ClipPlayerWithActor() = default;
    explicit ClipPlayerWithActor(const IClip* clip) : ClipPlayer(clip) {}
    ~ClipPlayerWithActor() override = default;

    void setOwnerTapePlayer(TapePlayer* player) override { m_ownerTapePlayer = player; }
    TapePlayer* getOwnerTapePlayer() const { return m_ownerTapePlayer; }

    // The actors to act on now, one per path that resolves, in path order.
    // The list is shared by every player: use it before the next call.
    const vector<Actor*>& updateActorArray();
    // Resolves the clip's path at that index into the reference cache.
    void resolveActor(u32 index);
    // Every path is looked up again at its next use.
    void forgetActors() { m_actorRefs.clear(); }
    const vector<ActorRef>& getActorRefs() const { return m_actorRefs; }

    TapePlayer* m_ownerTapePlayer = nullptr;
    vector<ActorRef> m_actorRefs;
};

// "space:name": the name under which a tape's spawned actors are known.
String8 toNamespace(const String8& space, const String8& name);

} // namespace QAN
