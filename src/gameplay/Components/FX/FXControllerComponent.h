#pragma once

#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class GameMaterial_Template;

// Starts and stops its actor's named effects. What tapes reach for now: the
// effects playing, those stopped whose particles still live out their life,
// and how often a stop killed particles rather than letting them die out.
// Feedback effects come from the feedback manager's table, found by the
// actor's feedback tags, an action and a game material's tags; their sounds
// play through the actor's sound component.
class FXControllerComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FXControllerComponent, ActorComponent)

public:
    // Starts the effect; one already playing is started again.
    void playFX(const StringID& name);
    // Stops every instance of the named effect; its live particles vanish
    // at once with `killParticles`, else they live out their life.
    void stopFXFromName(const StringID& name, int killParticles);
    bool isPlaying(const StringID& name) const { return m_playing.find(name) >= 0; }

    static constexpr u32 INVALID_HANDLE = 0xFFFFFFFFu;
    // The feedback of the action on the material (the actor's own material
    // when null); without one, the effect of that name. A handle, or
    // INVALID_HANDLE when nothing was found.
    u32 playMaterialFX(const StringID& name, const StringID& animFriendly, const GameMaterial_Template* material);
    u32 playFeedbackInternal(const vector<StringID>& actorTags, const StringID& action,
                             const vector<StringID>& targetTags, const StringID& animFriendly,
                             const StringID& customCategory);
    // The template's tags, generic last; empty without a template.
    const vector<StringID>& getFeedbackTags() const;
    const GameMaterial_Template* getMaterial() const;
    // Stopped without a kill, its particles not yet gone.
    bool isDying(const StringID& name) const { return m_dying.find(name) >= 0; }

    vector<StringID> m_playing;
    vector<StringID> m_dying;
    u32 m_killedStops = 0;
    u32 m_softStops = 0;
    // The actor's game material, for material effects played without one.
    StringID m_material;
    u32 m_idCount = 0;
    // Sounds started by feedback effects, for the digest and tests.
    u32 m_feedbackSoundsStarted = 0;
};

} // namespace QAN
