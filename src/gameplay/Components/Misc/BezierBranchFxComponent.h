#pragma once

#include "core/strings/StringID.h"
#include "gameplay/Components/Misc/BezierBranchComponent.h"

namespace QAN
{

// The branch add-on that marks a tree as the path of its actor's particle
// effects. For now it only takes part in the branch's component matching;
// it carries no instance fields.
class BezierBranchFxComponent : public BezierBranchComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierBranchFxComponent, BezierBranchComponent)
    QAN_DECLARE_CREATION()

public:
    ~BezierBranchFxComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    String8 getListenerName() const override;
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
