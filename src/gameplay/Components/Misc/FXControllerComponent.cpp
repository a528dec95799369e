/*
 * Starts, tracks and stops named effects, bundles of sounds and particles, for one actor. The
 * template indexes its controls by name; the component turns a control into an instance found by
 * handle, with the voices it started. Requests come from animation markers, events or direct
 * calls, and marker starts try shared feedback effects before the actor's own. Stopping leaves the
 * instance in place, and Update() sweeps out those that no longer play. Two side lists tie effects
 * to animations: names that may not start again yet, and instances to stop when an animation ends.
 */
#include "gameplay/Components/Misc/FXControllerComponent.h"

#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/sound/SoundManager.h"
#include "gameplay/Components/Misc/BezierBranch.h"
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"
#include "gameplay/Components/Misc/BezierTreeComponent.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/GameMaterialManager.h"

#include <new>

namespace QAN
{

static_assert(FXControllerComponent_Template::GetClassCRCStatic() == 0x0E355C68u);
static_assert(FXControllerComponent::GetClassCRCStatic() == 0x8D4FFFB6u);

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_SERIALIZE(FXControllerComponent_Template)
QAN_IMPLEMENT_CREATION(FXControllerComponent_Template, mId_Serialization)

void FXControllerComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_feedbackTags);
    QAN_SERIALIZE_CONTAINER(m_fxControlList);
    QAN_SERIALIZE_MEMBER(m_triggerFx);
    QAN_SERIALIZE_MEMBER(m_defaultFx);
    QAN_SERIALIZE_MEMBER(m_onDieStopNotLoopedFX);
}

ActorComponent* FXControllerComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) FXControllerComponent();
}

u32 FXControllerComponent_Template::getComponentClassCRC() const
{
    return FXControllerComponent::GetClassCRCStatic();
}

bool FXControllerComponent_Template::onTemplateLoaded(int hotReload)
{
    ActorComponent_Template::onTemplateLoaded(hotReload);
    FxBankComponent_Template* bank = nullptr;
    if (m_actorTemplate)
        for (ActorComponent_Template* component : m_actorTemplate->getComponents())
            if (component && component->IsClassCRC(FxBankComponent_Template::GetClassCRCStatic()))
            {
                bank = static_cast<FxBankComponent_Template*>(component);
                break;
            }
    buildIndex(bank);
    // The feedback effects this actor's tags own load with its template.
    if (bank)
        bank->acquireFeedbackFx(m_feedbackTags);
    return true;
}

// Runs in two passes. The first drops controls with no name or a name already seen, so the list A,
// B, A becomes A, B with the first A kept; i stays put after a removal because the next control
// has moved into its slot. The second fills m_events with addresses into the list, which a later
// insertion or removal would leave dangling.
void FXControllerComponent_Template::buildIndex(FxBankComponent_Template* bank)
{
    m_events.clear();
    f32 priority = 0.0f;
    vector<StringID> seen;
    for (u32 i = 0; i < m_fxControlList.size();)
    {
        const StringID name = m_fxControlList[i].m_name;
        if (!name.isValid() || seen.find(name) >= 0)
        {
            m_fxControlList.removeAt(i);
            continue;
        }
        seen.push_back(name);
        ++i;
    }
    // The list no longer changes: the addresses indexed below stay valid.
    for (FXControl& control : m_fxControlList)
    {
        m_events[control.m_name] = &control;
        control.init();
        if (!bank)
            continue;
        for (const StringID& particle : control.m_particles)
            if (FxDescriptor_Template* desc = bank->findDescriptor(particle))
            {
                ParticleGeneratorParameters& params = desc->m_gen.m_params;
                // Priorities rise by 0.001 per descriptor found, in list order, less the
                // particle's own depth offset: with no offset the first three get 0, 0.001 and
                // 0.002, while a third with a z offset of 2 gets -1.998. A name the bank does not
                // know uses up no step.
                params.m_renderPrio = priority - params.m_posOffset.m_z;
                priority += 0.001f;
            }
    }
}

void FXControllerComponent_Template::onTemplateDelete(int hotReload)
{
    // m_events points into m_fxControlList, so it is emptied before the parent's teardown.
    m_events.clear();
    ActorComponent_Template::onTemplateDelete(hotReload);
}

const FXControl* FXControllerComponent_Template::findControl(const StringID& name) const
{
    auto found = m_events.find(name);
    return found != m_events.end() ? found->second : nullptr;
}

// Works by address, so it recognises controls stored in m_fxControlList itself; one that comes
// from the feedback manager lies outside the range and gives 0xFFFFFFFF. The empty test comes
// first because an empty list has no element 0.
u32 FXControllerComponent_Template::indexOf(const FXControl* control) const
{
    if (m_fxControlList.empty() || control < &m_fxControlList[0] ||
        control >= &m_fxControlList[0] + m_fxControlList.size())
        return 0xFFFFFFFFu;
    return u32(control - &m_fxControlList[0]);
}

