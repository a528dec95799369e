/*
 * Plays an actor's sounds by name and keeps them positioned while they run. Loading binds runtime
 * descriptors to the template's sounds and to the component's own, copies the music and bus-mix
 * events, and registers for the actor's events. playSound goes from name to descriptor, file
 * index, resource and finally an instance of the sound manager, whose handle joins m_instances;
 * Update, stopAll, keepAlive and the destroy path all work from that list. Descriptors are given
 * the address of the input list, which input events then write to. The template half collects the
 * resources that components look up by sound name.
 */
#include "engine/actors/components/Sound/SoundComponent.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/StreamedSoundResource.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"
#include "gameplay/Components/Common/IUpdateSoundInputCriteria.h"
#include "engine/TemplateManager/OwnedObjects.h"

namespace QAN
{

namespace SoundComponentImpl
{

// A copy of the event: a new object of its class given the source's data
// through the serializer. Null when the class cannot be made or the copy fails.
Event* copyEvent(Event* source)
{
    IRTTIObject* made = source->CreateNewObject();
    if (!made)
        return nullptr;
    auto* copy = static_cast<Event*>(made);
    if (!CSerializerObjectBinary::copyObject(*source, *copy))
    {
        // The partly filled object is dropped here, so callers get either a complete copy or null.
        deleteCategory(copy);
        return nullptr;
    }
    return copy;
}

ResourceID accessResourceId(const SoundComponent* component, const StringID& name, u32 index)
{
    return component->getResourceId(name, index);
}

const vector<Input>* accessInputs(const SoundComponent* component)
{
    return &component->getInputs();
}

const SoundComponent_Template* templateOf(const SoundComponent* component)
{
    return static_cast<const SoundComponent_Template*>(component->getTemplate());
}

// Used with accessTemplateResourceAt to walk the template's resources as one flat list. Without a
// template the count is 0 and every index gives Invalid.
u32 accessTemplateResourceCount(const SoundComponent* component)
{
    const SoundComponent_Template* tpl = templateOf(component);
    return tpl ? tpl->getResourceCount() : 0u;
}

ResourceID accessTemplateResourceAt(const SoundComponent* component, u32 index)
{
    const SoundComponent_Template* tpl = templateOf(component);
    return tpl ? tpl->getResourceIdAt(index) : ResourceID::Invalid;
}

// Gives SoundInstance a table of plain functions through which it can query a component. Every
// constructed component passes the same four pointers.
void lendAccess()
{
    SoundComponentAccess access;
    access.getResourceId = &accessResourceId;
    access.getInputs = &accessInputs;
    access.getTemplateResourceCount = &accessTemplateResourceCount;
    access.getTemplateResourceAt = &accessTemplateResourceAt;
    SoundInstance::setComponentAccess(access);
}

} // namespace SoundComponentImpl

// ---------------------------------------------------------------- component

QAN_IMPLEMENT_SERIALIZE(SoundComponent)
QAN_IMPLEMENT_CREATION(SoundComponent, mId_Serialization)

SoundComponent::SoundComponent() : m_random(s_randomSeed)
{
    // Whenever a component exists, its instances can reach it.
    SoundComponentImpl::lendAccess();
}

// The order matters. Instances go back to the manager first, while the descriptors they were
// acquired with still exist; the descriptors go next, and the component's own descriptor templates
// last, because bound descriptors were initialised from them.
SoundComponent::~SoundComponent()
{
    releaseInstancesOnDestroy();
    if (m_registeredEvents && m_actor)
        m_actor->unregisterListener(this);
    clearEventCopies();
    unbindDescriptors();
    releaseOwned(m_soundListTemplate, false);
}

// m_sounds holds positions in m_soundList, so the two must be emptied together. This runs on
// destruction and at every load, which keeps a reload from adding to the old binding.
void SoundComponent::unbindDescriptors()
{
    releaseOwned(m_soundList, false);
    m_sounds.clear();
    m_soundNames.clear();
    m_resources.clear();
}

// Each name list runs parallel to its event list, so both are cleared in the same step.
void SoundComponent::clearEventCopies()
{
    releaseOwned(m_musicList, false);
    releaseOwned(m_busMixList, false);
    m_musicNames.clear();
    m_busMixNames.clear();
}

void SoundComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_CONTAINER(m_soundListTemplate);
}

