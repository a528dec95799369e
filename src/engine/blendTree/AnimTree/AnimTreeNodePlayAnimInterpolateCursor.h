#pragma once

// A play node whose cursor moves linearly from a start value to the input's
// value over a fixed time after each activation, then follows the input.

#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnim.h"

namespace QAN
{

class AnimTreeNodePlayAnimInterpolateCursor_Template : public AnimTreeNodePlayAnim_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodePlayAnimInterpolateCursor_Template, AnimTreeNodePlayAnim_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<AnimTreeResult>* createNode() const override;

    f32 m_interpolateTime = 0.2f;
    f32 m_startCursor = 0.5f;
};

class AnimTreeNodePlayAnimInterpolateCursor : public AnimTreeNodePlayAnim
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodePlayAnimInterpolateCursor, AnimTreeNodePlayAnim)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void init(BlendTreeInitDataBase* initData, const Template* nodeTemplate) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void setCursorPos(f32 deltaTime, const vector<Input>& inputs) override;

    // Seconds since the activation, up to the template's time.
    f32 m_interpolateCounter = 0.0f;
};

} // namespace QAN