// ---------------------------------------------------------------- component

namespace
{
// The FX bank's start parameters of a control's particles: how they follow
// the actor, as the control says.
FxBankComponent::playFxParams followParams(const FXControl& control, u32 bone)
{
    FxBankComponent::playFxParams params;
    params.m_boneIndex = bone;
    params.m_useBoneOrientation = control.m_fxUseBoneOrientation;
    params.m_emitFromBase = control.m_fxEmitFromBase;
    params.m_useActorSpeed = control.m_fxUseActorSpeed;
    params.m_useActorOrientation = control.m_fxUseActorOrientation;
    params.m_useActorAlpha = control.m_fxUseActorAlpha;
    params.m_lifeTimeMult = 1.0f;
    return params;
}
} // namespace

QAN_IMPLEMENT_SERIALIZE(FXControllerComponent)
QAN_IMPLEMENT_CREATION(FXControllerComponent, mId_Serialization)

FXControllerComponent::FXControllerComponent()
{
    m_fxInstances.reserve(3);
}

FXControllerComponent::~FXControllerComponent()
{
    clear();
}

void FXControllerComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_allowBusMixEvents);
        QAN_SERIALIZE_MEMBER(m_allowMusicEvents);
        serializer->closeCondition();
    }
}

const FXControllerComponent_Template* FXControllerComponent::tpl() const
{
    return DynamicCast<FXControllerComponent_Template>(getTemplate());
}

void FXControllerComponent::clear()
{
    m_stoppedAnims.clear();
    m_fxPlayOnceList.clear();
    m_fxToStop.clear();
    m_fxInstances.clear();
}

const vector<StringID>& FXControllerComponent::getFeedbackTags() const
{
    // Shared empty list, so the returned reference stays valid when there is no template.
    static const vector<StringID> s_none;
    const FXControllerComponent_Template* t = tpl();
    return t ? t->m_feedbackTags : s_none;
}

const GameMaterial_Template* FXControllerComponent::getMaterial() const
{
    return GameMaterialManager::s_instance ? GameMaterialManager::s_instance->getGameMaterial(m_material) : nullptr;
}

// m_boneIndices runs parallel to the template's m_fxControlList. A control from elsewhere and an
// unresolved bone both give 0xFFFFFFFF, which playFXInternal() takes as no bone.
u32 FXControllerComponent::getBoneIndex(const FXControl& control) const
{
    const FXControllerComponent_Template* t = tpl();
    const u32 at = t ? t->indexOf(&control) : 0xFFFFFFFFu;
    return at < m_boneIndices.size() ? m_boneIndices[at] : 0xFFFFFFFFu;
}

// An instance keeps its handle for life, but its index may change when another instance is erased,
// so look the index up anew after a removal. An unknown handle gives 0xFFFFFFFF, which the stop,
// move and attach methods reject with their bounds test.
u32 FXControllerComponent::getHandleIndex(u32 handle) const
{
    const s32 at = m_fxInstances.find(handle);
    return at < 0 ? 0xFFFFFFFFu : u32(at);
}

// Handles come from a counter. The new entry is taken to be the last in the map, so index holds
// until the next removal.
u32 FXControllerComponent::acquireFXInstance(u32& index)
{
    const u32 handle = m_idCount++;
    FXInstance instance;
    instance.m_handle = handle;
    m_fxInstances.setNewValue(handle, instance);
    index = m_fxInstances.size() - 1;
    return handle;
}

// A null m_control marks the instance as released; it counts as not playing, and Update() erases
// it if it is still in the map. The sounds and particles are forgotten here, not stopped, so a
// caller that wants them silent has to stop them first.
void FXControllerComponent::releaseFXInstanceFromIndex(u32 index)
{
    if (index >= m_fxInstances.size())
        return;
    FXInstance& instance = m_fxInstances.getAt(index);
    instance.m_control = nullptr;
    instance.m_soundInstances.clear();
    instance.m_particleInstances.clear();
}

// Erasing without order may put another instance at this index, so a loop that calls this must
// look at the same index again, and references into the map are no longer good.
void FXControllerComponent::removeInstanceAt(u32 index)
{
    releaseFXInstanceFromIndex(index);
    m_fxInstances.eraseAtNoOrder(index);
}

void FXControllerComponent::removeFromPlayOnceList(const StringID& name)
{
    const s32 at = m_fxPlayOnceList.find(name);
    if (at >= 0)
        m_fxPlayOnceList.removeAt(u32(at));
}