// Together with onSceneInactive this keeps the actor marked as always active for as long as its
// scene is active.
void SoundComponent::onSceneActive()
{
    AIUtils::setAlwaysActive(m_actor, 1);
}

void SoundComponent::onSceneInactive()
{
    AIUtils::setAlwaysActive(m_actor, 0);
}

// Rebuilds everything the component derives from its data, and may run again on a reload. The
// inputs come first because each bound descriptor is given the address of m_inputList; the old
// bindings and event copies are then dropped before new ones are made.
void SoundComponent::onActorLoaded(HotReloadType)
{
    const auto* tpl = static_cast<const SoundComponent_Template*>(getTemplate());
    m_animLight = m_actor ? m_actor->GetComponent<AnimLightComponent>() : nullptr;
    if (tpl)
        buildInputList(tpl->m_inputList, m_inputList);
    unbindDescriptors();
    clearEventCopies();

    // A later sound of a name replaces an earlier one; the name keeps its
    // first place in the list the tapes read.
    auto bind = [this](const SoundDescriptor_Template* descriptor) {
        auto* bound = new (MemoryId::mId_AudioEngine) SoundDescriptor();
        bound->init(descriptor, this, 1, &m_inputList);
        // The size is read before the push, so it is the slot the new descriptor is about to take.
        // If one name is bound at slots 0 and 3, the map ends at 3, while both descriptors stay in
        // m_soundList until they are released.
        m_sounds[descriptor->m_name] = m_soundList.size();
        m_soundList.push_back(bound);
        if (m_soundNames.find(descriptor->m_name) < 0)
            m_soundNames.push_back(descriptor->m_name);
    };
    // Template sounds are bound before the component's own, so an own sound overrides a template
    // sound of the same name.
    if (tpl)
        for (const SoundDescriptor_Template* descriptor : tpl->m_soundList)
            if (descriptor)
                bind(descriptor);
    ResourceContainer* container = m_actor ? &m_actor->getResourceContainer() : nullptr;
    for (SoundDescriptor_Template* descriptor : m_soundListTemplate)
    {
        if (!descriptor)
            continue;
        // The component has to make this call for its own descriptors; those in the template's
        // list get it from SoundComponent_Template::onTemplateLoaded.
        descriptor->onTemplateLoaded();
        const u32 key = descriptor->m_name.getId();
        const s32 existing = m_resources.find(key);
        // A second own sound of the same name empties the list and fills it again, so the
        // resources belong to the same descriptor that m_sounds ends up pointing to.
        if (existing >= 0)
            m_resources.getAt(u32(existing)).clear();
        vector<ResourceID>& list = existing >= 0 ? m_resources.getAt(u32(existing))
                                                 : m_resources.setNewValue(key, vector<ResourceID>());
        const ResourceType type = descriptor->m_isStream ? ResourceType_SoundStreamed : ResourceType_Sound;
        if (container)
            for (const Path& path : descriptor->m_files)
            {
                const ResourceID id = container->addResourceFromURI(type, URI(path));
                if (id.isValid())
                    list.push_back(id);
            }
        bind(descriptor);
    }

    if (tpl)
    {
        for (Event* event : tpl->m_musicList)
        {
            // Null entries and events of other classes are passed over. The static_cast below
            // relies on this test: a copy that is not a play event can only be a stop event.
            const bool music = event && (event->IsClassCRC(EventPlayMusic::GetClassCRCStatic()) ||
                                         event->IsClassCRC(EventStopMusic::GetClassCRCStatic()));
            Event* copy = music ? SoundComponentImpl::copyEvent(event) : nullptr;
            if (!copy)
                continue;
            m_musicList.push_back(copy);
            if (auto* play = DynamicCast<EventPlayMusic>(copy))
                m_musicNames.push_back(play->m_name);
            else
                m_musicNames.push_back(static_cast<EventStopMusic*>(copy)->m_name);
        }
        for (Event* event : tpl->m_busMixList)
        {
            auto* mix = DynamicCast<EventBusMix>(event);
            Event* copy = mix ? SoundComponentImpl::copyEvent(mix) : nullptr;
            if (!copy)
                continue;
            // The copy belongs to this component, so it can carry this actor as sender without
            // changing the event in the template, which other actors may share.
            if (m_actor)
                copy->setSender(m_actor->getRef());
            m_busMixList.push_back(copy);
            m_busMixNames.push_back(mix->m_name);
        }
    }

    // The flag survives a reload, so the component registers once however often it is loaded, and
    // the destructor knows whether there is anything to unregister.
    if (m_actor && !m_registeredEvents)
    {
        m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), this);
        m_actor->registerEvent(EventDie::GetClassCRCStatic(), this);
        m_actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), this);
        m_actor->registerEvent(EventSetUintInput::GetClassCRCStatic(), this);
        m_registeredEvents = true;
    }
    m_dieRequested = 0;
}

