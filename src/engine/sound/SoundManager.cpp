/*
 * Runs the game's audio: it builds a tree of mixing buses from a configuration, layers temporary
 * mixes and reverbs over it, and passes play, stop and pause requests on to sound instances. Bus
 * changes arrive as direct calls, command lists or broadcast events, and end in the SoftwareBus
 * setters, whose fades advance in update(). The per-handle getters and setters look the instance
 * up and do nothing, or return a neutral value, when it is gone. Events and bus updates have no
 * effect until init() has run with sound available; destroy() then takes the objects down in
 * dependency order.
 */
#include "engine/sound/SoundManager.h"

#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Routing/FilterParams.h"
#include "AuloEngine/Routing/ReverbParams.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/sound/LimitManager.h"
#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/SoftwareBus.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundModifiers.h"
#include "engine/sound/music/MusicManager.h"
#include "engine/sound/music/MusicPartInstance.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

namespace SoundManagerImpl
{

// A static inside the function is built on the first call, so the name is ready whatever order the
// static objects of other files are constructed in.
const StringID& masterBusName()
{
    static const StringID s_master("master");
    return s_master;
}

// The handled event classes, in the order an event is matched against them.
constexpr u32 s_eventClasses[] = {
    EventSetBusVolume::GetClassCRCStatic(),    EventSetBusFilter::GetClassCRCStatic(),
    EventSetBusPitch::GetClassCRCStatic(),     EventSetReverbOnAux::GetClassCRCStatic(),
    EventSetBusAuxFactor::GetClassCRCStatic(), EventBusMix::GetClassCRCStatic(),
    EventSoundCommand::GetClassCRCStatic(),
};

bool hasBusSetting(const BusMix& mix, StringID bus)
{
    for (const BusDef& def : mix.m_busDefs)
        if (def.m_name == bus)
            return true;
    return false;
}

// The result points into the mix itself, so it is good only while that mix stays where it is;
// stopBusMix reads it before it erases anything. If a mix names a bus twice, the first setting is
// the one returned.
const BusDef* findBusSetting(const BusMix& mix, StringID bus)
{
    for (const BusDef& def : mix.m_busDefs)
        if (def.m_name == bus)
            return &def;
    return nullptr;
}

// The library's reverb settings, field by field.
aulo::ReverbParams toLibraryReverb(const ReverbParams& p)
{
    // Starts from the library's default object, so a field that is not copied below keeps the
    // library's own value. The XAudio2, PS3 and AX groups are all filled, whatever platform is
    // running.
    aulo::ReverbParams r;
    r.m_xaudio2Params.m_reflectionsDelay = p.m_XAudio2ReflectionsDelay;
    r.setXAudio2ReverbDelay(p.m_XAudio2ReverbDelay);
    r.m_xaudio2Params.m_rearDelay = p.m_XAudio2RearDelay;
    r.setXAudio2PositionLeft(p.m_XAudio2PositionLeft);
    r.setXAudio2PositionRight(p.m_XAudio2PositionRight);
    r.setXAudio2PositionMatrixLeft(p.m_XAudio2PositionMatrixLeft);
    r.setXAudio2PositionMatrixRight(p.m_XAudio2PositionMatrixRight);
    r.setXAudio2EarlyDiffusion(p.m_XAudio2EarlyDiffusion);
    r.setXAudio2LateDiffusion(p.m_XAudio2LateDiffusion);
    r.setXAudio2LowEQGain(p.m_XAudio2LowEQGain);
    r.setXAudio2LowEQCutoff(p.m_XAudio2LowEQCutoff);
    r.setXAudio2HighEQGain(p.m_XAudio2HighEQGain);
    r.setXAudio2HighEQCutoff(p.m_XAudio2HighEQCutoff);
    r.setXAudio2RoomFilterFreq(p.m_XAudio2RoomFilterFreq);
    r.setXAudio2RoomFilterMain(p.m_XAudio2RoomFilterMain);
    r.setXAudio2RoomFilterHF(p.m_XAudio2RoomFilterHF);
    r.setXAudio2ReflectionsGain(p.m_XAudio2ReflectionsGain);
    r.setXAudio2ReverbGain(p.m_XAudio2ReverbGain);
    r.setXAudio2DecayTime(p.m_XAudio2DecayTime);
    r.setXAudio2Density(p.m_XAudio2Density);
    r.m_xaudio2Params.m_roomSize = p.m_XAudio2RoomSize;
    // Stored as a number on our side and passed on as a flag: any nonzero value disables the late
    // field.
    r.setXAudio2DisableLateField(p.m_XAudio2DisableLateField != 0);
    r.setPS3Room(p.m_PS3Room);
    r.setPS3RoomHF(p.m_PS3Room_HF);
    r.setPS3DecayTime(p.m_PS3Decay_time);
    r.setPS3DecayHFRatio(p.m_PS3Decay_HF_ratio);
    r.setPS3Reflections(p.m_PS3Reflections);
    r.setPS3ReflectionsDelay(p.m_PS3Reflections_delay);
    r.setPS3Reverb(p.m_PS3Reverb);
    r.setPS3ReverbDelay(p.m_PS3Reverb_delay);
    r.setPS3Diffusion(p.m_PS3Diffusion);
    r.setPS3Density(p.m_PS3Density);
    r.setPS3HFReference(p.m_PS3_HF_reference);
    r.m_ps3Params.m_mixChannel = p.m_PS3MixChannel;
    r.m_ps3Params.m_earlyReflectionPattern = p.m_PS3EarlyReflectionPattern;
    r.setPS3LateReverbPattern(p.m_PS3LateReverbPattern);
    r.setPS3EarlyReflectionScaler(p.m_PS3EarlyReflectionScaler);
    r.setPS3LFReference(p.m_PS3_LF_reference);
    r.setPS3RoomLF(p.m_PS3_room_LF);
    r.setAXColoration(p.m_AXColoration);
    r.setAXTime(p.m_AXTime);
    r.setAXDamping(p.m_AXDamping);
    r.setAXPreDelay(p.m_AXPreDelay);
    r.setAXCrossTalk(p.m_AXCrosstalk);
    return r;
}

// Feeds the state in a fixed sequence, with each container's size before its entries. Adding,
// removing or reordering a field changes the digest, so digests compare only between builds that
// fold the same sequence.
void foldDigest(digest::Hasher& out, void* context)
{
    // The context is the SoundManager pointer given to addStream in the constructor. It has to be
    // cast back to exactly that type, because a void pointer carries no base class adjustment.
    const SoundManager& sound = *static_cast<const SoundManager*>(context);
    out.u32v(sound.getPauseState());
    out.u32v(sound.getBuses().size());
    for (const auto& entry : sound.getBuses())
    {
        out.u32v(entry.first.getId());
        out.f32v(entry.second->getOwnDecibelVolume());
        out.f32v(entry.second->getOwnPitch());
        out.u32v(u32(entry.second->getOwnFilterParams().getType()));
    }
    out.u32v(sound.getBusMixStack().size());
    for (const BusMix& mix : sound.getBusMixStack())
    {
        out.u32v(mix.m_name.getId());
        out.u32v(mix.m_priority);
        out.f32v(mix.m_duration);
    }
}

} // namespace SoundManagerImpl