// Reads the name and handle from the instance, so it has to run before the instance is released.
// Both must match: a second instance of the same effect keeps its own entry.
void FXControllerComponent::removeFromStopListFromIndex(u32 index)
{
    if (index >= m_fxInstances.size())
        return;
    const FXInstance& instance = m_fxInstances.getAt(index);
    if (!instance.m_control)
        return;
    for (u32 i = 0; i < m_fxToStop.size();)
        if (m_fxToStop[i].fxName == instance.m_control->m_name && m_fxToStop[i].handle == instance.m_handle)
            m_fxToStop.removeAt(i);
        else
            ++i;
}

// Decides whether an effect started by an animation may go on, and records it in the side lists.
// Without a valid animation name both rules are off. A refusal erases the instance the caller
// acquired, so the caller just returns INVALID_HANDLE. The two flags tell what was added, so that
// playFXInternal() can undo it when nothing starts.
bool FXControllerComponent::admit(u32 index, const FXControl& control, const StringID& animFriendly,
                                  bool& stopEntryAdded, bool& playOnceAdded)
{
    stopEntryAdded = false;
    playOnceAdded = false;
    const bool playOnce = animFriendly.isValid() && control.m_fxPlayOnce;
    const bool stopOnEnd = animFriendly.isValid() && control.m_fxStopOnEndAnim;
    // An effect tied to an animation is refused while the animation component plays no
    // sub-animation; with no such component the test is skipped.
    if (m_animLightComponent && (playOnce || stopOnEnd) && m_animLightComponent->getNumPlayingSubAnims() == 0)
    {
        removeInstanceAt(index);
        return false;
    }
    const u32 handle = m_fxInstances.getKeyAt(index);
    if (playOnce)
    {
        // The first start adds the name and passes; a repeat finds the name and is refused until
        // removeFromPlayOnceList() frees it.
        if (m_fxPlayOnceList.find(control.m_name) >= 0)
        {
            removeInstanceAt(index);
            return false;
        }
        m_fxPlayOnceList.push_back(control.m_name);
        playOnceAdded = true;
    }
    if (stopOnEnd)
    {
        m_fxToStop.push_back(Fx{control.m_name, animFriendly, handle});
        stopEntryAdded = true;
    }
    return true;
}

// The empty animation name keeps the effect out of both side lists, so direct calls may overlap
// and do not end with an animation.
u32 FXControllerComponent::playFX(const StringID& name)
{
    return playFXInternal(name, StringID());
}

// Starts one of the template's own controls. The instance is acquired and admitted first, then the
// voices are added to it, and it is thrown away again if none of them started. Music and bus mix
// events do not depend on that, so a control that carries only those can do its work and still
// return INVALID_HANDLE.
u32 FXControllerComponent::playFXInternal(const StringID& name, const StringID& animFriendly)
{
    const FXControllerComponent_Template* t = tpl();
    if (!name.isValid() || !t)
        return INVALID_HANDLE;
    const FXControl* control = t->findControl(name);
    if (!control)
        return INVALID_HANDLE;
    u32 index = 0;
    u32 handle = acquireFXInstance(index);
    m_fxInstances.getAt(index).m_control = control;
    bool stopEntryAdded = false;
    bool playOnceAdded = false;
    if (!admit(index, *control, animFriendly, stopEntryAdded, playOnceAdded))
        return INVALID_HANDLE;
    FXInstance& instance = m_fxInstances.getAt(index);
    const u32 boneIndex = getBoneIndex(*control);
    // A resolved bone wins over the base flag: bone 5 with m_fxEmitFromBase set gives
    // FXPlayMode_AttachedToBone, and 0xFFFFFFFF with the flag set gives FXPlayMode_ActorBase.
    instance.m_playMode = boneIndex != 0xFFFFFFFFu     ? FXPlayMode_AttachedToBone
                          : control->m_fxEmitFromBase ? FXPlayMode_ActorBase
                                                      : FXPlayMode_Actor;
    bool played = false;
    if ((control->m_fxFlags & FXControl::FXFlag_Sound) && m_soundComponent)
    {
        // m_soundDictionary is set while an animation marker is handled and remaps the wanted
        // channel; otherwise the control's channel is used as it stands. If the result is
        // SoundChannel_None, the sounds are skipped altogether.
        SoundChannel channel = control->m_wantedSoundChannel;
        if (m_soundDictionary)
            channel = m_soundDictionary->get(channel);
        if (channel != SoundChannel_None)
        {
            const u32 devices = getAuloDevice(channel);
            for (const StringID& sound : control->m_sounds)
            {
                if (!sound.isValid())
                    continue;
                const SoundHandle h = m_soundComponent->playSound(sound, boneIndex, nullptr, StringID(), 1, devices);
                // Failed starts are stored too, so m_soundInstances can hold InvalidSoundHandle,
                // and code that walks the list must expect it. One good voice is enough to keep
                // the instance.
                instance.m_soundInstances.push_back(h);
                played = played || h != InvalidSoundHandle;
            }
        }
    }
    if ((control->m_fxFlags & FXControl::FXFlag_Particles) && m_fxBankComponent)
    {
        FxBankComponent::playFxParams params = followParams(*control, boneIndex);
        for (const StringID& particle : control->m_particles)
        {
            if (!particle.isValid())
                continue;
            const u32 h = m_fxBankComponent->playFx(particle, params);
            instance.m_particleInstances.push_back(h);
            played = played || h != FxBankComponent::INVALID_HANDLE;
        }
    }
    if (!played)
    {
        // admit() pushed its entry at the end of the list, so the last one is popped to take it
        // back.
        if (stopEntryAdded && !m_fxToStop.empty())
            m_fxToStop.pop_back();
        // A start that started nothing does not block later ones.
        if (playOnceAdded)
            removeFromPlayOnceList(control->m_name);
        // This erases the instance, so the reference taken above must not be used from here on.
        removeInstanceAt(getHandleIndex(handle));
        handle = INVALID_HANDLE;
    }
    // Set at once, so EventQueryIsPlayingFX sees the new effect before the next Update() works the
    // flag out again.
    m_playingFX = m_playingFX || played;
    if (m_soundComponent)
    {
        EventManager* events = Singletons::get() ? Singletons::get()->m_EventManager : nullptr;
        if ((control->m_fxFlags & FXControl::FXFlag_Music) && m_allowMusicEvents)
            if (Event* music = m_soundComponent->getMusicEvent(control->m_music); music && events)
                events->broadcastEvent(music);
        if ((control->m_fxFlags & FXControl::FXFlag_BusMix) && m_allowBusMixEvents)
            if (Event* mix = m_soundComponent->getBusMixEvent(control->m_busMix); mix && events)
                events->broadcastEvent(mix);
    }
    if (handle != INVALID_HANDLE)
        bindToBranch(handle);
    return handle;
}

