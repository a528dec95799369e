/*
 * Plays music by moving instances between a free list and a used list and by binding each used one
 * to the descriptor of its metronome type. A play request arrives as an event or a direct call; an
 * event whose type has no descriptor yet is parked in that type's slot, and registering a
 * descriptor plays it. Each update drops parked requests, advances the instances that play and
 * returns the finished ones to the free list. Descriptors, instances and the broadcaster are held
 * as plain pointers, so each must outlive its stay here.
 */
#include "engine/sound/music/MusicManager.h"

#include "core/strings/String8.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/music/MusicDescriptor.h"
#include "engine/sound/music/MusicPartInstance.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

namespace MusicManagerImpl
{
// Each type's descriptor presence, then each used instance: its type, node,
// whether it plays, and the part it plays and how many it started.
void foldDigest(digest::Hasher& out, void* context)
{
    // The context is the manager the constructor handed to addStream. The order and number of
    // values written make up the digest, so a change to either changes the result for the same
    // music state.
    const MusicManager& music = *static_cast<const MusicManager*>(context);
    for (u32 type = 0; type < MusicManager::METRONOME_COUNT; ++type)
        out.u32v(music.getMusicDescriptor(type) ? 1u : 0u);
    // The count goes in before the instances, because an instance adds three values, or five when
    // it is a MusicPartInstance.
    out.u32v(music.getUsedInstances().size());
    for (const MusicInstance* instance : music.getUsedInstances())
    {
        const MusicDescriptor* descriptor = instance->getDescriptor();
        out.u32v(descriptor ? descriptor->getMetronomeType() : MusicDescriptor::NO_METRONOME);
        out.u32v(instance->getLastPlayedNode().getId());
        out.u32v(instance->isPlaying() ? 1u : 0u);
        if (const auto* parts = dynamic_cast<const MusicPartInstance*>(instance))
        {
            out.u32v(parts->getCurrentPart().getId());
            out.u32v(parts->getPartsStarted());
        }
    }
}
} // namespace MusicManagerImpl

MusicManager::MusicManager(EventBroadcaster* broadcaster)
{
    // The waiting slots are emptied before the broadcaster is attached, so no event can be parked
    // and then wiped by the loop.
    m_digestStream = digest::addStream("music", &MusicManagerImpl::foldDigest, this);
    for (EventPlayMusic& waiting : m_waitingPlay)
        waiting.invalidate();
    setBroadcaster(broadcaster);
}

MusicManager::~MusicManager()
{
    // The fold reads the descriptors and the used list, so it is removed before either is taken
    // apart.
    digest::removeFold(m_digestStream);
    setBroadcaster(nullptr);
    // destroyMusicInstance takes the instance out of the used list, which is what ends this loop.
    // The instances are only moved to the free list, not deleted.
    while (!m_usedMusicInstanceArray.empty())
    {
        MusicInstance* instance = m_usedMusicInstanceArray.back();
        instance->stop(0.0f);
        destroyMusicInstance(instance);
    }
    for (u32 type = 0; type < METRONOME_COUNT; ++type)
        if (m_descriptors[type])
            unregisterMusicDescriptor(m_descriptors[type]);
}

void MusicManager::setBroadcaster(EventBroadcaster* broadcaster)
{
    // The old broadcaster is left before the new one is joined, so passing the same one again does
    // not register twice. The old one must still exist at this point, and also when the destructor
    // passes null.
    if (m_broadcaster)
    {
        m_broadcaster->unregisterEvent(EventPlayMusic::GetClassCRCStatic(), this);
        m_broadcaster->unregisterEvent(EventSetUintInput::GetClassCRCStatic(), this);
    }
    m_broadcaster = broadcaster;
    if (m_broadcaster)
    {
        m_broadcaster->registerEvent(EventPlayMusic::GetClassCRCStatic(), this);
        m_broadcaster->registerEvent(EventSetUintInput::GetClassCRCStatic(), this);
    }
}

String8 MusicManager::getListenerName() const { return String8("MusicManager"); }

void MusicManager::onEvent(Event* event)
{
    // A broadcast named input reaches the music trees that declare it.
    if (const auto* input = DynamicCast<EventSetUintInput>(event))
    {
        setInput(input->m_inputName, input->m_inputValue);
        return;
    }
    if (!event || !event->IsClassCRC(EventPlayMusic::GetClassCRCStatic()))
        return;
    const EventPlayMusic& request = *static_cast<const EventPlayMusic*>(event);
    const u32 type = request.m_metronomeType;
    if (type == StringID::InvalidId || type >= METRONOME_COUNT)
        return;
    // There is one slot per type, so a second request for the same type replaces the first. Only
    // requests that come as events wait; a direct call to play without a descriptor just ends.
    if (!m_descriptors[type])
    {
        // Kept until a descriptor of the type registers or the next update.
        m_waitingPlay[type] = request;
        return;
    }
    play(type, request.m_nodeName, request.m_fadeInTime, request.m_fadeOutTime, request.m_volume, request.m_playOnNext,
         request.m_stopAndPlay != 0, request.m_busName, request.m_offsetTime, request.m_delay);
}