using namespace SoundManagerImpl;

// Keeps the pointer and not a copy, so the definition must outlive the bus. Without a definition
// the bus starts at 0 dB, which is unity gain; the zero fade time sets the volume at once.
SoftwareBus::SoftwareBus(const BusDef* def) : m_busdef(def)
{
    setDecibelVolume(def ? def->m_volume : 0.0f, 0.0f);
}

SoftwareBus::~SoftwareBus() = default;

SoundManager::SoundManager()
{
    // A cooked kind this build does not know fails the read that meets it:
    // its fields have no stored length to skip them by.
    registerSoundModifiers(m_modifierFactory);
    registerSoundCommands(m_commandFactory);
    // The factories are members of this object, but the pointers to them are shared by the whole
    // class: the manager constructed or initialised last is the one whose factories are used. They
    // must be withdrawn before this object dies.
    SoundModifier::setFactory(&m_modifierFactory);
    SoundCommand::setFactory(&m_commandFactory);
    m_digestStream = digest::addStream("sound", &foldDigest, this);
}

// The digest fold and the event registrations go first, since both hold a pointer to this object
// and lead to the buses that destroy() deletes. The music track manager and the PCM source manager
// outlast destroy() and end here, so a destroy() followed by init() finds them still in place.
SoundManager::~SoundManager()
{
    digest::removeFold(m_digestStream);
    if (m_broadcaster)
        for (u32 crc : s_eventClasses)
            m_broadcaster->unregisterEvent(crc, this);
    destroy();
    adoptMusicTrackManager(nullptr);
    deleteCategory(m_pcmSourceManager);
    m_pcmSourceManager = nullptr;
    if (&SoundModifier::getFactory() == &m_modifierFactory)
        SoundModifier::setFactory(nullptr);
    if (&SoundCommand::getFactory() == &m_commandFactory)
        SoundCommand::setFactory(nullptr);
}

// Detaches from the old broadcaster before attaching to the new one, so a repeated call with the
// same broadcaster does not register twice, and null simply detaches. The music manager is told as
// well if it exists; if not, init() hands it the stored broadcaster, so the two calls may come in
// either order.
void SoundManager::registerEvents(EventBroadcaster* broadcaster)
{
    if (m_broadcaster)
        for (u32 crc : s_eventClasses)
            m_broadcaster->unregisterEvent(crc, this);
    m_broadcaster = broadcaster;
    if (m_broadcaster)
        for (u32 crc : s_eventClasses)
            m_broadcaster->registerEvent(crc, this);
    if (m_musicManager)
        m_musicManager->setBroadcaster(broadcaster);
}

void SoundManager::init(int soundAvailable)
{
    // The alias is looked up once, and the flag is set even when there is no AliasManager. The
    // aliases therefore have to be in place by the first call, as later calls reuse whatever path
    // was found.
    if (!m_configPathResolved)
    {
        m_configPathResolved = true;
        if (AliasManager* aliases = AliasManager::getptr())
            m_configPath = aliases->getPath(String8("soundconfig"));
    }
    const SoundConfig_Template* config = nullptr;
    bool requested = false;
    if (soundAvailable && !m_configPath.isEmpty())
        if (TemplateDatabase* database = TemplateDatabase::getptr())
        {
            config = database->requestTemplate<SoundConfig_Template>(m_configPath);
            requested = config != nullptr;
        }
    init(soundAvailable, config);
    // Set only now because the init() above clears it. It records that the template was requested
    // here and must be given back by releaseConfig().
    m_configRequested = requested;
    if (config)
        QAN_LOG_INFO("SoundManager: %u buses from '%s'", m_buses.size(), m_configPath.toString8().cStr());
    else if (soundAvailable)
        QAN_LOG_INFO("SoundManager: no sound configuration; no bus");
}

