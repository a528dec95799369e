#pragma once

// A play node whose cursor is a damped spring pulled toward the input's
// value, so a jumpy input gives a smooth pose.

#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnim.h"

namespace QAN
{

class AnimTreeNodePlayAnimProceduralSmooth_Template : public AnimTreeNodePlayAnim_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodePlayAnimProceduralSmooth_Template, AnimTreeNodePlayAnim_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<AnimTreeResult>* createNode() const override;

    // A negative start makes the spring start at the input's value.
    f32 m_startCursor = -1.0f;
    // Stiffness and damping.
    f32 m_k = 120.0f;
    f32 m_d = 10.0f;
};

class AnimTreeNodePlayAnimProceduralSmooth : public AnimTreeNodePlayAnim
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodePlayAnimProceduralSmooth, AnimTreeNodePlayAnim)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void init(BlendTreeInitDataBase* initData, const Template* nodeTemplate) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    // One spring step; the position stays in [0, 1] and does not wrap.
    void setCursorPos(f32 deltaTime, const vector<Input>& inputs) override;

    // Spring speed and position.
    f32 m_v = 0.0f;
    f32 m_d = 0.0f;
};

} // namespace QAN