void MusicManager::update(f32 dt)
{
    // Requests are dropped before anything else, so one parked between two updates lives only
    // until the second of them.
    for (EventPlayMusic& waiting : m_waitingPlay)
        if (waiting.m_name.isValid())
            waiting.invalidate();
    // The index moves on only when the instance stays. After a removal another instance takes the
    // place at i: with A, B and C used and A finished, index 0 is looked at again. An instance
    // that stops inside its own update is collected at the next one.
    for (u32 i = 0; i < m_usedMusicInstanceArray.size();)
    {
        MusicInstance* instance = m_usedMusicInstanceArray[i];
        if (instance->isPlaying())
        {
            instance->update(dt);
            ++i;
        }
        else
        {
            destroyMusicInstance(instance);
        }
    }
    // This covers instances freed by the loop above as well; a MusicPartInstance that does not
    // play returns from update at once.
    for (MusicInstance* instance : m_freeMusicInstanceArray)
        instance->update(dt);
}

void MusicManager::registerMusicDescriptor(MusicDescriptor* descriptor)
{
    if (!descriptor)
        return;
    const u32 type = descriptor->getMetronomeType();
    if (type >= METRONOME_COUNT)
        return;
    // Unregistering first stops the instances still bound to the old descriptor. Registering the
    // same descriptor again therefore also cuts off its music.
    if (m_descriptors[type])
        unregisterMusicDescriptor(m_descriptors[type]);
    m_descriptors[type] = descriptor;
    EventPlayMusic& waiting = m_waitingPlay[type];
    if (waiting.m_name.isValid())
    {
        // The request is copied because waiting refers to the slot itself, which is emptied before
        // play runs.
        const EventPlayMusic request = waiting;
        waiting.invalidate();
        play(type, request.m_nodeName, request.m_fadeInTime, request.m_fadeOutTime, request.m_volume,
             request.m_playOnNext, request.m_stopAndPlay != 0, request.m_busName, request.m_offsetTime,
             request.m_delay);
    }
}

// Finds what to release by the descriptor's metronome type, not by its pointer. Call it while the
// descriptor still has its type: after MusicDescriptor::destroy the type is none, the range test
// below returns early and the slot and the instances keep their pointers.
void MusicManager::unregisterMusicDescriptor(MusicDescriptor* descriptor)
{
    if (!descriptor)
        return;
    const u32 type = descriptor->getMetronomeType();
    if (type >= METRONOME_COUNT)
        return;
    for (u32 i = 0; i < m_usedMusicInstanceArray.size();)
    {
        MusicInstance* instance = m_usedMusicInstanceArray[i];
        MusicDescriptor* own = instance->getDescriptor();
        if (!own || own->getMetronomeType() != type)
        {
            ++i;
            continue;
        }
        // The index stays put, since the removal brings another instance to it. The instance is
        // stopped and reset while it still has its descriptor, and is unbound last.
        m_usedMusicInstanceArray.removeAt(i);
        m_freeMusicInstanceArray.push_back(instance);
        instance->stop(0.0f);
        instance->reset();
        instance->setDescriptor(nullptr);
    }
    m_descriptors[type] = nullptr;
}

MusicDescriptor* MusicManager::getMusicDescriptor(u32 metronomeType) const
{
    return metronomeType < METRONOME_COUNT ? m_descriptors[metronomeType] : nullptr;
}

// An instance that has stopped but was not yet collected by update is passed over, so play treats
// the type as silent and takes a fresh instance.
MusicInstance* MusicManager::findPlayingInstance(u32 metronomeType) const
{
    for (MusicInstance* instance : m_usedMusicInstanceArray)
    {
        const MusicDescriptor* descriptor = instance->getDescriptor();
        if (descriptor && descriptor->getMetronomeType() == metronomeType && !instance->hasTransitionChild() &&
            instance->isPlaying())
            return instance;
    }
    return nullptr;
}

// Only used instances are searched, so a handle finds nothing once its instance has gone back to
// the free list.
MusicInstance* MusicManager::getMusicInstance(SoundHandle handle) const
{
    for (MusicInstance* instance : m_usedMusicInstanceArray)
        if (instance->getHandle() == handle)
            return instance;
    return nullptr;
}

// The bus name and the volume are not used here; play hands the volume to playNode or
// playTransition instead. The caller gets an instance that is bound and in the used list but not
// started.
MusicInstance* MusicManager::createMusicInstance(MusicDescriptor* descriptor, StringID, f32)
{
    if (!descriptor || m_freeMusicInstanceArray.empty())
        return nullptr;
    MusicInstance* instance = m_freeMusicInstanceArray.back();
    m_freeMusicInstanceArray.pop_back();
    instance->setDescriptor(descriptor);
    m_usedMusicInstanceArray.push_back(instance);
    return instance;
}