// Can be called again: each manager is created only if it is missing. With soundAvailable zero it
// stops after the instance, music and limit managers, so those calls have an object to work with,
// while m_init stays as it was and no bus is built.
void SoundManager::init(int soundAvailable, const SoundConfig_Template* config)
{
    m_initCalled = 1;
    // Repeated from the constructor because destroy() withdraws the factories, and a manager may
    // be initialised again after it.
    SoundModifier::setFactory(&m_modifierFactory);
    SoundCommand::setFactory(&m_commandFactory);
    if (!m_instanceManager)
        m_instanceManager = new (MemoryId::mId_AudioEngine) InstanceManager(INSTANCE_COUNT);
    if (!m_musicManager)
    {
        m_musicManager = new (MemoryId::mId_AudioEngine) MusicManager(m_broadcaster);
        // The pool belongs to this class: the music manager receives only pointers in its free
        // list. That is why destroy() deletes the music manager first and the instances after it.
        while (m_musicInstances.size() < MUSIC_INSTANCE_COUNT)
            m_musicInstances.push_back(new (MemoryId::mId_AudioEngine) MusicPartInstance());
        for (MusicInstance* instance : m_musicInstances)
            m_musicManager->m_freeMusicInstanceArray.push_back(instance);
    }
    if (!m_limitManager)
        m_limitManager = new (MemoryId::mId_AudioEngine) LimitManager();
    if (!soundAvailable)
        return;
    m_init = 1;
    m_config = config;
    // A configuration passed in directly belongs to the caller, so by default it is not released
    // here.
    m_configRequested = false;
    // Buses come before the steps below that may look them up: the PCM source manager is given
    // this object, and the master volume needs the master bus to exist.
    if (m_config)
        createBuses();
    if (m_config && m_limitManager)
        m_limitManager->init(m_config->m_limiterDefs);
    if (!m_musicTrackManager)
    {
        // A manager already adopted through adoptMusicTrackManager() is kept, and neither rebuilt
        // nor initialised here.
        m_musicTrackManager = m_config ? new (MemoryId::mId_AudioEngine) MusicTrackManager(*m_config)
                                       : new (MemoryId::mId_AudioEngine) MusicTrackManager();
        m_musicTrackManager->init();
    }
    if (!m_pcmSourceManager)
        m_pcmSourceManager = new (MemoryId::mId_AudioEngine) PCMSourceManager();
    m_pcmSourceManager->init(m_config, *this);
    // createBuses() starts the master at its configured volume. This puts the stored master volume
    // over it, so a setMasterVolumeDecibel() made before any bus existed still takes effect.
    if (SoftwareBus* master = getBus(masterBusName()))
        master->setDecibelVolume(m_masterVolumeDB, 0.0f);
}

// Works in three passes: create every bus, link the parents, then narrow the devices. A bus may
// name an output defined later in the list, so linking has to wait until all buses exist, and the
// device pass needs the finished links.
void SoundManager::createBuses()
{
    for (const BusDef& def : m_config->m_busDefs)
    {
        if (getBus(def.m_name))
            continue; // the configuration's loader refuses duplicate names
        // The bus points at the definition inside m_config, so the buses must be deleted before
        // the configuration is released.
        m_buses.insert(def.m_name, new (MemoryId::mId_AudioEngine) SoftwareBus(&def));
    }
    // Parents from the first output only. Every volume, pitch, filter and
    // send query climbs the parent chain, so an output that would close a
    // loop (a bus feeding itself, or A to B to A) is refused: that bus keeps
    // no parent and the others are built as usual.
    for (auto& entry : m_buses)
    {
        SoftwareBus* bus = entry.second;
        if (bus->m_busdef->m_outputs.empty())
            continue;
        SoftwareBus* parent = getBus(bus->m_busdef->m_outputs[0]);
        bool loops = false;
        // Climbs from the proposed parent and looks for the bus itself. The links made so far hold
        // no loop, so the climb ends. With A feeding B and B feeding A, the first one visited gets
        // its parent; for the second, the climb passes the other bus, arrives back at the start
        // and the link is refused.
        for (const aulo::RoutingGroup* up = parent; up && !loops; up = up->getParentGroup())
            loops = up == bus;
        if (loops)
        {
            QAN_LOG_ERROR("SoundManager: the output of bus 0x%08X would route it back into itself; it gets no parent",
                          bus->m_busdef->m_name.getId());
            continue;
        }
        bus->setParentGroup(parent);
    }
    // A bus reaches only the devices every ancestor reaches.
    for (auto& entry : m_buses)
    {
        SoftwareBus* bus = entry.second;
        u32 devices = bus->m_busdef->m_outDevices;
        const aulo::RoutingGroup* parent = bus->getParentGroup();
        // Uses the configured masks of the ancestors and not their m_devices, so the result does
        // not depend on the order in which buses are visited. A bus with mask 3 under a parent
        // with mask 1 ends with 1. The depth limit bounds the climb by the number of buses.
        for (u32 depth = 0; parent && depth < m_buses.size(); ++depth)
        {
            devices &= static_cast<const SoftwareBus*>(parent)->m_busdef->m_outDevices;
            parent = parent->getParentGroup();
        }
        bus->m_devices = devices;
    }
}

void SoundManager::deleteBuses()
{
    for (auto& entry : m_buses)
        deleteCategory(entry.second);
    m_buses.clear();
}

// Gives the template back only if init() requested it; a configuration supplied by the caller is
// just forgotten. The buses point into it, so they must be gone by now.
void SoundManager::releaseConfig()
{
    if (m_config && m_configRequested)
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            database->releaseTemplate(m_configPath);
    m_config = nullptr;
    m_configRequested = false;
}

void SoundManager::disableAudioCallback()
{
    aulo::AudioCallbackManager* callbacks = aulo::AudioCallbackManager::singleton();
    if (!callbacks)
        return;
    // The disabler waits out a callback in progress; its end re-enables the
    // callback, so the flag that keeps it off for good is set after it.
    {
        aulo::AudioCallbackDisabler disabler;
    }
    callbacks->disableAudioCallback();
}

