/*
 * Plays clips of the actor's set and chains child nodes one after another. A play node is bound to
 * a clip by onLoadResource, positioned by onBecomeActive, and on each updateResult moves its
 * cursor and appends one leaf to the result along with a finished flag. The sequence node updates
 * only its active child, reads that flag, and either moves on, starts another pass or lets the
 * flag through to its parent. The flag is thus the only signal between the two, and it must be
 * written by the child before the sequence tests it.
 */
#include "engine/blendTree/Anim3DTree/Animation3DTreeNodes.h"

#include "core/math/Rand15.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/animation3D/Animation3DInfo.h"
#include "engine/animation3D/Animation3DSet.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace QAN
{

namespace
{
// Every play node emits through this one leaf, so its property storage is
// reused from call to call. Updates run on one thread.
Animation3DTreeResultLeaf& scratchLeaf()
{
    static Animation3DTreeResultLeaf s_leaf;
    return s_leaf;
}

const StringID& frameStartOffsetName()
{
    // Built once on first use, since startsFromOffset compares against it on updates as well as on
    // activation.
    static const StringID s_name("frameStartOffset");
    return s_name;
}
} // namespace

// ---------------------------------------------------------------- play node

QAN_IMPLEMENT_SERIALIZE(Animation3DTreeNodePlayAnim_Template)
QAN_IMPLEMENT_CREATION(Animation3DTreeNodePlayAnim_Template, mId_Serialization)

void Animation3DTreeNodePlayAnim_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeTemplate<Animation3DTreeResult>);
    QAN_SERIALIZE_MEMBER(m_animationName);
    QAN_SERIALIZE_OBJECT(m_proceduralCursor);
    QAN_SERIALIZE_OBJECT(m_proceduralPlayRate);
}

BlendTreeNode<Animation3DTreeResult>* Animation3DTreeNodePlayAnim_Template::createNode() const
{
    return new (MemoryId::mId_System) Animation3DTreeNodePlayAnim();
}

QAN_IMPLEMENT_SERIALIZE(Animation3DTreeNodePlayAnim)
QAN_IMPLEMENT_CREATION(Animation3DTreeNodePlayAnim, mId_Serialization)

void Animation3DTreeNodePlayAnim::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNode<Animation3DTreeResult>);
}

void Animation3DTreeNodePlayAnim::free()
{
    m_animNode.free();
}

bool Animation3DTreeNodePlayAnim::startsFromOffset() const
{
    const Animation3DTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    // This test picks the cursor mode for both onBecomeActive and setCursorPos, so the two always
    // agree on whether the input is a start offset or a continuous position.
    return tpl && tpl->m_proceduralCursor.isValid() && tpl->m_proceduralCursor.m_input == frameStartOffsetName();
}

void Animation3DTreeNodePlayAnim::onLoadResource(BlendTreeLoadResourceBase* loadData)
{
    const Animation3DTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    // The cast is unchecked: the caller must pass an Animation3DTreeLoadResource or null.
    auto* load = static_cast<Animation3DTreeLoadResource*>(loadData);
    if (!tpl || !load)
        return;
    // The set is bound before the name lookup, so a node whose clip is unknown still passes
    // validate().
    m_animNode.m_animation3DSet = load->m_animation3DSet;
    if (!tpl->m_animationName.isValid())
        m_animNode.setAnimation3DIndex(-1);
    else
    {
        const int index =
            load->m_animation3DSet ? load->m_animation3DSet->getAnimation3DInfoIndexByName(tpl->m_animationName) : -1;
        if (index < 0)
            return;
        m_animNode.setAnimation3DIndex(index);
    }
    // Set for both cursor modes, because setCursorPos writes the cursor itself even when the input
    // gives only the starting offset.
    if (tpl->m_proceduralCursor.isValid())
        m_animNode.m_procedural = true;
}

bool Animation3DTreeNodePlayAnim::validate() const
{
    const Animation3DTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    return tpl && tpl->m_animationName.isValid() && m_animNode.m_animation3DSet;
}

