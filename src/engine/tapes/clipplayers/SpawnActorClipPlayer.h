#pragma once

#include "engine/actors/ActorRef.h"
#include "engine/tapes/ClipPlayer.h"
#include "engine/tapes/clipplayers/ActingClipPlayer.h"

namespace QAN
{

class Actor;

// Keeps the actor its clip spawns for the tape player's whole life; the other
// clip players of the tape reach it by the clip's friendly name. The actor
// is spawned disabled when the tape player's load is finalised, shown while
// the clip plays and destroyed with the tape player.
class SpawnActorClipPlayer : public ClipPlayer
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SpawnActorClipPlayer, ClipPlayer)

public:
    SpawnActorClipPlayer() = default;
    explicit SpawnActorClipPlayer(const IClip* clip) : ClipPlayer(clip) {}
    // The actor goes with the player.
    ~SpawnActorClipPlayer() override;
    IRTTIObject* CreateNewObject() const override;

    void update(f64) override {}
    void onFinalizeLoad() override { spawnActor(); }
    void onStartDestroy() override { unspawnActor(); }
    void onEnter() override { showActor(); }
    void onExit() override { hideActor(); }
    // The alive state and the actor's visibility stay as they are: the next
    // update enters or leaves the clip as the tape time says.
    void reinit() override {}
    bool isReady() const override;
    void setScene(Scene* scene) override { m_scene = scene; }
    void setResourceContainer(ResourceContainer* container) override { m_resContainer = container; }
    void setOwnerTapePlayer(TapePlayer* player) override { m_ownerTapePlayer = player; }

    // The clip's friendly name under the tape player's namespace; empty
    // without a clip.
    String8 getFriendlyName() const;
    void spawnActor();
    void unspawnActor();
    void showActor() const;
    void hideActor() const;

    ActorRef m_spawnedActorRef;
    Scene* m_scene = nullptr;
    ResourceContainer* m_resContainer = nullptr;
    TapePlayer* m_ownerTapePlayer = nullptr;

private:
    // The parent named by the clip: an actor the resolver finds, else the
    // actor of the tape's spawn clips of that name (spawned first; the last
    // one wins). Null without one, and when the names lead back to this
    // clip.
    Actor* findParent();
    // Set while this player looks for its parent, so that a cycle of parent
    // names ends instead of recursing.
    bool m_searchingParent = false;
};

} // namespace QAN