// An instance that is not in the used list is left alone, so a second call cannot put it into the
// free list twice. Callers stop it first or have seen that it no longer plays.
void MusicManager::destroyMusicInstance(MusicInstance* instance)
{
    if (!instance)
        return;
    for (u32 i = 0; i < m_usedMusicInstanceArray.size(); ++i)
    {
        if (m_usedMusicInstanceArray[i] == instance)
        {
            m_usedMusicInstanceArray.removeAt(i);
            instance->reset();
            instance->setDescriptor(nullptr);
            m_freeMusicInstanceArray.push_back(instance);
            return;
        }
    }
}

// Starts a node on a new instance when the type is silent, switches the running instance to it, or
// sets up a transition with a second instance from the pool. It gives up quietly when the sound
// manager is not initialised, the type is out of range or the pool is empty.
void MusicManager::play(u32 metronomeType, StringID node, f32 fadeInTime, f32 fadeOutTime, f32 volume, u32 playOnNext,
                        bool stopAndPlay, StringID busName, f32 offsetTime, f32 delay)
{
    const SoundManager* sound = SoundManager::getptr();
    if (!sound || !sound->isInitialised() || metronomeType >= METRONOME_COUNT)
        return;
    MusicDescriptor* descriptor = m_descriptors[metronomeType];
    MusicInstance* instance = findPlayingInstance(metronomeType);
    const bool isNew = instance == nullptr;
    if (isNew)
    {
        instance = createMusicInstance(descriptor, busName, volume);
        if (!instance)
            return;
    }
    else if (instance->getLastPlayedNode() == node)
    {
        // The node is already the last one played, so the request ends here and its volume and
        // fade times are not applied.
        return;
    }
    // The delay has to be set before playNode, which reads it to decide whether the first part
    // starts at once.
    if (instance->isInInitialState())
        instance->setDelay(delay);
    // A playOnNext of 0xFFFFFFFF without stopAndPlay makes the running instance change node
    // directly; other values go through a transition.
    if (isNew || (playOnNext == 0xFFFFFFFFu && !stopAndPlay))
    {
        instance->playNode(node, fadeInTime, volume);
    }
    else if (!instance->hasTransitionChild() && !(instance->isStopping() && playOnNext != 0xFFFFFFFFu))
    {
        // MusicPartInstance ignores the child, which then does not play and is returned to the
        // free list by the next update.
        MusicInstance* child = createMusicInstance(descriptor, busName, volume);
        if (child)
            instance->playTransition(child, node, fadeInTime, fadeOutTime, volume, stopAndPlay, playOnNext);
    }
    if (isNew)
        instance->setOffsetTime(offsetTime);
}

// Reaches all used instances of the type, including those findPlayingInstance skips. A nonzero
// stopOnNext takes precedence and fadeOutTime is then ignored. The list is not changed here;
// update collects the stopped instances.
void MusicManager::stop(u32 metronomeType, u32 stopOnNext, f32 fadeOutTime)
{
    for (MusicInstance* instance : m_usedMusicInstanceArray)
    {
        const MusicDescriptor* descriptor = instance->getDescriptor();
        if (!descriptor || descriptor->getMetronomeType() != metronomeType)
            continue;
        if (stopOnNext)
            instance->stopOnNext(stopOnNext);
        else
            instance->stop(fadeOutTime);
    }
}

void MusicManager::stopAll(f32 fadeOutTime)
{
    for (MusicInstance* instance : m_usedMusicInstanceArray)
        instance->stop(fadeOutTime);
}

// Does nothing when no instance of the type plays, and the volume is not remembered for later
// music.
void MusicManager::setDecibelVolume(u32 metronomeType, f32 dB)
{
    if (MusicInstance* instance = findPlayingInstance(metronomeType))
        instance->setDecibelVolume(dB);
}

void MusicManager::setInput(StringID name, u32 value)
{
    // The registered descriptors' trees choose by these inputs even while no
    // instance plays them; writing a value twice is harmless.
    for (MusicDescriptor* descriptor : m_descriptors)
        if (descriptor)
            descriptor->setInput(name, value);
    for (MusicInstance* instance : m_usedMusicInstanceArray)
        if (MusicDescriptor* descriptor = instance->getDescriptor())
            descriptor->setInput(name, value);
}

// Returns false when nothing of that type plays; otherwise the answer is the instance's own.
bool MusicManager::playSyncWithMetronome(SoundHandle handle, u32 metronomeType, u32 playOnNext, f32 dB)
{
    MusicInstance* instance = findPlayingInstance(metronomeType);
    return instance && instance->playSyncWithMetronome(handle, playOnNext, dB);
}

} // namespace QAN