f32 Animation3DTreeNodePlayAnim::fitCursor(f32 value) const
{
    if (m_animNode.m_looped)
    {
        // Subtracting the floor also wraps negative values: 1.25 gives 0.25 and -0.25 gives 0.75.
        // A tiny negative value can round up to exactly 1, which the range test below turns into
        // 0.
        value -= std::floor(value);
        return value > 0.0f && value < 1.0f ? value : 0.0f;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

void Animation3DTreeNodePlayAnim::onBecomeActive(const vector<Input>& inputs)
{
    if (!startsFromOffset())
    {
        m_animNode.resetTime();
        return;
    }
    // The template pointer needs no test here, as startsFromOffset() is true only when there is
    // one. The offset is fitted like any other cursor value, so an input of 1.5 starts a looping
    // clip halfway and another clip at its end.
    m_animNode.m_proceduralCursor = fitCursor(getPlayTemplate()->m_proceduralCursor.getValue(0.0f, 0.0f, inputs));
}

void Animation3DTreeNodePlayAnim::setCursorPos(f32 deltaTime, const vector<Input>& inputs)
{
    const Animation3DTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    if (!tpl || !tpl->m_proceduralCursor.isValid())
        return;
    f32 value = m_animNode.m_proceduralCursor;
    if (startsFromOffset())
    {
        if (const Animation3DInfo* info = m_animNode.getAnimation3DInfo())
        {
            // The cursor is a fraction of the clip, so elapsed time is divided by the clip's
            // length. With a length of 2, a step of 0.4 moves it from 0.9 to 1.1, which fitCursor
            // turns into 0.1 for a looping clip and 1 for another.
            const f32 length = info->m_template->m_stop - info->m_template->m_start;
            // A clip of no length has nowhere to move to.
            if (length > 0.0f)
                value += deltaTime / length;
        }
    }
    else
        value = tpl->m_proceduralCursor.getValue(m_animNode.calculateT(), deltaTime, inputs);
    m_animNode.m_proceduralCursor = fitCursor(value);
}

void Animation3DTreeNodePlayAnim::setPlayRate(f32 deltaTime, const vector<Input>& inputs)
{
    const Animation3DTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    // The current rate is passed in as the starting value; without a valid input the rate stays as
    // it was.
    if (tpl && tpl->m_proceduralPlayRate.isValid())
        m_animNode.m_playRate = tpl->m_proceduralPlayRate.getValue(m_animNode.m_playRate, deltaTime, inputs);
}

void Animation3DTreeNodePlayAnim::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    auto* out = static_cast<Animation3DTreeResult*>(result);
    out->m_playingNodes.push_back(this);
    // Cursor and rate are set before updateTime so that this call's inputs count in this update
    // and not the next.
    setCursorPos(deltaTime, inputs);
    setPlayRate(deltaTime, inputs);
    m_animNode.updateTime(deltaTime);

    Animation3DTreeResultLeaf& leaf = scratchLeaf();
    m_animNode.updateProperties(leaf.m_userProperties);
    // Without a clip the scratch leaf still holds another node's values.
    if (!m_animNode.getAnimation3DInfo())
        leaf.m_userProperties.clear();
    else
        leaf.m_userProperties = m_animNode.m_userProperties;
    // The leaf is shared by all play nodes, so every field is written on each call; one left out
    // would carry over from the node updated before.
    leaf.m_weight = 1.0f;
    leaf.m_animation3DInfo = m_animNode.getAnimation3DInfo();
    leaf.m_timeOffset = m_animNode.m_time;
    leaf.m_reachEnd = m_animNode.m_reachEndAnim;
    // Points into this node, so the emitted leaf must not be used after the node is gone.
    leaf.m_previousUserProperties = &m_animNode.m_previousUserProperties;
    out->m_anims.push_back(leaf);

    if (const Animation3DInfo* info = m_animNode.getAnimation3DInfo())
        out->m_animLooped = info->m_template->m_loop != 0;
    // A looping clip never reports its end, so a sequence stays on a child that plays one, and a
    // transition driven by it is not cut short by this flag.
    out->m_animFinished = out->m_animLooped ? 0 : m_animNode.isAnimation3DFinished();
}

// ---------------------------------------------------------------- sequence

QAN_IMPLEMENT_SERIALIZE(Animation3DTreeNodeSequence_Template)
QAN_IMPLEMENT_CREATION(Animation3DTreeNodeSequence_Template, mId_Serialization)

void Animation3DTreeNodeSequence_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend_Template<Animation3DTreeResult>);
    QAN_SERIALIZE_MEMBER(m_loopCount);
    QAN_SERIALIZE_MEMBER(m_randomizeLoopCount);
    QAN_SERIALIZE_MEMBER(m_randomLoopCountMax);
    QAN_SERIALIZE_MEMBER(m_randomLoopCountMin);
    // Done after both bounds have been serialised, since either may change: a minimum of 5 and a
    // maximum of 2 become 2 and 5.
    if (m_randomLoopCountMin > m_randomLoopCountMax)
        std::swap(m_randomLoopCountMin, m_randomLoopCountMax);
}