// Hands the main branch to the effect's particle generators when the actor has a Bezier tree whose
// branch carries a BezierBranchFxComponent. The generators receive the address of a branch that
// lives inside the tree component. Without the tree or that component they are left alone.
void FXControllerComponent::bindToBranch(u32 handle)
{
    if (!m_actor)
        return;
    BezierTreeComponent* tree = m_actor->GetComponent<BezierTreeComponent>();
    if (!tree)
        return;
    BezierBranch& branch = tree->getBranch();
    if (!branch.getComponent<BezierBranchFxComponent>())
        return;
    vector<QAN_ParticleGenerator*> generators;
    getParticleGeneratorsFromHandle(handle, generators);
    for (QAN_ParticleGenerator* gen : generators)
        gen->setBezierBranchCore(&branch);
}

// Tries the feedback effect for the actor's tags, this action and the material's tags, then the
// actor's own control of the same name. The own control also gets its turn when admit() refused
// the feedback one. A null material is replaced by the one m_material names; if there is none
// either, the feedback step is left out.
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
            if (handle != INVALID_HANDLE)
                return handle;
        }
    return playFXInternal(name, animFriendly);
}

// Differs from playFXInternal() in that control and descriptors are looked up in the feedback
// manager, and the instance is kept even if nothing started. The caller then gets a valid handle,
// so playMaterialFX() does not fall back; Update() erases the silent instance later.
u32 FXControllerComponent::playFeedbackInternal(const vector<StringID>& actorTags, const StringID& action,
                                                const vector<StringID>& targetTags, const StringID& animFriendly,
                                                const StringID& customCategory)
{
    FeedbackFXManager* feedback = FeedbackFXManager::getptr();
    const FXControl* control = feedback ? feedback->getFeedback(actorTags, action, targetTags) : nullptr;
    if (!control)
        return INVALID_HANDLE;
    // A control owned by one of the actor's specific tags has its resources
    // loaded with the actor; the generic last tag owns nothing.
    int isOwner = control->m_owner.isValid() ? 0 : 1;
    const vector<StringID>& tags = getFeedbackTags();
    // The bound i + 1 < size leaves out the last tag: with three tags the first two are compared,
    // and with one tag or none the loop does not run. An invalid m_owner has already set isOwner
    // to 1.
    for (u32 i = 0; i + 1 < tags.size() && !isOwner; ++i)
        isOwner = tags[i] == control->m_owner ? 1 : 0;
    u32 index = 0;
    const u32 handle = acquireFXInstance(index);
    m_fxInstances.getAt(index).m_control = control;
    bool stopEntryAdded = false;
    bool playOnceAdded = false;
    if (!admit(index, *control, animFriendly, stopEntryAdded, playOnceAdded))
        return INVALID_HANDLE;
    FXInstance& instance = m_fxInstances.getAt(index);
    instance.m_playMode = control->m_fxBoneIndex != 0xFFFFFFFFu ? FXPlayMode_AttachedToBone
                          : control->m_fxEmitFromBase          ? FXPlayMode_ActorBase
                                                               : FXPlayMode_Actor;
    if ((control->m_fxFlags & FXControl::FXFlag_Sound) && m_soundComponent)
        for (const StringID& name : control->m_sounds)
        {
            if (!name.isValid())
                continue;
            if (const SoundDescriptor_Template* sd = feedback->getSDTemplate(name))
            {
                const SoundHandle h =
                        m_soundComponent->playSound(name, control->m_fxBoneIndex, sd, customCategory, isOwner, 0);
                instance.m_soundInstances.push_back(h);
                if (h != InvalidSoundHandle)
                    ++m_feedbackSoundsStarted;
            }
        }
    if ((control->m_fxFlags & FXControl::FXFlag_Particles) && m_fxBankComponent)
    {
        // Particles start from bone 0 unless the control names a bone that the actor's skeleton
        // has.
        u32 bone = 0;
        if (m_animLightComponent && control->m_fxBoneName.isValid())
        {
            const s32 found = m_animLightComponent->getBoneIndex(control->m_fxBoneName);
            if (found >= 0)
                bone = u32(found);
        }
        FxBankComponent::playFxParams params = followParams(*control, bone);
        params.m_isOwner = isOwner;
        for (const StringID& name : control->m_particles)
        {
            if (!name.isValid())
                continue;
            if (const FxDescriptor_Template* fx = feedback->getFXTemplate(name))
            {
                params.m_FxDesc = fx;
                const u32 particles = m_fxBankComponent->playFx(name, params);
                m_fxInstances.getAt(index).m_particleInstances.push_back(particles);
                if (particles != FxBankComponent::INVALID_HANDLE)
                    ++m_feedbackParticlesStarted;
            }
        }
    }
    m_playingFX = 1;
    return handle;
}

