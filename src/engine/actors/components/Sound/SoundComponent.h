#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/math/Seeder.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/resources/ResourceID.h"
#include "engine/sound/SoundDescriptor.h"
#include "engine/sound/SoundHandle.h"
#include "engine/sound/SoundInstance.h"

namespace QAN
{

class AnimLightComponent;
class Event;
class IUpdateSoundInputCriteria;

// An actor's sounds: its named descriptors bound at load, the inputs it
// offers their modifiers, the default sound started while the actor is
// active, the music and bus-mix events its effects send, and the handles of
// the sounds it started, followed every frame and released with the actor.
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
    // The actor is not removed while one of its sounds plays.
    bool keepAlive() const override;
    void Update(f32 dt) override;
    // A sound must keep playing when its actor leaves the screen.
    void onSceneActive() override;
    void onSceneInactive() override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;
    void onUnloadResources() override;

    // Plays the named sound (with `tpl`, a feedback sound of that template);
    // the invalid handle on any failure. `boneIndex` INVALID_BONE for none;
    // a valid `customCategory` overrides the descriptor's bus; `isOwner`
    // plays the resources prepared at load, else adds the file to the
    // actor's; non-zero `forceOutDevices` fixes the output devices.
    virtual SoundHandle playSound(const StringID& name, u32 boneIndex, const SoundDescriptor_Template* tpl,
                                  const StringID& customCategory, int isOwner, u32 forceOutDevices);
    // Stops the sound (only a looping one with `onlyIfLooping`) and then
    // invalidates the handle; a handle left playing keeps its value.
    virtual void stopSound(SoundHandle& handle, int onlyIfLooping);
    void stopAll(int onlyStopLooping);
    bool isPlaying(SoundHandle handle) const;
    // Fixes the sound at a position (position mode 3).
    virtual void setSoundPos(SoundHandle handle, const Vec3d& pos);
    // The sound follows a bone (position mode 2).
    void attachToBone(SoundHandle handle, u32 boneIndex);
    // The placed sounds' resources first, then the template's; invalid when
    // neither has that name and index.
    ResourceID getResourceId(const StringID& descName, u32 index) const;
    s32 findInputIndex(StringID id) const;
    void setInput(StringID id, f32 value);
    void setInput(StringID id, u32 value);
    void setInputFromIndex(u32 index, f32 value);
    void setInputFromIndex(u32 index, u32 value);
    Event* getMusicEvent(const StringID& name) const;
    Event* getBusMixEvent(const StringID& name) const;
    // The names the component answers to, in the order they were bound.
    void getSoundNames(vector<StringID>& out) const;
    const vector<Input>& getInputs() const { return m_inputList; }

    static constexpr u32 INVALID_BONE = 0xFFFFFFFFu;
    // Position modes of an instance.
    static constexpr u32 POSITION_ACTOR = 0;
    static constexpr u32 POSITION_BONE = 2;
    static constexpr u32 POSITION_FIXED = 3;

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
    // The bound names in binding order (a replaced name keeps its place).
    vector<StringID> m_soundNames;

    // Every component starts its generator here: the host has no stable
    // object address to seed from, and a fixed seed keeps runs repeatable.
    static constexpr u32 s_randomSeed = 0x5D0C0A11u;

private:
    void startDefaultSound();
    void stopDefaultSound();
    void releaseFeedbackSounds();
    void releaseInstancesOnDestroy();
    void clearEventCopies();
    void unbindDescriptors();
    // The first view's camera position, or the actor's own when there is none.
    bool getCameraPos(Vec3d& out) const;
    bool m_registeredEvents = false;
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
