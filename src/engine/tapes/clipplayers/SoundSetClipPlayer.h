#pragma once

#include "core/container/vector.h"
#include "engine/actors/ActorRef.h"
#include "engine/sound/SoundInstance.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/clipplayers/ActingClipPlayer.h"

namespace QAN
{

class SoundComponent;
class SoundDictionary;
class StringID;

// Plays the first sound of a sound set while the clip plays, placed at the
// targets' mean position. The sound set is an actor of its own, spawned when
// the tape player's load is finalised and destroyed with the tape player;
// the tape is not ready before that actor has loaded.
class SoundSetClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SoundSetClipPlayer, ClipPlayerWithActor)

public:
    SoundSetClipPlayer() = default;
    explicit SoundSetClipPlayer(const IClip* clip) : ClipPlayerWithActor(clip) {}
    ~SoundSetClipPlayer() override;
    IRTTIObject* CreateNewObject() const override;

    void update(f64 localTime) override;
    void onFinalizeLoad() override { spawnActor(); }
    void onStartDestroy() override { unspawnActor(); }
    void onEnter() override { play(); }
    void onExit() override;
    void reinit() override;
    bool isReady() const override { return getSoundComponent() != nullptr; }
    bool isDiscarded() const override;
    void discard() override { stop(); }
    void setScene(Scene* scene) override { m_scene = scene; }
    void setResourceContainer(ResourceContainer* container) override { m_resContainer = container; }

    void spawnActor();
    void unspawnActor();
    void play();
    void stop();
    // The sound-set actor's sound component once that actor has loaded;
    // asks for its resources when its load is finalised.
    SoundComponent* getSoundComponent() const;
    void getSoundNames(vector<StringID>& out) const;
    void updateSoundPosition(SoundComponent* component);

    ActorRef m_soundSetActorRef;
    SoundHandle m_soundHandle = InvalidSoundHandle;
    Scene* m_scene = nullptr;
    ResourceContainer* m_resContainer = nullptr;
    // Maps the clip's channel to a player's own speaker; optional.
    SoundDictionary* m_dic = nullptr;
};

} // namespace QAN