void FXControllerComponent::stopFXFromHandle(u32 handle, int onlyStopLooping, int immediateParticlesStop,
                                             int stopOnDestroy)
{
    stopFXFromIndex(getHandleIndex(handle), onlyStopLooping, immediateParticlesStop, stopOnDestroy);
}

// Asks the voices to stop but keeps the instance and its handles, so that something still sounding
// or emitting can be tracked until Update() finds it finished. An index out of range or a released
// instance is ignored.
void FXControllerComponent::stopFXFromIndex(u32 index, int onlyStopLooping, int immediateParticlesStop,
                                            int stopOnDestroy)
{
    if (index >= m_fxInstances.size())
        return;
    FXInstance& instance = m_fxInstances.getAt(index);
    if (!instance.m_control)
        return;
    if (m_soundComponent)
    {
        const SoundManager* sounds = Singletons::get() ? Singletons::get()->m_SoundManager : nullptr;
        for (SoundHandle& h : instance.m_soundInstances)
        {
            if (h == InvalidSoundHandle)
                continue;
            const SoundDescriptor_Template* desc = sounds ? sounds->getSoundDescriptorTemplate(h) : nullptr;
            // On a stop for destruction, a sound whose descriptor sets m_soundPlayAfterdestroy is
            // left to play on; if no descriptor is found, it is stopped like the others.
            if (stopOnDestroy && desc && desc->m_soundPlayAfterdestroy)
                continue;
            // stopSound() gets a copy, so the stored handle stays as it is and
            // isSoundPlayingFromIndex() can still ask about it.
            SoundHandle copy = h;
            m_soundComponent->stopSound(copy, onlyStopLooping);
        }
    }
    if (m_fxBankComponent)
        for (u32 h : instance.m_particleInstances)
        {
            if (immediateParticlesStop)
                m_fxBankComponent->stopFxImmediate(h);
            else
                m_fxBankComponent->stopFx(h, onlyStopLooping);
        }
}

// Stops every instance of that name, not just the latest. The stop entry goes first so that a
// later animation change does not stop the effect a second time. The indices hold during the loop
// because stopping erases no instance.
void FXControllerComponent::stopFXFromName(const StringID& name, int immediateParticlesStop)
{
    for (u32 i = 0; i < m_fxInstances.size(); ++i)
    {
        const FXInstance& instance = m_fxInstances.getAt(i);
        if (!instance.m_control || instance.m_control->m_name != name)
            continue;
        removeFromStopListFromIndex(i);
        stopFXFromIndex(i, 0, immediateParticlesStop, 0);
    }
}

