#pragma once

#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/FxDescriptor.h"

namespace QAN
{

class AnimLightComponent;
class PhysComponent;
class QAN_ParticleGenerator;

// Implemented by whoever refreshes an FX bank's inputs: the bank asks it at
// the start of every update.
class IUpdateFxInputCriteria
{
public:
    virtual ~IUpdateFxInputCriteria() = default;
    virtual void updateFxInput() = 0;
};

// How an effect instance is placed.
enum FXPlayMode : u32
{
    FXPlayMode_Actor = 0,
    FXPlayMode_ActorBase = 1,
    FXPlayMode_AttachedToBone = 2,
    FXPlayMode_Position = 3,
    FXPlayMode_PositionXYZ = 4,
};

// An actor's bank of named particle effects. Each play takes a generator from
// the shared pool, initialises it from the named descriptor (the bank's own,
// or a feedback effect's template lent through the feedback manager), places
// it on the actor, its base, a bone or a position, feeds some generator
// settings from the bank's inputs, draws it and hands back a handle made of
// a generation number and a table index, so that a stale handle never
// reaches a later instance. Instances end by themselves once their generator
// has nothing left to emit or show.
class FxBankComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FxBankComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 INVALID_HANDLE = 0xFFFFFFFFu;

    enum InstanceState : u32
    {
        InstanceState_Unused = 0,
        InstanceState_Playing = 1,
        InstanceState_Stopping = 2,
    };

    struct playFxParams
    {
        u32 m_boneIndex = 0xFFFFFFFFu;
        BOOL_COND m_useBoneOrientation = BOOL_false;
        int m_emitFromBase = 0;
        int m_useActorSpeed = 1;
        int m_useActorOrientation = 0;
        int m_useActorAlpha = 1;
        f32 m_lifeTimeMult = 1.0f;
        const FxDescriptor_Template* m_FxDesc = nullptr;
        int m_isOwner = 1;
    };

    struct HandleEntry
    {
        u16 m_uid = 0;
        u16 m_activeInstanceIdx = 0xFFFF;
    };

    struct FxInstance
    {
        // Gives the generator back to the pool (or deletes one of its own)
        // and resets every field but the handle.
        void clear();

        QAN_ParticleGenerator* m_gen = nullptr;
        FxDescriptor* m_descriptor = nullptr;
        InstanceState m_state = InstanceState_Unused;
        int m_emitFromBase = 0;
        int m_useActorSpeed = 1;
        int m_useActorOrientation = 0;
        int m_useActorAlpha = 1;
        f32 m_angle = 0.0f;
        u32 m_boneIndex = 0xFFFFFFFFu;
        BOOL_COND m_useBoneOrientation = BOOL_false;
        Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
        f32 m_timer = 0.0f;
        StringID m_name;
        u32 m_playMode = FXPlayMode_Actor;
        int m_generatorIndexInPool = -1;
        int m_isOwner = 1;
        const GFX_MATERIAL* m_material = nullptr;
        f32 m_fxAlpha = 1.0f;
        u32 m_instanceHandle = INVALID_HANDLE;
    };

