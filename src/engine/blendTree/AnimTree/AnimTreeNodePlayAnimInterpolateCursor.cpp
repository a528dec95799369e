/*
 * Replaces the play node's cursor placement with a timed blend. onBecomeActive resets the elapsed
 * time; each setCursorPos then adds the step, blends from the template's start value to the
 * input's current value and hands the result to fitCursor.
 */
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimInterpolateCursor.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <algorithm>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodePlayAnimInterpolateCursor_Template)
QAN_IMPLEMENT_CREATION(AnimTreeNodePlayAnimInterpolateCursor_Template, mId_Serialization)

void AnimTreeNodePlayAnimInterpolateCursor_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(AnimTreeNodePlayAnim_Template);
    QAN_SERIALIZE_MEMBER(m_interpolateTime);
    QAN_SERIALIZE_MEMBER(m_startCursor);
}

BlendTreeNode<AnimTreeResult>* AnimTreeNodePlayAnimInterpolateCursor_Template::createNode() const
{
    return new (MemoryId::mId_System) AnimTreeNodePlayAnimInterpolateCursor();
}

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodePlayAnimInterpolateCursor)
QAN_IMPLEMENT_CREATION(AnimTreeNodePlayAnimInterpolateCursor, mId_Serialization)

void AnimTreeNodePlayAnimInterpolateCursor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(AnimTreeNodePlayAnim);
}

void AnimTreeNodePlayAnimInterpolateCursor::init(BlendTreeInitDataBase* initData, const Template* nodeTemplate)
{
    AnimTreeNodePlayAnim::init(initData, nodeTemplate);
}

void AnimTreeNodePlayAnimInterpolateCursor::onBecomeActive(const vector<Input>& inputs)
{
    AnimTreeNodePlayAnim::onBecomeActive(inputs);
    m_interpolateCounter = 0.0f;
}

void AnimTreeNodePlayAnimInterpolateCursor::setCursorPos(f32 deltaTime, const vector<Input>& inputs)
{
    const auto* tpl = static_cast<const AnimTreeNodePlayAnimInterpolateCursor_Template*>(m_template);
    // An unnamed input reads 0, toward which the cursor then moves.
    const f32 target = tpl->m_proceduralCursor.getValue(m_anim.calculateT(), deltaTime, inputs);
    f32 value = target;
    // A zero time skips the division and follows the input from the first update.
    if (tpl->m_interpolateTime != 0.0f)
    {
        // The cap keeps the ratio from passing 1, so the blend ends on the input's value. With
        // start 0.5, target 0.9 and time 0.2, 0.05 seconds give 0.5 + 0.4 * 0.25 = 0.6.
        m_interpolateCounter = std::min(m_interpolateCounter + deltaTime, tpl->m_interpolateTime);
        value = tpl->m_startCursor + (target - tpl->m_startCursor) * m_interpolateCounter / tpl->m_interpolateTime;
    }
    // Wrapping comes after the blend, so from 0.9 to 0.1 a looped cursor runs back through 0.5,
    // not across the end.
    fitCursor(value);
}

} // namespace QAN