// The callback is turned off first so that it cannot run over instances and buses while they are
// being deleted.
void SoundManager::destroy()
{
    disableAudioCallback();
    // Withdrawn only while they are still ours, as another manager may have installed its own
    // factories since.
    if (&SoundModifier::getFactory() == &m_modifierFactory)
        SoundModifier::setFactory(nullptr);
    if (&SoundCommand::getFactory() == &m_commandFactory)
        SoundCommand::setFactory(nullptr);
    // The instances' voices are routed through the buses: they go first.
    deleteCategory(m_instanceManager);
    m_instanceManager = nullptr;
    if (m_init)
    {
        // This order matters: each bus holds a pointer to its definition in the configuration.
        deleteBuses();
        releaseConfig();
    }
    m_busMixStack.clear();
    m_currentAuxParams.clear();
    // The list holds plain pointers and owns nothing, so clearing it deletes no instance.
    m_activeInstances.clear();
    deleteCategory(m_musicManager);
    m_musicManager = nullptr;
    for (MusicInstance* instance : m_musicInstances)
        deleteCategory(instance);
    m_musicInstances.clear();
    deleteCategory(m_limitManager);
    m_limitManager = nullptr;
    m_init = 0;
    m_initCalled = 0;
}

// Turns the callback off and drops the flags but frees nothing. From then on update() only counts
// time and onEvent() ignores what it gets. With m_init zero, a later destroy() passes over the
// buses and the configuration.
void SoundManager::fastDestroy()
{
    disableAudioCallback();
    m_init = 0;
    m_initCalled = 0;
}

// Takes ownership of the manager and deletes the one held before; null just deletes. Passing the
// current manager again must return early, or the object being adopted would be deleted.
void SoundManager::adoptMusicTrackManager(MusicTrackManager* manager)
{
    if (manager == m_musicTrackManager)
        return;
    deleteCategory(m_musicTrackManager);
    m_musicTrackManager = manager;
}

void SoundManager::registerMusicDescriptor(MusicDescriptor* descriptor)
{
    if (m_musicManager)
        m_musicManager->registerMusicDescriptor(descriptor);
}

void SoundManager::unregisterMusicDescriptor(MusicDescriptor* descriptor)
{
    if (m_musicManager)
        m_musicManager->unregisterMusicDescriptor(descriptor);
}

MusicDescriptor* SoundManager::getMusicDescriptor(u32 metronomeType) const
{
    return m_musicManager ? m_musicManager->getMusicDescriptor(metronomeType) : nullptr;
}

void SoundManager::setMetronomeDecibelVolume(u32 metronomeType, f32 dB)
{
    if (m_musicManager)
        m_musicManager->setDecibelVolume(metronomeType, dB);
}

BaseInstance* SoundManager::acquireFirstInstance(const SoundDescriptor_Template* tpl)
{
    return m_limitManager ? m_limitManager->acquireFirstInstance(tpl) : nullptr;
}

// Not a plain question: each call lowers the instance's play count in the limit manager, and only
// the call that brings it to zero allows the stop. Call it once per stop request. Without a limit
// manager the answer is yes.
bool SoundManager::canStop(BaseInstance* instance)
{
    return !m_limitManager || m_limitManager->decreasePlayCount(instance) == 0;
}

void SoundManager::setMasterVolumeDecibel(f32 dB)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also falls to the
    // minimum; a plain less-than test would let it through. Above zero the value is cut to 0, so
    // the master can only attenuate: 6 dB becomes 0 dB.
    if (!(dB >= MIN_VOLUME_DB))
        dB = MIN_VOLUME_DB;
    if (dB > 0.0f)
        dB = 0.0f;
    m_masterVolumeDB = dB;
    if (SoftwareBus* master = getBus(masterBusName()))
        master->setDecibelVolume(dB, 0.0f);
}

// Mixes are counted down before the fades advance, so a mix that expires in this frame starts
// fading back in the same frame. The clock runs even before init(), as it is advanced ahead of the
// m_init test.
void SoundManager::update(f32 dt)
{
    m_updatedTime += dt;
    if (!m_init)
        return;
    updateBusMix(dt);
    for (auto& entry : m_buses)
        entry.second->updateFade(dt);
    if (m_instanceManager)
        m_instanceManager->update(dt);
    if (m_musicManager)
        m_musicManager->update(dt);
    if (m_musicTrackManager)
        m_musicTrackManager->update(dt);
    if (m_pcmSourceManager)
        m_pcmSourceManager->update(dt);
    // After the updates above have seen the flags the bus changes raised.
    for (auto& entry : m_buses)
        entry.second->resetRoutingUpdateFlags();
    if (m_limitManager)
        m_limitManager->update();
    // Cleared before updateInputs(), which may raise it again. A headphone change seen at the end
    // of this frame thus stays visible through the whole of the next update; in the reverse order
    // it would be lost at once.
    m_forceRoutingUpdateOnNextFrame = 0;
    updateInputs();
}

// Does nothing unless both singletons exist. The manager goes first, so the adapter's update,
// which runs only once sound is ready, follows this frame's bus and instance changes.
void SoundManager::staticUpdate(f32 dt)
{
    SoundManager* manager = getptr();
    SoundAdapter* adapter = SoundAdapter::getptr();
    if (!manager || !adapter)
        return;
    manager->update(dt);
    if (adapter->isSoundReady())
        adapter->update(dt);
}

// ---------------------------------------------------------------- instances

SoundInstance* SoundManager::getInstance(SoundHandle handle) const
{
    return m_instanceManager ? m_instanceManager->getInstance(handle) : nullptr;
}

// Does not look for duplicates: an instance registered twice is listed twice, and is then paused
// and resumed twice per request.
void SoundManager::registerInstance(BaseInstance* instance)
{
    if (!instance)
        return;
    // Pause fades are measured against the configured lengths.
    instance->setPauseFadeConfig(m_config);
    m_activeInstances.push_back(instance);
}

void SoundManager::unregisterInstance(BaseInstance* instance)
{
    for (u32 i = 0; i < m_activeInstances.size(); ++i)
        if (m_activeInstances[i] == instance)
        {
            // The last entry fills the gap, so removal moves no other element but the list does
            // not keep its order. Only the first match is removed.
            m_activeInstances[i] = m_activeInstances.back();
            m_activeInstances.pop_back();
            return;
        }
}