    FxBankComponent() = default;
    ~FxBankComponent() override;
    FxBankComponent(const FxBankComponent&) = delete;
    FxBankComponent& operator=(const FxBankComponent&) = delete;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return m_draw2D == 0; }
    bool needsDraw2D() const override { return m_draw2D != 0; }
    bool keepAlive() const override;
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void batchPrimitives2D(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    // INVALID_HANDLE when the name has no descriptor, the bank is full or the
    // pool has no generator left.
    u32 playFx(const StringID& name, const playFxParams& params);
    // With `onlyIfLooping`, an effect of a finite emit count is left to end.
    void stopFx(u32 handle, int onlyIfLooping);
    void stopFxImmediate(u32 handle);
    QAN_ParticleGenerator* getParticleGenerator(u32 handle) const;
    void setFXPos(u32 handle, const Vec3d& pos, u32 mode);
    void attachToBone(u32 handle, u32 boneIndex);
    bool isPlaying(u32 handle) const;
    void setUpdateFxInput(IUpdateFxInputCriteria* criteria) { m_fxInputUpdate = criteria; }
    // The first input of that name; nothing when the bank has none.
    void setInput(const StringID& id, f32 value);
    void clear();

    u32 getActiveInstanceCount() const { return m_activeInstances.size(); }
    const FxInstance* getInstance(u32 handle) const;

    u16 m_uidHandleGenerator = 0;
    vector<FxInstance> m_activeInstances;
    AnimLightComponent* m_animComponent = nullptr;
    PhysComponent* m_physComponent = nullptr;
    vector<HandleEntry> m_handles;
    map<StringID, u32> m_Fx;
    vector<FxDescriptor> m_FxList;
    int m_draw2D = 0;
    IUpdateFxInputCriteria* m_fxInputUpdate = nullptr;
    vector<Input> m_inputList;
    map<StringID, FxDescriptor*> m_feedbackFxs;

private:
    bool m_registeredEvents = false;

    FxInstance* resolve(u32 handle);
    const FxInstance* resolve(u32 handle) const;
    u32 acquireFXHandle(u32 instanceIndex);
    void releaseFXHandle(u32& handle);
    void relocateFXHandleEntry(u32 handle, u32 newIndex);
    bool isPlaying(const FxInstance& instance) const;
    void stopFx(FxInstance& instance, int onlyIfLooping);
    void setPosAndAngle(FxInstance& instance);
    void setInputs(FxInstance& instance, f32 dt);
    void updateInstance(FxInstance& instance, f32 dt);
    void updateAABB(const FxInstance& instance);
    // Where the instance's particles may be: its generator's box, placed as
    // the actor's box grows by it.
    AABB instanceBox(const FxInstance& instance) const;
    bool isSeen(const FxInstance& instance, const vector<View*>& views) const;
    // Ends an instance for good: the textures it lent the actor go back, its
    // handle goes stale and its generator returns to the pool.
    void endInstance(FxInstance& instance);
    // Adds (or takes back) a material's textures to the actor's own
    // resources, for effects whose material nobody else holds.
    void lendTextures(const GFX_MATERIAL& material, bool add);
    void drawInstances(const vector<View*>& views, bool twoD);
};

// The bank's shared data: its named effect descriptors, the inputs its
// instances read, and how many instances may run at once.
class FxBankComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FxBankComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 MAX_ACTIVE_INSTANCES = 250;

    FxBankComponent_Template() = default;
    ~FxBankComponent_Template() override;
    FxBankComponent_Template(const FxBankComponent_Template&) = delete;
    FxBankComponent_Template& operator=(const FxBankComponent_Template&) = delete;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return FxBankComponent::GetClassCRCStatic(); }
    // Loads every descriptor's material and clamps the instance limit.
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    // The first descriptor of that name, or null.
    FxDescriptor_Template* findDescriptor(const StringID& name) const;
    // The feedback effects that the actor's feedback tags own: the actor's
    // FX controller names its tags once its template is read (the bank
    // cannot see the controller's data); their textures load with the actor
    // template and go back with it.
    void acquireFeedbackFx(const vector<StringID>& feedbackTags);

    // Owned; pointers, so that the descriptors never move once read.
    vector<FxDescriptor_Template*> m_FxList;
    vector<InputDesc> m_inputList;
    int m_FxVisibilityTest = 0;
    u32 m_maxActiveInstance = 20;

    // Not cooked: the materials of the bank's own and the owned feedback
    // effects by name, and what the feedback effects lent the template.
    map<StringID, const GFX_MATERIAL*> m_materialMap;
    vector<StringID> m_feedbackTags;
    vector<ResourceID> m_feedbackTextures;
};

} // namespace QAN