void SoundComponent::getSoundNames(vector<StringID>& out) const
{
    for (const StringID& name : m_soundNames)
        out.push_back(name);
}

// Looks in the component's own resources first and in the template's second. The test is made per
// index: if a name has 2 own ids and 4 in the template, index 1 gives an own id and index 3 gives
// one from the template.
ResourceID SoundComponent::getResourceId(const StringID& descName, u32 index) const
{
    const s32 own = m_resources.find(descName.getId());
    if (own >= 0 && index < m_resources.getAt(u32(own)).size())
        return m_resources.getAt(u32(own))[index];
    if (const auto* tpl = static_cast<const SoundComponent_Template*>(getTemplate()))
    {
        const s32 shared = tpl->getResources().find(descName.getId());
        if (shared >= 0 && index < tpl->getResources().getAt(u32(shared)).size())
            return tpl->getResources().getAt(u32(shared))[index];
    }
    return ResourceID::Invalid;
}

// Every step can refuse the play, and a refusal gives InvalidSoundHandle. Nothing is started for
// an actor that is already due for destruction. A given tpl selects a feedback sound, otherwise
// the name is looked up among the sounds bound at load.
SoundHandle SoundComponent::playSound(const StringID& name, u32 boneIndex, const SoundDescriptor_Template* tpl,
                                      const StringID& customCategory, int isOwner, u32 forceOutDevices)
{
    SoundManager* manager = SoundManager::getptr();
    if (!manager || !manager->isInitialised() || (m_actor && m_actor->isDestructionRequested()))
        return InvalidSoundHandle;
    SoundDescriptor* descriptor = nullptr;
    if (tpl)
    {
        // The first play of a feedback sound asks the manager for a descriptor and keeps it under
        // its name; later plays of that name reuse it, whatever tpl they pass. The map only
        // borrows the pointer, so releaseFeedbackSounds must clear it when the manager takes its
        // descriptors back.
        auto it = m_feedbackSounds.find(name);
        if (it != m_feedbackSounds.end())
            descriptor = it->second;
        else if (FeedbackFXManager* feedback = FeedbackFXManager::getptr())
        {
            descriptor = feedback->getNewSoundDescriptor(m_actor, tpl, this);
            if (descriptor)
                m_feedbackSounds.insert(name, descriptor);
        }
    }
    else
    {
        auto it = m_sounds.find(name);
        if (it != m_sounds.end() && it->second < m_soundList.size())
            descriptor = m_soundList[it->second];
    }
    if (!descriptor || !descriptor->getTemplate())
        return InvalidSoundHandle;
    const SoundDescriptor_Template* dtpl = descriptor->getTemplate();
    descriptor->m_customCategory = customCategory;
    // This has to come before getSoundIndex, so that the index of a series is taken from the reset
    // descriptor.
    if (dtpl->m_params.m_playMode == PlayMode_Serie)
        descriptor->reinit();
    if (dtpl->m_files.empty())
        return InvalidSoundHandle;
    const int index = descriptor->getSoundIndex();
    if (index < 0 || u32(index) >= dtpl->m_files.size())
        return InvalidSoundHandle;
    const ResourceType type = dtpl->m_isStream ? ResourceType_SoundStreamed : ResourceType_Sound;
    ResourceID resource = ResourceID::Invalid;
    // An owner finds its resource among those gathered at load. Any other caller has the file
    // added to the actor's resources at this point, which needs an actor; without one the id stays
    // Invalid and the play is refused.
    if (isOwner)
        resource = getResourceId(dtpl->m_name, u32(index));
    else if (m_actor)
        resource = m_actor->addResource(type, dtpl->m_files[u32(index)]);
    Resource* loaded = resource.getResource();
    if (!loaded)
        return InvalidSoundHandle;
    const ObjectRef owner = m_actor ? m_actor->getRef() : ObjectRef();
    SoundHandle handle = InvalidSoundHandle;
    // The type reported by the resource itself decides the cast, as acquireInstance has separate
    // overloads for streamed and plain sounds. Any other type leaves the handle invalid.
    if (loaded->getType() == ResourceType_SoundStreamed)
        handle = manager->acquireInstance(static_cast<StreamedSoundResource*>(loaded), owner, descriptor,
                                          forceOutDevices);
    else if (loaded->getType() == ResourceType_Sound)
        handle = manager->acquireInstance(static_cast<Sound*>(loaded), owner, descriptor, forceOutDevices);
    if (handle == InvalidSoundHandle)
    {
        if (dtpl->m_limitMode != LimiterMode_OnlyOnePlaying)
            return InvalidSoundHandle;
        // The category's one playing sound stands for this play too.
        const BaseInstance* shared = manager->acquireFirstInstance(dtpl);
        // Returning here skips the set-up below, so the shared instance keeps its bone, position
        // and play mode, and its handle is not added to m_instances by this play.
        return shared ? shared->m_handle : InvalidSoundHandle;
    }

    manager->setBoneIndex(handle, boneIndex);
    Vec3d pos = m_actor ? m_actor->getPos() : Vec3d(0.f, 0.f, 0.f);
    // A bone position needs the anim light component; without it the sound is placed at the
    // actor's position.
    if (boneIndex != INVALID_BONE)
    {
        if (m_animLight)
        {
            m_animLight->getBonePos(boneIndex, pos, 0);
            manager->setPlayMode(handle, POSITION_BONE);
        }
    }
    else
        manager->setPlayMode(handle, POSITION_ACTOR);
    // The sound and microphone positions are set before play, so the instance starts in the right
    // place; from then on Update refreshes both.
    manager->setPos(handle, pos);
    Vec3d camera;
    if (getCameraPos(camera))
        manager->setMicPos(handle, camera);
    manager->play(handle);
    m_instances.push_back(handle);
    return handle;
}