SoundHandle SoundManager::acquireInstance(Sound* sound, ObjectRef owner, SoundDescriptor* desc, u32 forceOutDevices)
{
    return m_instanceManager ? m_instanceManager->acquireInstance(sound, owner, desc, forceOutDevices)
                             : InvalidSoundHandle;
}

SoundHandle SoundManager::acquireInstance(StreamedSoundResource* sound, ObjectRef owner, SoundDescriptor* desc,
                                          u32 forceOutDevices)
{
    return m_instanceManager ? m_instanceManager->acquireInstance(sound, owner, desc, forceOutDevices)
                             : InvalidSoundHandle;
}

void SoundManager::releaseInstanceOnOwnerDestroy(SoundHandle handle)
{
    if (m_instanceManager)
        m_instanceManager->releaseInstanceOnOwnerDestroy(handle);
}

// Each valid resource is requested and loaded once per call, and the instance enters the active
// list that releaseInstanceResources() uses as proof of those loads. Its resource list must not
// change between the two calls, or the counts no longer match.
void SoundManager::registerInstanceResources(SoundInstance* instance)
{
    if (!instance)
        return;
    if (ResourceManager* resources = ResourceManager::getptr())
        for (u32 i = 0; i < instance->getResourceCount(); ++i)
        {
            const ResourceID id = instance->getResourceID(i);
            if (!id.isValid())
                continue;
            resources->newResourceRequest(id);
            resources->loadResource(id);
        }
    registerInstance(instance);
}

// Undoes one registerInstanceResources() call. As the instance leaves the active list here, a
// second release finds nothing and does not unload resources that others may still be using.
void SoundManager::releaseInstanceResources(SoundInstance* instance)
{
    if (!instance)
        return;
    // Only an instance that took its loads gives them back.
    bool registered = false;
    for (BaseInstance* active : m_activeInstances)
        registered = registered || active == instance;
    if (!registered)
        return;
    unregisterInstance(instance);
    if (ResourceManager* resources = ResourceManager::getptr())
        for (u32 i = 0; i < instance->getResourceCount(); ++i)
        {
            const ResourceID id = instance->getResourceID(i);
            if (!id.isValid())
                continue;
            resources->unloadResource(id);
            resources->releaseResource(id);
        }
}

void SoundManager::play(SoundHandle handle)
{
    if (SoundInstance* instance = getInstance(handle))
        instance->play();
}

// Stops the instance only when canStop() has brought its play count to zero; an earlier stop
// request merely lowers the count.
void SoundManager::stop(SoundHandle handle)
{
    SoundInstance* instance = getInstance(handle);
    if (instance && canStop(instance))
        instance->stop(-1.0f);
}

bool SoundManager::isPlaying(SoundHandle handle) const
{
    const SoundInstance* instance = getInstance(handle);
    if (!instance)
        return false;
    // A serial instance is judged by whether it is running and not by whether it is playing at
    // this moment.
    return instance->m_isSerial ? instance->isRunning() : instance->isPlaying();
}

bool SoundManager::isLooping(SoundHandle handle) const
{
    const SoundInstance* instance = getInstance(handle);
    return instance && instance->m_loop;
}

bool SoundManager::getIsSerial(SoundHandle handle) const
{
    const SoundInstance* instance = getInstance(handle);
    return instance && instance->m_isSerial;
}

const SoundDescriptor_Template* SoundManager::getSoundDescriptorTemplate(SoundHandle handle) const
{
    const SoundInstance* instance = getInstance(handle);
    return instance ? instance->getSoundDescriptorTemplate() : nullptr;
}

bool SoundManager::playSyncWithMetronomeWithDecibelVolume(SoundHandle handle, u32 metronomeType, u32 playOnNext,
                                                          f32 dB)
{
    return m_musicManager && m_musicManager->playSyncWithMetronome(handle, metronomeType, playOnNext, dB);
}

bool SoundManager::playSyncWithTransition(SoundHandle handle, u32 metronomeType, u32 offset48kHz)
{
    const SoundInstance* instance = getInstance(handle);
    aulo::Sound* voice = instance ? instance->getAuloInstance() : nullptr;
    if (!voice || !m_musicTrackManager)
        return false;
    // Metronome type 2 goes to track 1; every other value, such as 0, 1 or 3, goes to track 0.
    const u32 track = metronomeType == 2 ? 1u : 0u;
    return m_musicTrackManager->playSyncWithTransition(voice, track, offset48kHz);
}

u32 SoundManager::getPlayMode(SoundHandle handle) const
{
    const SoundInstance* instance = getInstance(handle);
    return instance ? instance->m_playMode : SoundInstance::PLAYMODE_NONE;
}

void SoundManager::setPlayMode(SoundHandle handle, u32 mode)
{
    if (SoundInstance* instance = getInstance(handle))
        instance->m_playMode = mode;
}

u32 SoundManager::getBoneIndex(SoundHandle handle) const
{
    const SoundInstance* instance = getInstance(handle);
    return instance ? instance->m_boneIndex : SoundInstance::INVALID_BONE;
}

void SoundManager::setBoneIndex(SoundHandle handle, u32 bone)
{
    if (SoundInstance* instance = getInstance(handle))
        instance->m_boneIndex = bone;
}

// An unknown handle gives the origin, which a caller cannot tell from an instance whose desired
// position really is the origin.
Vec3d SoundManager::getDesiredPos(SoundHandle handle) const
{
    const SoundInstance* instance = getInstance(handle);
    return instance ? instance->m_desiredPos : Vec3d(0.f, 0.f, 0.f);
}

void SoundManager::setDesiredPos(SoundHandle handle, const Vec3d& pos)
{
    if (SoundInstance* instance = getInstance(handle))
        instance->m_desiredPos = pos;
}

