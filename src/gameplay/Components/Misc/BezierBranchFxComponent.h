#pragma once

#include "core/strings/StringID.h"
#include "engine/actors/components/FxBankComponent.h"
#include "gameplay/Components/Common/IUpdateSoundInputCriteria.h"
#include "gameplay/Components/Misc/BezierBranchComponent.h"

namespace QAN
{

class FXControllerComponent;
class SoundComponent;

// The branch add-on that marks a tree as the path of its actor's particle
// effects: the actor's FX controller binds the generators of every effect it
// plays to the main branch that carries it. On that branch it also watches
// the growth: the growth speed feeds the "speed" input of the actor's FX
// bank and sound component, the start, loop and stop effects follow the
// branch starting and stopping to grow, and the default effect plays while
// any of it is grown. On a sub-branch it does nothing.
class BezierBranchFxComponent : public BezierBranchComponent,
                                public IUpdateSoundInputCriteria,
                                public IUpdateFxInputCriteria
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierBranchFxComponent, BezierBranchComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 INVALID_HANDLE = 0xFFFFFFFFu;

    ~BezierBranchFxComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    String8 getListenerName() const override;
    void onLoaded() override;
    void onFinalizeLoad() override;
    void onBecomeInactive() override;
    // Lets go of the providers it set: the actor's components outlive it
    // only until the actor goes.
    void onStartDestroy() override;
    void update(f32 dt) override;
    void updateSoundInput() override;
    void updateFxInput() override;

    FXControllerComponent* m_fxController = nullptr;
    bool m_isMoving = false;
    u32 m_fxLoopHandle = INVALID_HANDLE;
    u32 m_fxDefaultHandle = INVALID_HANDLE;
    FxBankComponent* m_fxBankComponent = nullptr;
    SoundComponent* m_soundComponent = nullptr;
    u32 m_speedInputIndex = 0xFFFFFFFFu;
    f32 m_speedInputValue = 0.0f;

private:
    // Plays the named effect through the actor's FX controller; its handle,
    // or INVALID_HANDLE when nothing started.
    u32 play(const StringID& name);
    bool onMainBranch() const;
};

// The effects the FX add-on asks for as the branch grows.
class BezierBranchFxComponent_Template : public BezierBranchComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierBranchFxComponent_Template, BezierBranchComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~BezierBranchFxComponent_Template() override;
    // m_fxStart, m_fxLoop, m_fxStop, m_fxDefault.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BezierBranchComponent* createInstance() const override;
    u32 getComponentClassCRC() const override { return BezierBranchFxComponent::GetClassCRCStatic(); }

    StringID m_fxStart;
    StringID m_fxLoop;
    StringID m_fxStop;
    StringID m_fxDefault;
};

} // namespace QAN