// Only the first view counts as the listener. When this returns false, out is left untouched, and
// Update relies on that.
bool SoundComponent::getCameraPos(Vec3d& out) const
{
    if (View::m_views.empty() || !View::m_views[0] || !View::m_views[0]->getCamera())
        return false;
    out = View::m_views[0]->getCamera()->getPos();
    return true;
}

// The caller's handle is reset once the sound is stopped, so a second call with it does nothing.
// When onlyIfLooping spares a sound, its handle stays valid.
void SoundComponent::stopSound(SoundHandle& handle, int onlyIfLooping)
{
    SoundManager* manager = SoundManager::getptr();
    if (handle == InvalidSoundHandle || !manager)
        return;
    if (onlyIfLooping && !manager->isLooping(handle))
        return;
    manager->stop(handle);
    handle = InvalidSoundHandle;
}

// The list is emptied in both modes. A sound spared by onlyStopLooping plays on, but Update no
// longer moves it and keepAlive no longer counts it.
void SoundComponent::stopAll(int onlyStopLooping)
{
    for (SoundHandle& handle : m_instances)
        stopSound(handle, onlyStopLooping);
    m_instances.clear();
}

bool SoundComponent::isPlaying(SoundHandle handle) const
{
    const SoundManager* manager = SoundManager::getptr();
    return handle != InvalidSoundHandle && manager && manager->isPlaying(handle);
}

// The target is stored before the mode changes, so the instance is never in fixed mode with an old
// target. Update copies the target to the actual position on its next pass.
void SoundComponent::setSoundPos(SoundHandle handle, const Vec3d& pos)
{
    SoundManager* manager = SoundManager::getptr();
    if (!manager)
        return;
    manager->setDesiredPos(handle, pos);
    manager->setPlayMode(handle, POSITION_FIXED);
}