void SoundManager::setPos(SoundHandle handle, const Vec3d& pos)
{
    SoundInstance* instance = getInstance(handle);
    if (!instance)
        return;
    // The old position must be saved before it is overwritten, because the speed is taken from the
    // two. It is the displacement between two calls and is not divided by time: moving from x = 2
    // to x = 5 stores 3.
    instance->m_prevPos = instance->m_pos;
    instance->m_pos = pos;
    instance->m_speed = pos - instance->m_prevPos;
}

void SoundManager::setMicPos(SoundHandle handle, const Vec3d& pos)
{
    if (SoundInstance* instance = getInstance(handle))
        instance->m_micPos = pos;
}

void SoundManager::setMicSpeed(SoundHandle handle, const Vec3d& speed)
{
    if (SoundInstance* instance = getInstance(handle))
        instance->m_micSpeed = speed;
}

// ---------------------------------------------------------------- buses

SoftwareBus* SoundManager::getBus(StringID name) const
{
    auto it = m_buses.find(name);
    return it == m_buses.end() ? nullptr : it->second;
}

// Stricter than getBus(): the loaded configuration must define the name as well. The volume, pitch
// and filter commands look buses up through it, while events and direct calls use getBus().
SoftwareBus* SoundManager::getConfiguredBus(StringID name) const
{
    if (!m_config || !m_config->findBusDef(name))
        return nullptr;
    return getBus(name);
}

void SoundManager::setBusVolume(StringID name, f32 dB, f32 time)
{
    if (SoftwareBus* bus = getBus(name))
        bus->setDecibelVolume(dB, time);
}

// FilterType_None sends default-constructed parameters to the bus and ignores the frequency and q.
// A type outside the list returns early and leaves the present filter alone.
void SoundManager::setBusFilter(StringID name, FilterType type, f32 frequency, f32 q, f32 fadeDuration)
{
    SoftwareBus* bus = getBus(name);
    if (!bus)
        return;
    aulo::FilterParams params;
    switch (type)
    {
    case FilterType_LowPass:
        params = aulo::FilterParams(aulo::FilterParams::lowPass, frequency, q);
        break;
    case FilterType_HighPass:
        params = aulo::FilterParams(aulo::FilterParams::highPass, frequency, q);
        break;
    case FilterType_BandPass:
        params = aulo::FilterParams(aulo::FilterParams::bandPass, frequency, q);
        break;
    case FilterType_None:
        break;
    default:
        return;
    }
    bus->setFilterParams(params, fadeDuration);
}

void SoundManager::setBusPitch(StringID name, f32 pitch)
{
    if (SoftwareBus* bus = getBus(name))
        bus->setPitch(pitch, COMMAND_FADE);
}

void SoundManager::setBusAuxFactor(StringID name, u32 aux, f32 factor, f32 fadeDuration)
{
    if (SoftwareBus* bus = getBus(name))
        bus->setSendToAux(aux, factor, fadeDuration);
}

// ---------------------------------------------------------------- mixes

EventBusMix* SoundManager::findBusMix(StringID name)
{
    SoundManager* sound = getptr();
    if (!sound || !sound->m_config)
        return nullptr;
    vector<EventBusMix>& mixes = const_cast<SoundConfig_Template*>(sound->m_config)->m_busMixList;
    for (u32 i = mixes.size(); i-- > 0;)
        if (mixes[i].m_name == name)
            return &mixes[i];
    return nullptr;
}

// Of everything a bus definition holds, a mix applies only the volume and the filter; pitch,
// outputs and devices stay as they are.
void SoundManager::applyBusSetting(const BusDef& setting, f32 fade)
{
    setBusVolume(setting.m_name, setting.m_volume, fade);
    setBusFilter(setting.m_name, setting.m_filterType, setting.m_filterFrequency, setting.m_filterQ, fade);
}

// The front of the stack wins, so a setting is hidden when an entry at a lower index names the
// same bus.
bool SoundManager::isShadowed(u32 index, StringID bus) const
{
    for (u32 above = 0; above < index; ++above)
        if (hasBusSetting(m_busMixStack[above], bus))
            return true;
    return false;
}

// Keeps the stack sorted by ascending m_priority, so a smaller number takes precedence. A new mix
// of priority 3 put on a stack of 1, 3, 5 lands at index 1, behind the 1 and ahead of the older 3.
// Names are not compared: playing a mix twice adds two entries. A nonzero skip makes the call do
// nothing.
void SoundManager::playBusMix(const BusMix* mix, int skip)
{
    if (skip || !mix)
        return;
    // Before the first entry of greater or equal priority: among equals the
    // latest takes precedence.
    u32 position = 0;
    while (position < m_busMixStack.size() && m_busMixStack[position].m_priority < mix->m_priority)
        ++position;
    // The stack holds its own copy, so the caller's mix can go away and the countdown in
    // updateBusMix() leaves the original duration untouched.
    m_busMixStack.insert(m_busMixStack.begin() + position, *mix);
    const BusMix& entry = m_busMixStack[position];
    // Buses that a stronger mix already controls are left alone; this entry's values for them come
    // into play when that mix stops.
    for (const BusDef& setting : entry.m_busDefs)
        if (!isShadowed(position, setting.m_name))
            applyBusSetting(setting, entry.m_fadeIn);
}

// Removes the entry nearest the front with this name and hands its buses on. Say A lies over B and
// both set one bus: stopping A fades the bus to B's values over A's fade-out, while stopping B
// changes nothing audible, as A still covers it. An unknown name is ignored.
void SoundManager::stopBusMix(StringID name, int skip)
{
    if (skip)
        return;
    u32 index = 0;
    while (index < m_busMixStack.size() && m_busMixStack[index].m_name != name)
        ++index;
    if (index == m_busMixStack.size())
        return;
    const BusMix& entry = m_busMixStack[index];
    for (const BusDef& setting : entry.m_busDefs)
    {
        if (isShadowed(index, setting.m_name))
            continue;
        const BusDef* restore = nullptr;
        for (u32 below = index + 1; below < m_busMixStack.size() && !restore; ++below)
            restore = findBusSetting(m_busMixStack[below], setting.m_name);
        // With no weaker mix naming the bus, the configured definition is the value to go back to.
        // If that is missing too, the bus keeps its present volume and filter.
        if (!restore && m_config)
            restore = m_config->findBusDef(setting.m_name);
        if (restore)
        {
            // Volume and filter of the restored setting, named as the bus.
            setBusVolume(setting.m_name, restore->m_volume, entry.m_fadeOut);
            setBusFilter(setting.m_name, restore->m_filterType, restore->m_filterFrequency, restore->m_filterQ,
                         entry.m_fadeOut);
        }
    }
    // Erased last, because the loop above still reads the entry's settings and fade-out through a
    // reference, and its index separates the stronger mixes from the weaker ones.
    m_busMixStack.erase(m_busMixStack.begin() + index);
}