BlendTreeNode<Animation3DTreeResult>* Animation3DTreeNodeSequence_Template::createNode() const
{
    return new (MemoryId::mId_System) Animation3DTreeNodeSequence();
}

QAN_IMPLEMENT_SERIALIZE(Animation3DTreeNodeSequence)
QAN_IMPLEMENT_CREATION(Animation3DTreeNodeSequence, mId_Serialization)

void Animation3DTreeNodeSequence::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend<Animation3DTreeResult>);
}

void Animation3DTreeNodeSequence::setActiveLeaf(const vector<Input>& inputs, u32 index)
{
    // An index out of range changes nothing, so a sequence without children keeps InvalidLeaf. A
    // null child does become active, but updateResult then emits no leaf for it.
    if (index >= m_leafs.size())
        return;
    m_activeLeaf = index;
    if (m_leafs[index])
        m_leafs[index]->onBecomeActive(inputs);
}

void Animation3DTreeNodeSequence::onBecomeActive(const vector<Input>& inputs)
{
    setActiveLeaf(inputs, 0);
    const Animation3DTreeNodeSequence_Template* tpl = getKindTemplate();
    if (tpl && tpl->m_randomizeLoopCount)
    {
        // Bounds the wrong way round (a template built in code) draw in the
        // swapped range, as loaded data does.
        const u32 lo = std::min(tpl->m_randomLoopCountMin, tpl->m_randomLoopCountMax);
        const u32 hi = std::max(tpl->m_randomLoopCountMin, tpl->m_randomLoopCountMax);
        // The count is drawn afresh at each activation and then holds for all passes until the
        // next one.
        m_loopCount = static_cast<s32>(rand15Range(lo, hi));
    }
    else
        m_loopCount = tpl ? tpl->m_loopCount : 0;
    m_numTimesLooped = 0;
}

void Animation3DTreeNodeSequence::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    auto* out = static_cast<Animation3DTreeResult*>(result);
    out->m_playingNodes.push_back(this);
    // InvalidLeaf fails the size test too, so an update before the first activation adds this node
    // to the playing list and nothing else.
    if (m_activeLeaf >= m_leafs.size() || !m_leafs[m_activeLeaf])
        return;
    m_leafs[m_activeLeaf]->updateResult(deltaTime, inputs, result);
    if (!out->m_animFinished)
        return;
    if (m_activeLeaf + 1 < m_leafs.size())
    {
        setActiveLeaf(inputs, m_activeLeaf + 1);
        // The end of one child is not the end of the sequence. Left set, the flag would make a
        // parent sequence advance or the tree drop its running transition.
        out->m_animFinished = 0;
        return;
    }
    // Counts completed passes, and m_loopCount counts the extra ones. With a count of 1, the first
    // pass gives 1 > 1, false, and restarts at child 0; the second gives 2 > 1 and stops. A count
    // of 0 stops after one pass.
    ++m_numTimesLooped;
    if (m_loopCount != -1 && m_numTimesLooped > m_loopCount)
        return; // the last pass: stays finished on the last child
    setActiveLeaf(inputs, 0);
    out->m_animFinished = 0;
}

void Animation3DTreeNodeSequence::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    if (m_activeLeaf < m_leafs.size() && m_leafs[m_activeLeaf])
        m_leafs[m_activeLeaf]->getPlayingNodes(inputs, playingNodes);
    // Here the child's nodes come before the sequence, whereas updateResult records the sequence
    // first.
    playingNodes.push_back(this);
}

void Animation3DTreeNodeSequence::onTransitionPlay()
{
    if (m_activeLeaf < m_leafs.size() && m_leafs[m_activeLeaf])
        m_leafs[m_activeLeaf]->onTransitionPlay();
}

} // namespace QAN
