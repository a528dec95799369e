/*
 * Plays one sub-animation through the node's own cursor, m_anim, and turns an update into one
 * result leaf. onLoadResource has to bind the cursor by name before updateResult emits anything,
 * and onBecomeActive rewinds it. An update then applies the cursor and rate inputs, advances the
 * time, gathers the crossed markers and appends a copy of the shared scratch leaf. That leaf
 * points back into the node, at m_anim and at the marker copies, so the node must outlive the
 * results that use it.
 */
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnim.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/components/AnimTreeLoadResource.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/SubAnimSet.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

namespace
{
// Every play node emits through this one leaf: its event array keeps its
// storage from call to call, so emitting allocates only when the result's
// own arrays grow. Updates run on one thread.
AnimTreeResultLeaf& scratchLeaf()
{
    static AnimTreeResultLeaf s_leaf;
    return s_leaf;
}
} // namespace

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodePlayAnim_Template)
QAN_IMPLEMENT_CREATION(AnimTreeNodePlayAnim_Template, mId_Serialization)

void AnimTreeNodePlayAnim_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeTemplate<AnimTreeResult>);
    QAN_SERIALIZE_MEMBER(m_animationName);
    QAN_SERIALIZE_MEMBER(m_usePatches);
    QAN_SERIALIZE_MEMBER(m_useEvents);
    QAN_SERIALIZE_OBJECT(m_proceduralCursor);
    QAN_SERIALIZE_OBJECT(m_proceduralPlayRate);
}

BlendTreeNode<AnimTreeResult>* AnimTreeNodePlayAnim_Template::createNode() const
{
    return new (MemoryId::mId_System) AnimTreeNodePlayAnim();
}

// ---------------------------------------------------------------- node

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodePlayAnim)
QAN_IMPLEMENT_CREATION(AnimTreeNodePlayAnim, mId_Serialization)

AnimTreeNodePlayAnim::~AnimTreeNodePlayAnim()
{
    releaseEvents();
}

void AnimTreeNodePlayAnim::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNode<AnimTreeResult>);
}

void AnimTreeNodePlayAnim::init(BlendTreeInitDataBase* initData, const Template* nodeTemplate)
{
    BlendTreeNode<AnimTreeResult>::init(initData, nodeTemplate);
}

void AnimTreeNodePlayAnim::releaseEvents()
{
    for (u32 i = 0; i < m_crossedEvents.size(); ++i)
        deleteCategory(m_crossedEvents[i]);
    m_crossedEvents.clear();
}

void AnimTreeNodePlayAnim::free()
{
    releaseEvents();
    // releaseEvents only empties the list; setting the capacity to 0 gives back its storage as
    // well.
    m_crossedEvents.setCapacity(0);
}

void AnimTreeNodePlayAnim::onLoadResource(BlendTreeLoadResourceBase* loadData)
{
    const AnimTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    auto* load = static_cast<AnimTreeLoadResource*>(loadData);
    if (!tpl || !load || !load->m_subAnimSet || !tpl->m_animationName.isValid())
        return;
    const int index = load->m_subAnimSet->getSubAnimIndex(tpl->m_animationName);
    if (index < 0)
        return;
    // The set goes in before the index, which is a position in that set.
    m_anim.m_subAnimSet = load->m_subAnimSet;
    m_anim.setSubAnimIndex(index, 0.0f);
    if (tpl->m_proceduralCursor.isValid())
        m_anim.m_procedural = 1;
}

void AnimTreeNodePlayAnim::onBecomeActive(const vector<Input>&)
{
    const AnimTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    // A cursor input places the cursor on each update, so there is no start frame to hold.
    m_firstUpdate = !(tpl && tpl->m_proceduralCursor.isValid());
    m_anim.resetCurTime();
}

bool AnimTreeNodePlayAnim::validate() const
{
    const AnimTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    return tpl && tpl->m_animationName.isValid() && m_anim.getSubAnim();
}

void AnimTreeNodePlayAnim::fitCursor(f32 value)
{
    // Looped, 2.25 becomes 0.25 and -0.25 becomes 0.75; not looped, they clamp to 1 and 0.
    if (m_anim.m_looped)
    {
        value -= std::floor(value);
        // A tiny negative such as -1e-9 rounds to exactly 1 after the subtraction, and NaN fails
        // both comparisons; the negated test sends either to 0.
        if (!(value > 0.0f && value < 1.0f))
            value = 0.0f;
    }
    else
    {
        value = std::clamp(value, 0.0f, 1.0f);
    }
    m_anim.m_proceduralCursor = value;
}

void AnimTreeNodePlayAnim::setCursorPos(f32 deltaTime, const vector<Input>& inputs)
{
    const AnimTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    // Without a cursor input the position is left to updateAnimTime.
    if (!tpl->m_proceduralCursor.isValid())
        return;
    fitCursor(tpl->m_proceduralCursor.getValue(m_anim.calculateT(), deltaTime, inputs));
}

void AnimTreeNodePlayAnim::setPlayRate(f32 deltaTime, const vector<Input>& inputs)
{
    const AnimTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    if (tpl->m_proceduralPlayRate.isValid())
        m_anim.m_currentPlayRate = tpl->m_proceduralPlayRate.getValue(m_anim.m_currentPlayRate, deltaTime, inputs);
}

void AnimTreeNodePlayAnim::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    BlendTreeNode<AnimTreeResult>::updateResult(deltaTime, inputs, result);
    const AnimTreeNodePlayAnim_Template* tpl = getPlayTemplate();
    // An unbound cursor has nothing to advance or show.
    if (!tpl || !m_anim.getSubAnim())
        return;
    // Both inputs are applied before the time advances, so this update already uses the new
    // position and rate.
    setCursorPos(deltaTime, inputs);
    setPlayRate(deltaTime, inputs);

    AnimTreeResultLeaf& leaf = scratchLeaf();
    // The leaf is shared by the play nodes, so what another node left in it is dropped first.
    leaf.m_subAnim = nullptr;
    leaf.m_events.clear();
    // The leaves emitted last time are gone with their results by now.
    releaseEvents();
    // The start frame and a zero step collect no markers, so a parent can probe the position with
    // 0.0f, as AnimTreeNodeMarchBlend does, without raising events.
    if (m_firstUpdate)
        m_firstUpdate = 0;
    else if (deltaTime == 0.0f)
        m_anim.updateAnimTime(0.0f, nullptr);
    else
        m_anim.updateAnimTime(deltaTime, tpl->m_useEvents ? &m_crossedEvents : nullptr);
    for (u32 i = 0; i < m_crossedEvents.size(); ++i)
        leaf.m_events.push_back(m_crossedEvents[i]);

    leaf.m_usePatches = tpl->m_usePatches;
    leaf.m_useEvents = tpl->m_useEvents;
    leaf.m_weight = 1.0f;
    leaf.m_subAnim = &m_anim;
    auto* out = static_cast<AnimTreeResult*>(result);
    out->m_anims.push_back(leaf);
    out->m_animLooped = m_anim.m_looped;
    // A looping sub-animation never reports an end here, so a parent waiting for one, such as
    // AnimTreeNodePlayOnOff in a transition, stays where it is.
    out->m_animFinished = m_anim.m_looped ? 0 : m_anim.isSubAnimFinished();
    out->m_animPos = m_anim.calculateT();
}

} // namespace QAN