void SoundManager::updateBusMix(f32 dt)
{
    u32 index = 0;
    while (index < m_busMixStack.size())
    {
        BusMix& entry = m_busMixStack[index];
        // A duration of zero or less means the mix has no time limit and stays until it is stopped
        // by name.
        if (entry.m_duration > 0.0f)
        {
            f32 left = entry.m_duration - dt;
            if (left < 0.0f)
                left = 0.0f;
            // A mix that runs out must be stopped and not stored with 0, which would read as no
            // time limit on the next frame. With 0.5 s and frames of 0.2 s it keeps 0.3, then 0.1,
            // and is stopped on the third frame.
            if (left == 0.0f)
            {
                const u32 before = m_busMixStack.size();
                stopBusMix(entry.m_name);
                // The entry that moved into this place is counted down too.
                if (m_busMixStack.size() < before)
                    continue;
                ++index;
                continue;
            }
            entry.m_duration = left;
        }
        ++index;
    }
}

// ---------------------------------------------------------------- commands

void SoundManager::processSoundCommandList(const vector<SoundCommand*>& list, ObjectRef sender)
{
    for (SoundCommand* command : list)
    {
        if (!command)
            continue;
        if (command->IsClassCRC(BusVolumeCommand::GetClassCRCStatic()))
            processBusVolumeCommand(static_cast<const BusVolumeCommand*>(command));
        else if (command->IsClassCRC(BusPitchCommand::GetClassCRCStatic()))
            processPitchCommand(static_cast<const BusPitchCommand*>(command));
        else if (command->IsClassCRC(BusFilterCommand::GetClassCRCStatic()))
            processFilterCommand(static_cast<const BusFilterCommand*>(command));
        else if (command->IsClassCRC(AuxReverbCommand::GetClassCRCStatic()))
            processAuxReverbCommand(static_cast<const AuxReverbCommand*>(command));
        else if (command->IsClassCRC(BusMixCommand::GetClassCRCStatic()))
            processMixCommand(static_cast<const BusMixCommand*>(command), sender);
    }
}

void SoundManager::processBusVolumeCommand(const BusVolumeCommand* command)
{
    for (StringID name : command->m_busList)
        if (SoftwareBus* bus = getConfiguredBus(name))
            bus->setDecibelVolume(command->m_volume, command->m_time);
}

void SoundManager::processPitchCommand(const BusPitchCommand* command)
{
    for (StringID name : command->m_busList)
        if (getConfiguredBus(name))
            setBusPitch(name, command->m_pitch);
}

// The command carries no q, so it is fixed at 1.
void SoundManager::processFilterCommand(const BusFilterCommand* command)
{
    for (StringID name : command->m_busList)
        if (getConfiguredBus(name))
            setBusFilter(name, command->m_filterType, command->m_frequency, 1.0f, COMMAND_FADE);
}

void SoundManager::processMixCommand(const BusMixCommand* command, ObjectRef)
{
    if (command->m_activate)
    {
        BusMix mix = command->m_busMix;
        // The copy takes the command's name in place of the mix's own, because the deactivating
        // command stops the mix by that same name.
        mix.m_name = command->m_name;
        playBusMix(&mix);
    }
    else
    {
        stopBusMix(command->m_name);
    }
}

// The list holds the active reverbs in order of activation and the last one is in force. With A
// then B active, deactivating A only drops it from the list; deactivating B applies A again.
// Activating a name already present moves it to the end, so a name appears at most once.
void SoundManager::processAuxReverbCommand(const AuxReverbCommand* command)
{
    if (!command->m_name.isValid())
        return;
    u32 index = 0;
    while (index < m_currentAuxParams.size() && m_currentAuxParams[index].m_name != command->m_name)
        ++index;
    const bool found = index < m_currentAuxParams.size();
    if (command->m_activate)
    {
        if (found)
            m_currentAuxParams.erase(m_currentAuxParams.begin() + index);
        m_currentAuxParams.push_back(*command);
        applyAuxReverbCommand(&m_currentAuxParams.back());
        return;
    }
    if (!found)
        return;
    // Copied before the erase, which destroys the element, since the copy may be needed to take
    // the sends down. Whether it was last also has to be worked out first, as the erase changes
    // the size.
    AuxReverbCommand removed = m_currentAuxParams[index];
    const bool wasInForce = index + 1 == m_currentAuxParams.size();
    m_currentAuxParams.erase(m_currentAuxParams.begin() + index);
    if (!wasInForce)
        return;
    if (!m_currentAuxParams.empty())
    {
        applyAuxReverbCommand(&m_currentAuxParams.back());
        return;
    }
    // Nothing is left to take over, so the same buses have their sends faded to zero, over the
    // blend time of the deactivating command and not of the one that started the reverb.
    removed.m_factor = 0.0f;
    removed.m_blendDuration = command->m_blendDuration;
    applyAuxReverbCommand(&removed);
}

