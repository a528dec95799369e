#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/display/particle/ParticuleGeneratorParameters.h"
#include "engine/sound/SoundDictionary.h"

namespace QAN
{

class FxDescriptor_Template;
class SoundDescriptor_Template;

// One feedback effect: the sounds, particle effects, music and bus-mix
// events an actor plays for an action on a surface, and how it plays them.
struct FXControl
{
    QAN_DECLARE_SERIALIZE()

    // What the control holds, rebuilt by init from its names.
    enum : u32
    {
        FXFlag_Sound = 0x1,
        FXFlag_Particles = 0x4,
        FXFlag_Music = 0x8,
        FXFlag_BusMix = 0x10,
    };

    // Recomputes m_fxFlags from scratch.
    void init();

    StringID m_owner;
    StringID m_name;
    bbool m_fxStopOnEndAnim = 0;
    bbool m_fxPlayOnce = 0;
    bbool m_fxEmitFromBase = 1;
    u32 m_fxFlags = 0;
    bbool m_fxUseActorSpeed = 1;
    bbool m_fxUseActorOrientation = 0;
    bbool m_fxUseActorAlpha = 1;
    StringID m_fxBoneName;
    // Set by the component that plays the control; not cooked.
    u32 m_fxBoneIndex = 0xFFFFFFFFu;
    BOOL_COND m_fxUseBoneOrientation = BOOL_false;
    vector<StringID> m_sounds;
    vector<StringID> m_particles;
    SoundChannel m_wantedSoundChannel = SoundChannel_Default;
    StringID m_music;
    StringID m_busMix;
};

// The actions of one (actor type, target type) pair.
struct Action
{
    QAN_DECLARE_SERIALIZE()
    map<StringID, FXControl> m_actions;
};

// The target types of one actor type.
struct Target
{
    QAN_DECLARE_SERIALIZE()
    map<StringID, Action> m_targets;
};

// The sound bus of an actor type.
struct buses
{
    QAN_DECLARE_SERIALIZE()
    StringID m_actorType;
    StringID m_bus;
};

// The feedback table: for an actor type, a target type and an action, the
// control to play, with the named sound and effect descriptors the controls
// use and a sound bus per actor type. Its descriptors are owned.
class FeedbackFXManager_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FeedbackFXManager_Template, TemplateObj)

public:
    FeedbackFXManager_Template() = default;
    FeedbackFXManager_Template(const FeedbackFXManager_Template&) = delete;
    FeedbackFXManager_Template& operator=(const FeedbackFXManager_Template&) = delete;
    ~FeedbackFXManager_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    void setLoadedInPlace() override;
    // Prepares the sound descriptors (their file lists need the sound
    // manager up); the effect descriptors' materials load on demand.
    bool onTemplateLoaded(int keep) override;
    void onTemplateDelete(int keep) override;

    vector<buses> m_busList;
    map<StringID, Target> m_actors;
    vector<SoundDescriptor_Template*> m_soundDescriptorTemplates;
    vector<FxDescriptor_Template*> m_FxDescriptorTemplates;
};

} // namespace QAN
