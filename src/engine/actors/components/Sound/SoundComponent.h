#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/math/Seeder.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "engine/animation3D/ProceduralInputData.h"
#include "engine/resources/ResourceID.h"
#include "engine/sound/SoundDescriptor.h"
#include "engine/sound/SoundHandle.h"

namespace QAN
{

class AnimLightComponent;
class Event;
class IUpdateSoundInputCriteria;

// An actor's sounds: its named descriptors, the inputs it offers them, and
// the music and bus-mix events it may send. Playing them is the sound
// system's; this side owns the data and the runtime lists it fills.
class SoundComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SoundComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    SoundComponent();
    ~SoundComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The placed instance's own descriptors, added to its template's.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    // A sound must keep playing when its actor leaves the screen.
    void onSceneActive() override;
    void onSceneInactive() override;
    // The names the component answers to are its template's sounds, first of
    // each name, in cooked order.
    void onActorLoaded(HotReloadType hotReload) override;

    AnimLightComponent* m_animLight = nullptr;
    vector<SoundHandle> m_instances;
    Seeder m_random;
    SoundHandle m_defaultSoundInstance = InvalidSoundHandle;
    Vec3d m_cameraPrevPos = Vec3d(0.0f, 0.0f, 0.0f);
    IUpdateSoundInputCriteria* m_soundInputUpdate = nullptr;
    int m_dieRequested = 0;
    vector<Input> m_inputList;
    vector<SoundDescriptor_Template*> m_soundListTemplate;
    vector<SoundDescriptor*> m_soundList;
    KeyArray<vector<ResourceID>> m_resources;
    map<StringID, u32> m_sounds;
    map<StringID, SoundDescriptor*> m_feedbackSounds;
    vector<Event*> m_musicList;
    vector<StringID> m_musicNames;
    vector<Event*> m_busMixList;
    vector<StringID> m_busMixNames;

    // Every component starts its generator here: the host has no stable
    // object address to seed from, and a fixed seed keeps runs repeatable.
    static constexpr u32 s_randomSeed = 0x5D0C0A11u;

    // What tapes reach for: the names of the component's sounds, playing one
    // of them on a device, placing and stopping it, and whether something
    // still plays (the actor is kept for it). Mixing and streaming belong to
    // the sound manager.
    struct PlayingSound
    {
        SoundHandle m_handle = InvalidSoundHandle;
        StringID m_name;
        u32 m_device = 0;
        Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    };

    // The names the component answers to, in order.
    void getSoundNames(vector<StringID>& out) const;
    // InvalidSoundHandle when no sound has that name or no device is given.
    SoundHandle playSound(const StringID& name, u32 flags, const SoundDescriptor_Template* descriptor,
                          const StringID& instanceId, int count, u32 device);
    // The handle becomes invalid.
    void stopSound(SoundHandle& handle, int immediate);
    void setSoundPos(SoundHandle handle, const Vec3d& pos);
    // Null when that handle does not play.
    const PlayingSound* findPlaying(SoundHandle handle) const;
    bool keepAlive() const override { return !m_playing.empty(); }

    vector<StringID> m_soundNames;
    vector<PlayingSound> m_playing;
};

// The cooked sounds of a kind of actor. Loading it turns every descriptor's
// files into resources of the actor template's container, one list per
// descriptor name; the sound instances read them back by flat index.
class SoundComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SoundComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    SoundComponent_Template() = default;
    ~SoundComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void setLoadedInPlace() override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return SoundComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    u32 getResourceCount() const;
    // Through the lists in key order, each in its own order; Invalid past
    // the end.
    ResourceID getResourceIdAt(u32 index) const;
    const KeyArray<vector<ResourceID>>& getResources() const { return m_resources; }

    vector<SoundDescriptor_Template*> m_soundList;
    StringID m_defaultSound;
    vector<InputDesc> m_inputList;
    vector<Event*> m_musicList;
    vector<Event*> m_busMixList;

private:
    // Adds a key for the descriptor's name and one resource per file, unless
    // the name already has its list. `copyPrefetch` passes the descriptor's
    // prefetch choice on to streamed resources.
    void addDescriptorResources(const SoundDescriptor_Template& descriptor, bool copyPrefetch);

    KeyArray<vector<ResourceID>> m_resources;
};

} // namespace QAN