void SoundManager::applyAuxReverbCommand(const AuxReverbCommand* command)
{
    // With a factor of zero only the sends change; the effect keeps its present settings while
    // they fade out.
    if (command->m_factor > 0.0f)
        if (SoundAdapter* adapter = SoundAdapter::getptr())
            adapter->setReverbOnAux(toLibraryReverb(command->m_params), command->m_aux, command->m_blendDuration);
    for (StringID name : command->m_busList)
        if (SoftwareBus* bus = getBus(name))
            bus->setSendToAux(command->m_aux, command->m_factor, command->m_blendDuration);
}

// ---------------------------------------------------------------- pause

void SoundManager::pauseAll(u32 mask, f32 fadeDuration)
{
    const u32 previous = m_pauseState;
    m_pauseState |= mask;
    if (m_init)
    {
        // A negative duration asks for the configured fade, or for none at all without a
        // configuration; zero is a valid request for an immediate pause.
        const f32 fade = fadeDuration >= 0.0f ? fadeDuration : (m_config ? m_config->m_pauseFadeOut : 0.0f);
        for (BaseInstance* instance : m_activeInstances)
            instance->pause(mask, fade);
    }
    if (previous == 0 && m_pauseState != 0 && m_pcmSourceManager)
    {
        if (MicAdapter* mic = MicAdapter::getptr())
            mic->mute(MicAdapter::ALL_MICS);
        m_pcmSourceManager->pauseAll();
    }
}

// The counterpart of pauseAll(): microphones and PCM sources come back only when the last bit
// clears. With bits 1 and 2 set, resumeAll(1) leaves them silent and resumeAll(2) brings them
// back.
void SoundManager::resumeAll(u32 mask, f32 fadeDuration)
{
    const u32 previous = m_pauseState;
    // Cleared, not toggled: resuming a category never paused leaves it off.
    m_pauseState &= ~mask;
    if (m_init)
    {
        const f32 fade = fadeDuration >= 0.0f ? fadeDuration : (m_config ? m_config->m_pauseFadeIn : 0.0f);
        for (BaseInstance* instance : m_activeInstances)
            instance->resume(mask, fade);
    }
    if (previous != 0 && m_pauseState == 0 && m_pcmSourceManager)
    {
        if (MicAdapter* mic = MicAdapter::getptr())
            mic->unmute(MicAdapter::ALL_MICS);
        m_pcmSourceManager->resumeAll();
    }
}

// ---------------------------------------------------------------- events

void SoundManager::onEvent(Event* event)
{
    if (!m_init || !event)
        return;
    if (event->IsClassCRC(EventSetBusVolume::GetClassCRCStatic()))
    {
        const auto* e = static_cast<const EventSetBusVolume*>(event);
        setBusVolume(e->m_bus, e->m_volume, e->m_time);
    }
    else if (event->IsClassCRC(EventSetBusFilter::GetClassCRCStatic()))
    {
        const auto* e = static_cast<const EventSetBusFilter*>(event);
        setBusFilter(e->m_bus, e->m_filterType, e->m_frequency, 1.0f, COMMAND_FADE);
    }
    else if (event->IsClassCRC(EventSetBusPitch::GetClassCRCStatic()))
    {
        const auto* e = static_cast<const EventSetBusPitch*>(event);
        setBusPitch(e->m_bus, e->m_pitch);
    }
    else if (event->IsClassCRC(EventSetReverbOnAux::GetClassCRCStatic()))
    {
        const auto* e = static_cast<const EventSetReverbOnAux*>(event);
        if (SoundAdapter* adapter = SoundAdapter::getptr())
            adapter->setReverbOnAux(toLibraryReverb(e->m_params), e->m_aux, e->m_time);
    }
    else if (event->IsClassCRC(EventSetBusAuxFactor::GetClassCRCStatic()))
    {
        const auto* e = static_cast<const EventSetBusAuxFactor*>(event);
        setBusAuxFactor(e->m_bus, e->m_aux, e->m_factor, COMMAND_FADE);
    }
    else if (event->IsClassCRC(EventBusMix::GetClassCRCStatic()))
    {
        auto* e = static_cast<EventBusMix*>(event);
        if (e->m_activate)
        {
            // Writes the event's name into its own mix, hence the non-const cast. The stop event
            // looks the mix up by this name.
            e->m_busMix.m_name = e->m_name;
            playBusMix(&e->m_busMix);
        }
        else
        {
            stopBusMix(e->m_name);
        }
    }
    else if (event->IsClassCRC(EventSoundCommand::GetClassCRCStatic()))
    {
        const auto* e = static_cast<const EventSoundCommand*>(event);
        processSoundCommandList(e->m_commands, e->getSender());
    }
}

String8 SoundManager::getListenerName() const
{
    return String8("SoundManager");
}

// Acts only on a change, compared with the state kept from the last frame, so the mix is played or
// stopped once and not on every frame. A missing input adapter counts as unplugged.
void SoundManager::updateInputs()
{
    InputAdapter* input = InputAdapter::getptr();
    const bool plugged = input && input->isHeadphonePlugged();
    if (plugged && !m_headphonePlugged)
    {
        m_headphonePlugged = 1;
        onHeadphonePlugged();
    }
    else if (!plugged && m_headphonePlugged)
    {
        m_headphonePlugged = 0;
        onHeadphoneUnplugged();
    }
}

// The mix is later stopped by name, so m_headphoneMix has to carry c_HeadphoneMixName for
// onHeadphoneUnplugged() to find it.
void SoundManager::onHeadphonePlugged()
{
    m_forceRoutingUpdateOnNextFrame = 1;
    m_forceDevices |= DEVICE_REMOTE_DISPLAY;
    if (m_config)
        playBusMix(&m_config->m_headphoneMix);
}

void SoundManager::onHeadphoneUnplugged()
{
    m_forceRoutingUpdateOnNextFrame = 1;
    m_forceDevices &= ~DEVICE_REMOTE_DISPLAY;
    if (m_config)
        stopBusMix(SoundConfig_Template::c_HeadphoneMixName);
}

} // namespace QAN