// Mind the parameter order: stopOnDestroy comes first here, while stopFXFromIndex() takes it last,
// and since they are plain ints a swap compiles. The call stopAllFX(1, 0, 0) is a stop for
// destruction that covers one-shots too and is not immediate.
void FXControllerComponent::stopAllFX(int stopOnDestroy, int onlyStopLooping, int immediateParticlesStop)
{
    for (u32 i = 0; i < m_fxInstances.size(); ++i)
        if (m_fxInstances.getAt(i).m_control)
            stopFXFromIndex(i, onlyStopLooping, immediateParticlesStop, stopOnDestroy);
    // Drains the stop list and frees the matching play-once names. If an entry's instance is
    // already gone, the stop by handle does nothing.
    while (!m_fxToStop.empty())
    {
        const Fx entry = m_fxToStop[0];
        stopFXFromHandle(entry.handle, onlyStopLooping, immediateParticlesStop, stopOnDestroy);
        removeFromPlayOnceList(entry.fxName);
        m_fxToStop.removeAt(0);
    }
}

void FXControllerComponent::setFXPosFromHandle(u32 handle, const Vec3d& pos, int useActorDepth)
{
    setFXPosFromIndex(getHandleIndex(handle), pos, useActorDepth);
}

void FXControllerComponent::setFXPosFromIndex(u32 index, const Vec3d& pos, int useActorDepth)
{
    if (index >= m_fxInstances.size() || !m_fxInstances.getAt(index).m_control)
        return;
    FXInstance& instance = m_fxInstances.getAt(index);
    instance.m_playMode = useActorDepth ? FXPlayMode_Position : FXPlayMode_PositionXYZ;
    if (m_soundComponent)
        for (SoundHandle h : instance.m_soundInstances)
            m_soundComponent->setSoundPos(h, pos);
    if (m_fxBankComponent)
        for (u32 h : instance.m_particleInstances)
            m_fxBankComponent->setFXPos(h, pos, instance.m_playMode);
}

void FXControllerComponent::attachToBoneFromHandle(u32 handle, u32 boneIndex)
{
    attachToBoneFromIndex(getHandleIndex(handle), boneIndex);
}

void FXControllerComponent::attachToBoneFromIndex(u32 index, u32 boneIndex)
{
    if (boneIndex == 0xFFFFFFFFu || index >= m_fxInstances.size() || !m_fxInstances.getAt(index).m_control)
        return;
    FXInstance& instance = m_fxInstances.getAt(index);
    instance.m_playMode = FXPlayMode_AttachedToBone;
    if (m_soundComponent)
        for (SoundHandle h : instance.m_soundInstances)
            m_soundComponent->attachToBone(h, boneIndex);
    if (m_fxBankComponent)
        for (u32 h : instance.m_particleInstances)
            m_fxBankComponent->attachToBone(h, boneIndex);
}

// Appends to out without clearing it. An unknown handle, a released instance or a missing FX bank
// adds nothing.
void FXControllerComponent::getParticleGeneratorsFromHandle(u32 handle, vector<QAN_ParticleGenerator*>& out) const
{
    const u32 index = getHandleIndex(handle);
    if (index >= m_fxInstances.size() || !m_fxBankComponent)
        return;
    const FXInstance& instance = m_fxInstances.getAt(index);
    if (!instance.m_control)
        return;
    for (u32 h : instance.m_particleInstances)
        if (h != FxBankComponent::INVALID_HANDLE)
            if (QAN_ParticleGenerator* gen = m_fxBankComponent->getParticleGenerator(h))
                out.push_back(gen);
}

bool FXControllerComponent::isSoundPlayingFromIndex(u32 index) const
{
    if (!m_soundComponent || index >= m_fxInstances.size())
        return false;
    for (SoundHandle h : m_fxInstances.getAt(index).m_soundInstances)
        if (h != InvalidSoundHandle && m_soundComponent->isPlaying(h))
            return true;
    return false;
}

bool FXControllerComponent::isParticlePlayingFromIndex(u32 index) const
{
    if (!m_fxBankComponent || index >= m_fxInstances.size())
        return false;
    for (u32 h : m_fxInstances.getAt(index).m_particleInstances)
        if (h != FxBankComponent::INVALID_HANDLE && m_fxBankComponent->isPlaying(h))
            return true;
    return false;
}

// Const, yet it raises m_playingFX when it finds something playing. It does not lower the flag;
// that is left to Update(), which clears it before asking about the instances.
bool FXControllerComponent::isPlayingFromIndex(u32 index) const
{
    if (index >= m_fxInstances.size())
        return false;
    const bool playing = isSoundPlayingFromIndex(index) || isParticlePlayingFromIndex(index);
    if (playing)
        m_playingFX = 1;
    return playing;
}

bool FXControllerComponent::isPlaying(const StringID& name) const
{
    for (u32 i = 0; i < m_fxInstances.size(); ++i)
    {
        const FXInstance& instance = m_fxInstances.getAt(i);
        if (instance.m_control && instance.m_control->m_name == name && isPlayingFromIndex(i))
            return true;
    }
    return false;
}

bool FXControllerComponent::keepAlive() const
{
    for (u32 i = 0; i < m_fxInstances.size(); ++i)
        if (isPlayingFromIndex(i))
            return true;
    return false;
}

