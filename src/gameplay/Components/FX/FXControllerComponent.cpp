/*
 * Keeps track of an actor's named effects in two lists, those playing and those softly stopped,
 * and starts the sounds of feedback effects. A material effect is first looked up as feedback from
 * the actor's tags, the action and the material's tags; if no control matches, the request falls
 * back to the plain effect of that name. Both routes draw their handle from the same counter. A
 * feedback effect does not enter the two lists, so stopping by name acts on the fallback route
 * alone.
 */
#include "gameplay/Components/FX/FXControllerComponent.h"

#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "gameplay/Components/Common/FXControllerComponent.h"
#include "gameplay/Managers/GameMaterialManager.h"

namespace QAN
{

void FXControllerComponent::playFX(const StringID& name)
{
    // Keeps a name in the list at most once, which is why stopping needs to remove a single entry.
    if (!isPlaying(name))
        m_playing.push_back(name);
}

void FXControllerComponent::stopFXFromName(const StringID& name, int killParticles)
{
    // Both lookups come before any removal. The indices belong to separate lists, so removing from
    // one leaves the other index valid.
    const s32 playing = m_playing.find(name);
    const s32 dying = m_dying.find(name);
    if (playing >= 0)
        m_playing.removeAt(u32(playing));
    if (killParticles)
    {
        // A kill also ends the particles of an earlier soft stop.
        if (dying >= 0)
            m_dying.removeAt(u32(dying));
        // Counts one kill even when the name was in both lists, and none when it was in neither.
        if (playing >= 0 || dying >= 0)
            ++m_killedStops;
        return;
    }
    if (playing < 0)
        return;
    // The name may still be dying from an earlier stop: play, soft stop, play, soft stop leaves
    // one entry here but counts two soft stops.
    if (dying < 0)
        m_dying.push_back(name);
    ++m_softStops;
}

} // namespace QAN

namespace QAN
{

const vector<StringID>& FXControllerComponent::getFeedbackTags() const
{
    // Static because the method returns a reference, which must outlive the call.
    static const vector<StringID> s_none;
    const auto* tpl = DynamicCast<FXControllerComponent_Template>(getTemplate());
    return tpl ? tpl->m_feedbackTags : s_none;
}

const GameMaterial_Template* FXControllerComponent::getMaterial() const
{
    return GameMaterialManager::s_instance ? GameMaterialManager::s_instance->getGameMaterial(m_material) : nullptr;
}

u32 FXControllerComponent::playMaterialFX(const StringID& name, const StringID& animFriendly,
                                          const GameMaterial_Template* material)
{
    if (!material)
        material = getMaterial();
    if (material)
        if (const FeedbackFXManager* feedback = FeedbackFXManager::getptr())
        {
            const StringID category = feedback->getCustomCategory(getFeedbackTags());
            const u32 handle =
                    playFeedbackInternal(getFeedbackTags(), name, material->m_feedbackTags, animFriendly, category);
            // A control that was found ends the search even if it started no sound; the named
            // effect is played only when there was no control.
            if (handle != INVALID_HANDLE)
                return handle;
        }
    if (!name.isValid())
        return INVALID_HANDLE;
    playFX(name);
    // The counter starts at 0, so 0 is a valid handle. A name that is already playing still gets a
    // new number.
    return m_idCount++;
}

u32 FXControllerComponent::playFeedbackInternal(const vector<StringID>& actorTags, const StringID& action,
                                                const vector<StringID>& targetTags, const StringID& animFriendly,
                                                const StringID& customCategory)
{
    (void)animFriendly;
    FeedbackFXManager* feedback = FeedbackFXManager::getptr();
    FXControl* control = feedback ? feedback->getFeedback(actorTags, action, targetTags) : nullptr;
    if (!control)
        return INVALID_HANDLE;
    // A control owned by one of the actor's specific tags has its resources
    // loaded with the actor; the generic last tag owns nothing.
    int isOwner = control->m_owner.isValid() ? 0 : 1;
    const vector<StringID>& tags = getFeedbackTags();
    // Writing the bound as i + 1 leaves out the last tag and also copes with an empty list, where
    // size() - 1 would wrap around. With three tags, the first two are compared.
    for (u32 i = 0; i + 1 < tags.size() && !isOwner; ++i)
        isOwner = tags[i] == control->m_owner ? 1 : 0;
    const u32 handle = m_idCount++;
    SoundComponent* sound = m_actor ? m_actor->GetComponent<SoundComponent>() : nullptr;
    if ((control->m_fxFlags & FXControl::FXFlag_Sound) && sound)
        for (const StringID& name : control->m_sounds)
        {
            if (!name.isValid())
                continue;
            if (const SoundDescriptor_Template* tpl = feedback->getSDTemplate(name))
                if (sound->playSound(name, control->m_fxBoneIndex, tpl, customCategory, isOwner, 0) !=
                    InvalidSoundHandle)
                    ++m_feedbackSoundsStarted;
        }
    return handle;
}

} // namespace QAN
