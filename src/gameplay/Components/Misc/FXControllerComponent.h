#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/managers/FeedbackFXManager_Template.h"
#include "engine/sound/SoundHandle.h"

namespace QAN
{

class AnimLightComponent;
class FxBankComponent;
class FxBankComponent_Template;
class GameMaterial_Template;
class QAN_ParticleGenerator;
class SoundComponent;
class SoundDictionary;

// The FX controller's shared data: the actor type's named effects, its
// feedback tags (generic last), and the effects played by default and while a
// trigger holds it on. Loading indexes the effects by name (first of a name
// wins, nameless ones go) and stairs the render priorities of the FX bank's
// particle descriptors in the order the effects first use them.
class FXControllerComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FXControllerComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;
    // The index work of onTemplateLoaded against a given FX bank template
    // (null: none), for the loader and for tools.
    void buildIndex(FxBankComponent_Template* bank);

    // Null when the template has no effect of that name.
    const FXControl* findControl(const StringID& name) const;
    // Position of an indexed control in m_fxControlList; 0xFFFFFFFF for
    // another control (a feedback one).
    u32 indexOf(const FXControl* control) const;

    vector<StringID> m_feedbackTags;
    map<StringID, FXControl*> m_events;
    vector<FXControl> m_fxControlList;
    StringID m_triggerFx;
    StringID m_defaultFx;
    bbool m_onDieStopNotLoopedFX = 0;
};

// How an actor plays its named effects: every start makes one instance, known
// by a handle that counts up and is never reused, holding the sounds started
// through the sound component and the particle effects started through the
// FX bank. Instances leave at the first update in which nothing of theirs
// plays. Effects started by animation markers may be bound to their
// animation (stopped when it ends) or played once; a default effect plays
// while the actor is active and a trigger effect while a trigger holds it.
// Feedback effects come from the feedback manager's table, by the actor's
// feedback tags, an action and a game material's tags.
class FXControllerComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FXControllerComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 INVALID_HANDLE = 0xFFFFFFFFu;

    struct FXInstance
    {
        const FXControl* m_control = nullptr;
        vector<SoundHandle> m_soundInstances;
        vector<u32> m_particleInstances;
        u32 m_playMode = 0;
        u32 m_handle = INVALID_HANDLE;
    };

    struct Fx
    {
        StringID fxName;
        StringID animFriendly;
        u32 handle = INVALID_HANDLE;
    };

    FXControllerComponent();
    ~FXControllerComponent() override;
    FXControllerComponent(const FXControllerComponent&) = delete;
    FXControllerComponent& operator=(const FXControllerComponent&) = delete;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return false; }
    bool keepAlive() const override;
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;
    void onUnloadResources() override;
    void onResourceReady() override;

    // Starting. Each returns the new instance's handle or INVALID_HANDLE.
    u32 playFX(const StringID& name);
    u32 playMaterialFX(const StringID& name, const StringID& animFriendly, const GameMaterial_Template* material);
    u32 playFXInternal(const StringID& name, const StringID& animFriendly);
    u32 playFeedbackInternal(const vector<StringID>& actorTags, const StringID& action,
                             const vector<StringID>& targetTags, const StringID& animFriendly,
                             const StringID& customCategory);

    // Stopping. `onlyStopLooping` lets finite sounds and effects end;
    // `immediateParticlesStop` removes particles at once; `stopOnDestroy`
    // spares the sounds meant to outlive their actor. Stopped instances leave
    // the table at the next update.
    void stopFXFromHandle(u32 handle, int onlyStopLooping, int immediateParticlesStop, int stopOnDestroy);
    void stopFXFromIndex(u32 index, int onlyStopLooping, int immediateParticlesStop, int stopOnDestroy);
    void stopFXFromName(const StringID& name, int immediateParticlesStop);
    void stopAllFX(int stopOnDestroy, int onlyStopLooping, int immediateParticlesStop);

    void setFXPosFromHandle(u32 handle, const Vec3d& pos, int useActorDepth);
    void setFXPosFromIndex(u32 index, const Vec3d& pos, int useActorDepth);
    void attachToBoneFromHandle(u32 handle, u32 boneIndex);
    void attachToBoneFromIndex(u32 index, u32 boneIndex);
    void getParticleGeneratorsFromHandle(u32 handle, vector<QAN_ParticleGenerator*>& out) const;
    bool isPlayingFromIndex(u32 index) const;
    bool isSoundPlayingFromIndex(u32 index) const;
    bool isParticlePlayingFromIndex(u32 index) const;
    // Any running instance of that name plays something.
    bool isPlaying(const StringID& name) const;

    const vector<StringID>& getFeedbackTags() const;
    const GameMaterial_Template* getMaterial() const;

    void startDefaultFx();
    void stopDefaultFx();
    void startTriggerFx();
    void stopTriggerFx();
    void clear();

    // The skeleton index this actor resolved for a template control's bone;
    // 0xFFFFFFFF without one (and for feedback controls, whose bone the
    // table never resolves). Kept per actor: actors of one type may differ.
    u32 getBoneIndex(const FXControl& control) const;

    u32 getInstanceCount() const { return m_fxInstances.size(); }
    const FXInstance& getInstanceAt(u32 index) const { return m_fxInstances.getAt(index); }
    u32 getHandleIndex(u32 handle) const;

    SoundComponent* m_soundComponent = nullptr;
    FxBankComponent* m_fxBankComponent = nullptr;
    AnimLightComponent* m_animLightComponent = nullptr;
    vector<StringID> m_fxPlayOnceList;
    vector<Fx> m_fxToStop;
    KeyArray<FXInstance> m_fxInstances;
    u32 m_idCount = 0;
    vector<StringID> m_stoppedAnims;
    StringID m_material;
    u32 m_triggerFxHandle = INVALID_HANDLE;
    u32 m_defaultFxHandle = INVALID_HANDLE;
    bbool m_dieRequested = 0;
    mutable bbool m_playingFX = 0;
    bbool m_triggerFXisActive = 0;
    const SoundDictionary* m_soundDictionary = nullptr;
    bbool m_allowBusMixEvents = 0;
    bbool m_allowMusicEvents = 0;
    // Per actor, parallel to the template's control list.
    vector<u32> m_boneIndices;
    // Sounds and particle effects started by feedback effects, for the
    // host's demo driver.
    u32 m_feedbackSoundsStarted = 0;
    u32 m_feedbackParticlesStarted = 0;

private:
    const FXControllerComponent_Template* tpl() const;
    u32 acquireFXInstance(u32& index);
    void releaseFXInstanceFromIndex(u32 index);
    void removeInstanceAt(u32 index);
    void removeFromStopListFromIndex(u32 index);
    void removeFromPlayOnceList(const StringID& name);
    // Steps shared by the two starts: the animation check and the play-once
    // and stop-list bookkeeping. False when the start is refused (the
    // instance is then gone).
    bool admit(u32 index, const FXControl& control, const StringID& animFriendly, bool& stopEntryAdded,
               bool& playOnceAdded);
    void bindToBranch(u32 handle);
};

} // namespace QAN