// Works in a fixed order: effects tied to ended animations are stopped, instances that no longer
// play are erased, and last the trigger effect is started if it is due. Stopping first lets an
// effect that falls silent at once be erased in the same pass.
void FXControllerComponent::Update(f32 /*dt*/)
{
    for (const StringID& anim : m_stoppedAnims)
        for (u32 i = 0; i < m_fxToStop.size();)
        {
            if (m_fxToStop[i].animFriendly != anim)
            {
                ++i;
                continue;
            }
            // Copied because the entry is removed below; another entry may then land at i, so i is
            // not advanced.
            const Fx entry = m_fxToStop[i];
            stopFXFromHandle(entry.handle, 0, 0, 0);
            removeFromPlayOnceList(entry.fxName);
            m_fxToStop.removeAtUnordered(i);
        }
    m_stoppedAnims.clear();
    // Cleared here and raised again by isPlayingFromIndex() in the sweep, so after the loop it
    // says whether some instance is playing.
    m_playingFX = 0;
    for (u32 i = 0; i < m_fxInstances.size();)
    {
        const FXInstance& instance = m_fxInstances.getAt(i);
        if (!instance.m_control || isPlayingFromIndex(i))
        {
            // Released instances wait for nothing: they go too.
            if (!instance.m_control)
                m_fxInstances.eraseAtNoOrder(i);
            else
                ++i;
            continue;
        }
        // An effect bound to its animation that ends by itself frees its
        // play-once name with its stop-list entry.
        bool hadStopEntry = false;
        // Has to be found out before removeFromStopListFromIndex() takes the entry away.
        for (const Fx& entry : m_fxToStop)
            hadStopEntry = hadStopEntry || (entry.handle == instance.m_handle);
        const StringID name = instance.m_control->m_name;
        removeFromStopListFromIndex(i);
        if (hadStopEntry)
            removeFromPlayOnceList(name);
        stopFXFromIndex(i, 0, 0, 0);
        removeInstanceAt(i);
    }
    const FXControllerComponent_Template* t = tpl();
    // EventTrigger just sets m_triggerFXisActive, and the effect starts here. Its handle is kept
    // after it has played out, so it does not start again until stopTriggerFx() resets the handle;
    // a failed start leaves INVALID_HANDLE and is tried again on the next Update().
    if (t && m_triggerFXisActive && t->m_triggerFx.isValid() && m_triggerFxHandle == INVALID_HANDLE && !m_dieRequested)
        m_triggerFxHandle = playFXInternal(t->m_triggerFx, StringID());
}

void FXControllerComponent::startDefaultFx()
{
    const FXControllerComponent_Template* t = tpl();
    if (t && m_defaultFxHandle == INVALID_HANDLE && t->m_defaultFx.isValid() && !m_dieRequested)
        m_defaultFxHandle = playFXInternal(t->m_defaultFx, StringID());
    else
        m_defaultFxHandle = INVALID_HANDLE;
}

void FXControllerComponent::startTriggerFx()
{
    const FXControllerComponent_Template* t = tpl();
    if (t && m_triggerFxHandle == INVALID_HANDLE && t->m_triggerFx.isValid() && !m_dieRequested)
        m_triggerFxHandle = playFXInternal(t->m_triggerFx, StringID());
}

void FXControllerComponent::stopDefaultFx()
{
    if (m_defaultFxHandle == INVALID_HANDLE)
        return;
    stopFXFromHandle(m_defaultFxHandle, 0, 0, 0);
    m_defaultFxHandle = INVALID_HANDLE;
}

void FXControllerComponent::stopTriggerFx()
{
    if (m_triggerFxHandle == INVALID_HANDLE)
        return;
    stopFXFromHandle(m_triggerFxHandle, 0, 0, 0);
    m_triggerFxHandle = INVALID_HANDLE;
}

// The default effect is stopped before the component pointers are fetched again, so the stop goes
// to the components that started it. The actor may lack the sound, bank or animation component, so
// these pointers are tested before use.
void FXControllerComponent::onActorLoaded(HotReloadType)
{
    stopDefaultFx();
    if (!m_actor)
        return;
    m_actor->registerEvent(AnimFXEvent::GetClassCRCStatic(), this);
    m_actor->registerEvent(AnimGameplayEvent::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventAnimChanged::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventDie::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventPlayFX::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventQueryIsPlayingFX::GetClassCRCStatic(), this);
    m_soundComponent = m_actor->GetComponent<SoundComponent>();
    m_fxBankComponent = m_actor->GetComponent<FxBankComponent>();
    m_animLightComponent = m_actor->GetComponent<AnimLightComponent>();
    m_dieRequested = 0;
    const FXControllerComponent_Template* t = tpl();
    // One unresolved entry per control, to be filled by onResourceReady(), keeps this list
    // parallel to m_fxControlList.
    m_boneIndices.clear();
    if (t)
        for (u32 i = 0; i < t->m_fxControlList.size(); ++i)
            m_boneIndices.push_back(0xFFFFFFFFu);
}