// Update follows the bone only when the actor has an anim light component; otherwise the sound
// stays with the actor's position.
void SoundComponent::attachToBone(SoundHandle handle, u32 boneIndex)
{
    SoundManager* manager = SoundManager::getptr();
    if (!manager)
        return;
    manager->setBoneIndex(handle, boneIndex);
    manager->setPlayMode(handle, POSITION_BONE);
}

// Gives -1 for a name the list lacks. Both setInput overloads then do nothing, so an input event
// with an unknown name has no effect on this component.
s32 SoundComponent::findInputIndex(StringID id) const
{
    for (u32 i = 0; i < m_inputList.size(); ++i)
        if (m_inputList[i].m_id == id)
            return s32(i);
    return -1;
}

// The two overloads write different fields of the input, f32Value here and u32Value below, so the
// type of the argument decides which one changes. An index past the end is ignored.
void SoundComponent::setInputFromIndex(u32 index, f32 value)
{
    if (index < m_inputList.size())
        m_inputList[index].f32Value = value;
}

void SoundComponent::setInputFromIndex(u32 index, u32 value)
{
    if (index < m_inputList.size())
        m_inputList[index].u32Value = value;
}

void SoundComponent::setInput(StringID id, f32 value)
{
    const s32 index = findInputIndex(id);
    if (index >= 0)
        setInputFromIndex(u32(index), value);
}

void SoundComponent::setInput(StringID id, u32 value)
{
    const s32 index = findInputIndex(id);
    if (index >= 0)
        setInputFromIndex(u32(index), value);
}

// Returns the first event with this name, or null. The event remains the component's and is
// released at the next load or on destruction, so callers must not keep the pointer beyond that.
Event* SoundComponent::getMusicEvent(const StringID& name) const
{
    for (u32 i = 0; i < m_musicNames.size() && i < m_musicList.size(); ++i)
        if (m_musicNames[i] == name)
            return m_musicList[i];
    return nullptr;
}

Event* SoundComponent::getBusMixEvent(const StringID& name) const
{
    for (u32 i = 0; i < m_busMixNames.size() && i < m_busMixList.size(); ++i)
        if (m_busMixNames[i] == name)
            return m_busMixList[i];
    return nullptr;
}

bool SoundComponent::keepAlive() const
{
    for (SoundHandle handle : m_instances)
        if (isPlaying(handle))
            return true;
    return false;
}

// A held handle blocks a second start, which lets Update, the trigger event and activation all
// call this freely. A refused play leaves the handle invalid, so the next call tries again. A
// default sound that has ended keeps its handle until stopDefaultSound clears it.
void SoundComponent::startDefaultSound()
{
    const auto* tpl = static_cast<const SoundComponent_Template*>(getTemplate());
    if (!tpl || !tpl->m_defaultSound.isValid() || m_defaultSoundInstance != InvalidSoundHandle)
        return;
    m_defaultSoundInstance = playSound(tpl->m_defaultSound, INVALID_BONE, nullptr, StringID(), 1, 0);
}

// The handle is cleared even when there is no manager, so that a later start is not blocked. Its
// copy in m_instances is left for Update to remove.
void SoundComponent::stopDefaultSound()
{
    if (SoundManager* manager = SoundManager::getptr())
        if (m_defaultSoundInstance != InvalidSoundHandle)
            manager->stop(m_defaultSoundInstance);
    m_defaultSoundInstance = InvalidSoundHandle;
}

