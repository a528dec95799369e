/*
 * Steps through m_leafs with one cursor, m_activeLeaf, which moves on when the result reports an
 * end after the active child's update. onBecomeActive has to come first: it starts child 0, fixes
 * the loop count for this activation and zeroes the pass counter. updateResult then advances,
 * wraps or stops, and the other calls reach only the child under the cursor. Before activation the
 * cursor is InvalidLeaf, which fails the range tests.
 */
#include "engine/blendTree/AnimTree/AnimTreeNodeSequence.h"

#include "core/math/Rand15.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <algorithm>
#include <utility>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodeSequence_Template)
QAN_IMPLEMENT_CREATION(AnimTreeNodeSequence_Template, mId_Serialization)

void AnimTreeNodeSequence_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend_Template<AnimTreeResult>);
    QAN_SERIALIZE_MEMBER(m_loopCount);
    QAN_SERIALIZE_MEMBER(m_randomizeLoopCount);
    QAN_SERIALIZE_MEMBER(m_randomLoopCountMax);
    QAN_SERIALIZE_MEMBER(m_randomLoopCountMin);
    // Needs both bounds, so it follows the last member: a minimum of 5 with a maximum of 2 becomes
    // 2 to 5.
    if (m_randomLoopCountMin > m_randomLoopCountMax)
        std::swap(m_randomLoopCountMin, m_randomLoopCountMax);
}

BlendTreeNode<AnimTreeResult>* AnimTreeNodeSequence_Template::createNode() const
{
    return new (MemoryId::mId_System) AnimTreeNodeSequence();
}

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodeSequence)
QAN_IMPLEMENT_CREATION(AnimTreeNodeSequence, mId_Serialization)

void AnimTreeNodeSequence::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The cursor, loop count and pass counter are not written here; onBecomeActive sets them up.
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend<AnimTreeResult>);
}

void AnimTreeNodeSequence::onBecomeActive(const vector<Input>& inputs)
{
    if (!m_leafs.empty())
    {
        m_activeLeaf = 0;
        if (m_leafs[0])
            m_leafs[0]->onBecomeActive(inputs);
    }
    const AnimTreeNodeSequence_Template* tpl = getKindTemplate();
    if (tpl && tpl->m_randomizeLoopCount)
    {
        // Bounds the wrong way round (a template built in code) draw in the
        // swapped range, as loaded data does.
        const u32 lo = std::min(tpl->m_randomLoopCountMin, tpl->m_randomLoopCountMax);
        const u32 hi = std::max(tpl->m_randomLoopCountMin, tpl->m_randomLoopCountMax);
        // Drawn once per activation, so the count holds for all its passes.
        m_loopCount = static_cast<s32>(rand15Range(lo, hi));
    }
    else
        m_loopCount = tpl ? tpl->m_loopCount : 0;
    m_numTimesLooped = 0;
}

void AnimTreeNodeSequence::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    auto* out = static_cast<AnimTreeResult*>(result);
    // Comes before the checks, so the node is reported even when no child can play.
    out->m_playingNodes.push_back(this);
    if (m_activeLeaf >= m_leafs.size() || !m_leafs[m_activeLeaf])
        return;
    m_leafs[m_activeLeaf]->updateResult(deltaTime, inputs, result);
    if (!out->m_animFinished)
        return;
    u32 next = m_activeLeaf + 1;
    if (next >= m_leafs.size())
    {
        ++m_numTimesLooped;
        // A count of 2 gives three passes: the counter wraps at 1 and 2, then 3 > 2 stops. Zero,
        // or a negative other than -1, stops after the first pass.
        if (m_loopCount != -1 && (m_loopCount <= 0 || m_numTimesLooped > m_loopCount))
            return; // the last pass: stays finished on the last child
        next = 0;
    }
    m_activeLeaf = next;
    if (m_leafs[next])
        m_leafs[next]->onBecomeActive(inputs);
    // The sequence itself goes on, so its caller must not see this child's end.
    out->m_animFinished = 0;
}

void AnimTreeNodeSequence::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    if (m_activeLeaf < m_leafs.size() && m_leafs[m_activeLeaf])
        m_leafs[m_activeLeaf]->getPlayingNodes(inputs, playingNodes);
    playingNodes.push_back(this);
}

void AnimTreeNodeSequence::onTransitionPlay()
{
    if (m_activeLeaf < m_leafs.size() && m_leafs[m_activeLeaf])
        m_leafs[m_activeLeaf]->onTransitionPlay();
}

} // namespace QAN