void FXControllerComponent::onResourceReady()
{
    if (m_actor && m_actor->isActive())
        startDefaultFx();
    const FXControllerComponent_Template* t = tpl();
    if (!m_animLightComponent || !t)
        return;
    // Each actor keeps the indices of its own skeleton.
    for (u32 i = 0; i < t->m_fxControlList.size() && i < m_boneIndices.size(); ++i)
    {
        const FXControl& control = t->m_fxControlList[i];
        if (!control.m_fxBoneName.isValid())
            continue;
        // A bone the skeleton lacks becomes 0xFFFFFFFF, so its control plays on the actor or its
        // base instead.
        const s32 bone = m_animLightComponent->getBoneIndex(control.m_fxBoneName);
        m_boneIndices[i] = bone >= 0 ? u32(bone) : 0xFFFFFFFFu;
    }
}

// onBecomeInactive() leaves m_triggerFXisActive as it was, so a trigger still on when the actor
// went inactive gets its effect back here.
void FXControllerComponent::onBecomeActive()
{
    startDefaultFx();
    if (m_triggerFXisActive)
        startTriggerFx();
}

// The two standing effects are stopped through their handles so that these are reset; stopAllFX()
// alone would leave the trigger's handle set and block its restart. The rest is stopped as for
// destruction.
void FXControllerComponent::onBecomeInactive()
{
    stopDefaultFx();
    stopTriggerFx();
    stopAllFX(1, 0, 0);
}

void FXControllerComponent::onUnloadResources()
{
    m_fxToStop.clear();
    m_fxPlayOnceList.clear();
}

// The event types are tried one after another and the first match ends the handling. Markers and
// play events act at once, while animation changes and trigger starts are put off until Update().
void FXControllerComponent::onEvent(Event* event)
{
    if (auto* query = DynamicCast<EventQueryIsPlayingFX>(event))
    {
        query->m_isPlaying = m_playingFX;
        return;
    }
    if (const auto* marker = DynamicCast<AnimFXEvent>(event))
    {
        // The markers come through this actor's broadcaster: its animation's
        // channel map (a player's remote for "owner controller") holds while
        // the marker is handled.
        m_soundDictionary = m_animLightComponent ? m_animLightComponent->m_soundDictionary : nullptr;
        if (marker->m_Name.isValid())
        {
            if (marker->m_action == AnimFXEvent::FX_Start)
            {
                const u32 handle = playMaterialFX(marker->m_Name, marker->m_animFriendly, nullptr);
                // A bone given by the marker replaces the one chosen from the control, so it is
                // applied after the start.
                if (handle != INVALID_HANDLE && marker->m_boneParent != 0xFFFFFFFFu)
                    attachToBoneFromHandle(handle, marker->m_boneParent);
            }
            else if (marker->m_action == AnimFXEvent::FX_Stop)
                stopFXFromName(marker->m_Name, 0);
        }
        // Dropped again so that starts from outside a marker do not get their channel remapped.
        m_soundDictionary = nullptr;
        return;
    }
    if (const auto* trigger = DynamicCast<EventTrigger>(event))
    {
        if (trigger->m_activated)
            m_triggerFXisActive = 1;
        else
        {
            m_triggerFXisActive = 0;
            stopTriggerFx();
        }
        return;
    }
    if (const auto* changed = DynamicCast<EventAnimChanged>(event))
    {
        // Queued rather than handled here; Update() compares the name with the stop list entries.
        m_stoppedAnims.push_back(changed->m_animFriendly);
        return;
    }
    if (const auto* die = DynamicCast<EventDie>(event))
    {
        const FXControllerComponent_Template* t = tpl();
        // A death request keeps the default and trigger effects from starting, and onActorLoaded()
        // lifts it; with m_disableOnly they may start again.
        m_dieRequested = die->m_disableOnly ? 0 : 1;
        // One-shots are left to finish unless the template asks for them to be stopped; with no
        // template they finish too.
        const int onlyLooping = (t && t->m_onDieStopNotLoopedFX) ? 0 : 1;
        for (u32 i = 0; i < m_fxInstances.size(); ++i)
            stopFXFromIndex(i, onlyLooping, 0, 0);
        return;
    }
    if (const auto* play = DynamicCast<EventPlayFX>(event))
    {
        if (play->m_play)
        {
            const u32 handle = playFX(play->m_FXName);
            if (play->m_usePos)
                setFXPosFromHandle(handle, play->m_pos, 1);
        }
        else
            stopFXFromName(play->m_FXName, play->m_stopImmediate);
    }
}

} // namespace QAN