void SoundComponent::Update(f32)
{
    // Inputs are refreshed first, so a default sound started just below already sees the current
    // values.
    if (m_soundInputUpdate)
        m_soundInputUpdate->updateSoundInput();
    // Also retries a default sound a limiter or the pool refused.
    startDefaultSound();
    SoundManager* manager = SoundManager::getptr();
    // Starting from the previous position makes the speed zero when there is no camera to read.
    // Otherwise it is the distance moved since the last update: from x = 5 to x = 7 gives 2.
    Vec3d camera = m_cameraPrevPos;
    getCameraPos(camera);
    const Vec3d cameraSpeed = camera - m_cameraPrevPos;
    for (u32 i = 0; manager && i < m_instances.size();)
    {
        const SoundHandle handle = m_instances[i];
        if (manager->isPlaying(handle))
        {
            // The actor's position is the default, and stays in use for a bone sound when there is
            // no anim light component to ask.
            Vec3d pos = m_actor ? m_actor->getPos() : Vec3d(0.f, 0.f, 0.f);
            const u32 mode = manager->getPlayMode(handle);
            if (mode == POSITION_BONE && m_animLight)
                m_animLight->getBonePos(manager->getBoneIndex(handle), pos, 0);
            else if (mode == POSITION_FIXED)
                pos = manager->getDesiredPos(handle);
            manager->setPos(handle, pos);
            manager->setMicPos(handle, camera);
            manager->setMicSpeed(handle, cameraSpeed);
            ++i;
        }
        else if (!manager->getIsSerial(handle))
        {
            // The last handle fills the gap and i stays put, so the moved handle is checked in
            // this same pass. With A, B, C and B finished, C moves to slot 1 and is looked at
            // next. The order of the list is therefore not kept.
            m_instances[i] = m_instances.back();
            m_instances.pop_back();
        }
        else
            ++i; // a series between two files
    }
    m_cameraPrevPos = camera;
}

void SoundComponent::onEvent(Event* event)
{
    if (auto* trigger = DynamicCast<EventTrigger>(event))
    {
        if (trigger->m_activated)
        {
            if (!m_dieRequested)
                startDefaultSound();
        }
        else
            stopDefaultSound();
    }
    else if (auto* die = DynamicCast<EventDie>(event))
    {
        // The trigger branch and onBecomeActive test this flag before they start the default
        // sound. A death that only disables clears it, and so does the next load.
        m_dieRequested = die->m_disableOnly ? 0 : 1;
        // Sounds that do not loop play to their end, untracked.
        stopAll(1);
    }
    else if (auto* floatInput = DynamicCast<EventSetFloatInput>(event))
        setInput(floatInput->m_inputName, floatInput->m_inputValue);
    else if (auto* uintInput = DynamicCast<EventSetUintInput>(event))
        setInput(uintInput->m_inputName, uintInput->m_inputValue);
}

void SoundComponent::onBecomeActive()
{
    if (!m_dieRequested)
        startDefaultSound();
}

// Only the default sound is stopped here; other sounds in m_instances are left to play.
void SoundComponent::onBecomeInactive()
{
    stopDefaultSound();
    releaseFeedbackSounds();
}

// The pointers in the map belong to the feedback manager, so they must be forgotten as soon as it
// is told to release them. The next feedback play then asks for a new descriptor.
void SoundComponent::releaseFeedbackSounds()
{
    if (FeedbackFXManager* feedback = FeedbackFXManager::getptr())
        feedback->releaseSoundDescriptors(m_actor, nullptr);
    m_feedbackSounds.clear();
}

void SoundComponent::onStartDestroy()
{
    releaseFeedbackSounds();
}

void SoundComponent::onUnloadResources()
{
    releaseInstancesOnDestroy();
}

// Hands each tracked instance back to the manager because its owner is going away. Emptying the
// list makes the call repeatable: when the resources were unloaded first, the destructor finds
// nothing left to release.
void SoundComponent::releaseInstancesOnDestroy()
{
    if (SoundManager* manager = SoundManager::getptr())
        for (SoundHandle handle : m_instances)
            manager->releaseInstanceOnOwnerDestroy(handle);
    m_instances.clear();
}


// ---------------------------------------------------------------- template

QAN_IMPLEMENT_SERIALIZE(SoundComponent_Template)
QAN_IMPLEMENT_CREATION(SoundComponent_Template, mId_Serialization)

SoundComponent_Template::~SoundComponent_Template()
{
    // One flag serves all three lists, since their objects were read as part of this template.
    const bool inPlace = isLoadedInPlace();
    releaseOwned(m_musicList, inPlace);
    releaseOwned(m_busMixList, inPlace);
    releaseOwned(m_soundList, inPlace);
}

void SoundComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The order of these entries is the order of the cooked data, so moving one makes existing
    // data unreadable.
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_soundList);
    QAN_SERIALIZE_MEMBER(m_defaultSound);
    QAN_SERIALIZE_CONTAINER(m_inputList);
    // An unknown event class fails the whole read: events carry no length to
    // skip them by.
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_musicList, EventBroadcaster::getPublishedEventsFactory());
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_busMixList, EventBroadcaster::getPublishedEventsFactory());
}

