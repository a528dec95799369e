#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "engine/tapes/ClipPlayer.h"
#include "engine/tapes/TapeActorResolvers.h"

namespace QAN
{

class Tape;
struct ClipPlayerWithOffset;

// Plays another tape inside its clip's span through a nested tape player,
// the nested time mapped from the clip's local time (off, reverse, loop,
// ping-pong, infinite). The nested player belongs to this one alone and is
// never on a clock's coordinator. A tape that would end up nested inside
// itself, directly or through other tapes, is refused.
class TapeReferenceClipPlayer : public ClipPlayer
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TapeReferenceClipPlayer, ClipPlayer)

public:
    TapeReferenceClipPlayer() = default;
    explicit TapeReferenceClipPlayer(const IClip* clip) : ClipPlayer(clip) {}
    // Gives back a nested player and a tape still held.
    ~TapeReferenceClipPlayer() override;
    IRTTIObject* CreateNewObject() const override;

    void update(f64 localTime) override;
    void onActorLoaded() override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onActorClearComponents() override;
    void onEnter() override;
    void onExit() override;
    void setScene(Scene* scene) override { m_scene = scene; }
    void setResourceContainer(ResourceContainer* container) override { m_resContainer = container; }
    void setOwnerRef(const ObjectRef& owner) override { m_ownerRef = owner; }
    void setOwnerTapePlayer(TapePlayer* player) override { m_ownerTapePlayer = player; }
    bool isReady() const override;
    void setResolver(ITapeActorResolver* resolver) override;
    // Rebuilds the nested clip players only: this player stays as it is.
    void reinit() override;

    // Nested tape time of the clip's local time `t`; `reversed` tells whether
    // the nested tape runs backwards there.
    f64 getTimeInTape(f64 t, int& reversed) const;
    void computeTapeDuration();
    // The nested part of a seek over [from, to] of the clip's local time:
    // the nested clip players of the loops involved, with their offsets.
    void getClipPlayersInRange(vector<ClipPlayerWithOffset>& out, int from, int to, int offset, int reversed);

    const Tape* m_tape = nullptr;
    // Owned until given back to m_tape.
    TapePlayer* m_tapePlayer = nullptr;
    // Loop length: the shorter of the referenced tape and the clip.
    s32 m_tapeDuration = 0;
    Scene* m_scene = nullptr;
    ResourceContainer* m_resContainer = nullptr;
    ObjectRef m_ownerRef;
    DictionaryFriendlyNameTapeActorResolver m_dicResolver;
    s32 m_pendingRemoval = 0;
    TapePlayer* m_ownerTapePlayer = nullptr;

private:
    s32 clipDuration() const;
    void releaseNested();
};

} // namespace QAN
