/*
 * Places the cursor by stepping a spring instead of copying the input. onBecomeActive stops the
 * spring and sets its start; each setCursorPos then pulls it toward the input's value and stores
 * the position directly, without fitCursor.
 */
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimProceduralSmooth.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <algorithm>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodePlayAnimProceduralSmooth_Template)
QAN_IMPLEMENT_CREATION(AnimTreeNodePlayAnimProceduralSmooth_Template, mId_Serialization)

void AnimTreeNodePlayAnimProceduralSmooth_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(AnimTreeNodePlayAnim_Template);
    QAN_SERIALIZE_MEMBER(m_startCursor);
    QAN_SERIALIZE_MEMBER(m_k);
    QAN_SERIALIZE_MEMBER(m_d);
}

BlendTreeNode<AnimTreeResult>* AnimTreeNodePlayAnimProceduralSmooth_Template::createNode() const
{
    return new (MemoryId::mId_System) AnimTreeNodePlayAnimProceduralSmooth();
}

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodePlayAnimProceduralSmooth)
QAN_IMPLEMENT_CREATION(AnimTreeNodePlayAnimProceduralSmooth, mId_Serialization)

void AnimTreeNodePlayAnimProceduralSmooth::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(AnimTreeNodePlayAnim);
}

void AnimTreeNodePlayAnimProceduralSmooth::init(BlendTreeInitDataBase* initData, const Template* nodeTemplate)
{
    AnimTreeNodePlayAnim::init(initData, nodeTemplate);
}

void AnimTreeNodePlayAnimProceduralSmooth::onBecomeActive(const vector<Input>& inputs)
{
    AnimTreeNodePlayAnim::onBecomeActive(inputs);
    const auto* tpl = static_cast<const AnimTreeNodePlayAnimProceduralSmooth_Template*>(m_template);
    m_v = 0.0f;
    m_d = tpl ? tpl->m_startCursor : -1.0f;
}

void AnimTreeNodePlayAnimProceduralSmooth::setCursorPos(f32 deltaTime, const vector<Input>& inputs)
{
    const auto* tpl = static_cast<const AnimTreeNodePlayAnimProceduralSmooth_Template*>(m_template);
    const f32 target = tpl->m_proceduralCursor.getValue(m_anim.calculateT(), deltaTime, inputs);
    // A negative position means the spring has no start yet, so it takes the input's value and
    // keeps speed 0.
    if (m_d < 0.0f)
    {
        m_d = target;
    }
    else
    {
        // The template's m_d is the damping, while the node's own m_d is the position. Speed is
        // updated first and then used to move: with m_k 120, damping 10, position 0, speed 0,
        // target 1 and a step of 0.01, a is 120, m_v becomes 1.2 and the position 0.012.
        const f32 a = tpl->m_k * (target - m_d) - tpl->m_d * m_v;
        m_v += a * deltaTime;
        m_d = std::clamp(m_d + m_v * deltaTime, 0.0f, 1.0f);
    }
    m_anim.m_proceduralCursor = m_d;
}

} // namespace QAN