void SoundComponent_Template::setLoadedInPlace()
{
    ActorComponent_Template::setLoadedInPlace();
    for (SoundDescriptor_Template* descriptor : m_soundList)
        if (descriptor)
            descriptor->setLoadedInPlace();
}

ActorComponent* SoundComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) SoundComponent();
}

// Fills the list of ids under the descriptor's name, skipping files that give no valid id.
// copyPrefetch says whether the descriptor's prefetch setting is written to its streamed
// resources; other sounds have no such setting here.
void SoundComponent_Template::addDescriptorResources(const SoundDescriptor_Template& descriptor, bool copyPrefetch)
{
    const u32 key = descriptor.m_name.getId();
    if (m_resources.find(key) >= 0)
        return; // the first descriptor of a name owns its list
    vector<ResourceID>& list = m_resources.setNewValue(key, vector<ResourceID>());
    ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr;
    if (!container)
        return;
    const ResourceType type = descriptor.m_isStream ? ResourceType_SoundStreamed : ResourceType_Sound;
    for (const Path& path : descriptor.m_files)
    {
        const ResourceID id = container->addResourceFromURI(type, URI(path));
        if (!id.isValid())
            continue;
        Resource* resource = id.getResource();
        if (copyPrefetch && descriptor.m_isStream && resource->getType() == ResourceType_SoundStreamed)
            static_cast<StreamedSoundResource*>(resource)->m_isPrefetched = descriptor.m_isPrefetched != 0;
        list.push_back(id);
    }
}

// The template's own sounds are added before the feedback sounds, so a feedback sound with a name
// already taken adds no resources.
bool SoundComponent_Template::onTemplateLoaded(int)
{
    for (SoundDescriptor_Template* descriptor : m_soundList)
    {
        if (!descriptor)
            continue;
        descriptor->onTemplateLoaded();
        addDescriptorResources(*descriptor, true);
    }
    // The feedback sounds of the actor's effect controller load with it; the
    // descriptors themselves stay the feedback manager's, as does the choice
    // of prefetching.
    const FeedbackFXManager* feedback = FeedbackFXManager::getptr();
    // Having no feedback manager or actor template is not a failure: the template still loads,
    // just without the extra sounds.
    if (!feedback || !m_actorTemplate)
        return true;
    for (const ActorComponent_Template* component : m_actorTemplate->getComponents())
    {
        const auto* fx = DynamicCast<FXControllerComponent_Template>(component);
        if (!fx)
            continue;
        vector<const SoundDescriptor_Template*> extras;
        feedback->getAdditionnalSoundDescriptors(fx->m_feedbackTags, extras);
        for (const SoundDescriptor_Template* extra : extras)
            addDescriptorResources(*extra, false);
        // Only the first effect controller found on the actor template is used.
        break;
    }
    return true;
}

// Takes back from the container each id that addDescriptorResources stored. Clearing the map
// matters for a later load too, because names still in it would be skipped and their files not
// added again.
void SoundComponent_Template::onTemplateDelete(int)
{
    for (SoundDescriptor_Template* descriptor : m_soundList)
        if (descriptor)
            descriptor->onTemplateDelete();
    if (ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr)
        for (u32 i = 0; i < m_resources.size(); ++i)
            for (const ResourceID& id : m_resources.getAt(i))
                container->removeResource(id);
    m_resources.clear();
}

u32 SoundComponent_Template::getResourceCount() const
{
    u32 count = 0;
    for (u32 i = 0; i < m_resources.size(); ++i)
        count += m_resources.getAt(i).size();
    return count;
}

// Treats the lists as if laid end to end, in the order getResourceCount adds them up. With lists
// of 2 and 3 ids, index 3 becomes 3 - 2 = 1, the second id of the second list; index 5 runs past
// both and gives Invalid.
ResourceID SoundComponent_Template::getResourceIdAt(u32 index) const
{
    for (u32 i = 0; i < m_resources.size(); ++i)
    {
        const vector<ResourceID>& list = m_resources.getAt(i);
        if (index < list.size())
            return list[index];
        index -= list.size();
    }
    return ResourceID::Invalid;
}

} // namespace QAN
