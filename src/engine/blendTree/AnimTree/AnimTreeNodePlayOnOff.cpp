/*
 * Switches between two child trees by one set of criteria, playing a transition animation between
 * them. updateResult first lets setActiveAnim start or turn a transition, then updateLocalResult
 * plays the node that m_state selects and moves the state on when a transition has finished.
 * m_state is the memory between updates, while the criteria are evaluated anew whenever the target
 * is asked for. The children are created separately and may be null; the two transitions are
 * members. createFromTemplate builds the children and sizes the criteria, and init then binds both
 * to the template.
 */
#include "engine/blendTree/AnimTree/AnimTreeNodePlayOnOff.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <algorithm>

namespace QAN
{

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodePlayOnOff_Template)
QAN_IMPLEMENT_CREATION(AnimTreeNodePlayOnOff_Template, mId_Serialization)

AnimTreeNodePlayOnOff_Template::~AnimTreeNodePlayOnOff_Template()
{
    blendTreeReleaseNode(m_animOn);
    blendTreeReleaseNode(m_animOff);
}

void AnimTreeNodePlayOnOff_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeTemplate<AnimTreeResult>);
    QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_animOn, nullptr);
    QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_animOff, nullptr);
    QAN_SERIALIZE_OBJECT(m_transOn);
    QAN_SERIALIZE_OBJECT(m_transOff);
    QAN_SERIALIZE_CONTAINER(m_criteriaOnDesc);
}

void AnimTreeNodePlayOnOff_Template::setLoadedInPlace()
{
    BlendTreeNodeTemplate<AnimTreeResult>::setLoadedInPlace();
    // The mark has to be passed down by hand; the transition templates are members, so they need
    // no null test.
    for (BlendTreeNodeTemplate<AnimTreeResult>* child : {m_animOn, m_animOff})
        if (child)
            child->setLoadedInPlace();
    m_transOn.setLoadedInPlace();
    m_transOff.setLoadedInPlace();
}

BlendTreeNode<AnimTreeResult>* AnimTreeNodePlayOnOff_Template::createNode() const
{
    return new (MemoryId::mId_System) AnimTreeNodePlayOnOff();
}

void AnimTreeNodePlayOnOff_Template::onTemplateDelete()
{
    BlendTreeNodeTemplate<AnimTreeResult>::onTemplateDelete();
    for (BlendTreeNodeTemplate<AnimTreeResult>* child : {m_animOn, m_animOff})
        if (child)
            child->onTemplateDelete();
}

// ---------------------------------------------------------------- node

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodePlayOnOff)
QAN_IMPLEMENT_CREATION(AnimTreeNodePlayOnOff, mId_Serialization)

AnimTreeNodePlayOnOff::~AnimTreeNodePlayOnOff()
{
    // With m_loadInPlace set by init, the children are not this node's to delete.
    if (m_loadInPlace)
        return;
    blendTreeDeleteNode(m_animOn);
    blendTreeDeleteNode(m_animOff);
}

void AnimTreeNodePlayOnOff::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNode<AnimTreeResult>);
    QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_animOn, nullptr);
    QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_animOff, nullptr);
    QAN_SERIALIZE_OBJECT(m_transOff);
    QAN_SERIALIZE_OBJECT(m_transOn);
    QAN_SERIALIZE_CONTAINER(m_criteriaOn);
}

void AnimTreeNodePlayOnOff::createFromTemplate(const Template* nodeTemplate)
{
    BlendTreeNode<AnimTreeResult>::createFromTemplate(nodeTemplate);
    // Children of an earlier call are deleted first, since the pointers are overwritten below.
    blendTreeDeleteNode(m_animOn);
    blendTreeDeleteNode(m_animOff);
    const AnimTreeNodePlayOnOff_Template* tpl = getOnOffTemplate();
    if (!tpl)
        return;
    // createNode gives a bare node; its own createFromTemplate then builds what lies below it. A
    // missing child template gives a null child, which the later uses test for.
    auto make = [](const BlendTreeNodeTemplate<AnimTreeResult>* childTemplate) {
        BlendTreeNode<AnimTreeResult>* child = childTemplate ? childTemplate->createNode() : nullptr;
        if (child)
            child->createFromTemplate(childTemplate);
        return child;
    };
    m_animOn = make(tpl->m_animOn);
    m_animOff = make(tpl->m_animOff);
    m_transOff.createFromTemplate(&tpl->m_transOff);
    m_transOn.createFromTemplate(&tpl->m_transOn);
    // Only the count is settled here; init fills the entries once the inputs are at hand. Clearing
    // first drops the entries of an earlier call.
    m_criteriaOn.clear();
    m_criteriaOn.resize(tpl->m_criteriaOnDesc.size());
}

void AnimTreeNodePlayOnOff::init(BlendTreeInitDataBase* initData, const Template* nodeTemplate)
{
    BlendTreeNode<AnimTreeResult>::init(initData, nodeTemplate);
    m_loadInPlace = initData ? initData->m_loadInPlace : 0;
    const AnimTreeNodePlayOnOff_Template* tpl = getOnOffTemplate();
    if (!tpl)
        return;
    static const vector<Input> noInputs;
    // Without init data or inputs the criteria are still initialised, against an empty list.
    const vector<Input>& inputs = initData && initData->m_inputs ? *initData->m_inputs : noInputs;
    // An image that disagrees with its template binds the criteria both hold.
    const u32 n = std::min(m_criteriaOn.size(), tpl->m_criteriaOnDesc.size());
    for (u32 i = 0; i < n; ++i)
        m_criteriaOn[i].init(tpl->m_criteriaOnDesc[i], inputs);
    if (m_animOn && tpl->m_animOn)
        m_animOn->init(initData, tpl->m_animOn);
    if (m_animOff && tpl->m_animOff)
        m_animOff->init(initData, tpl->m_animOff);
    m_transOff.init(initData, &tpl->m_transOff);
    m_transOn.init(initData, &tpl->m_transOn);
}

void AnimTreeNodePlayOnOff::free()
{
    m_localResult.clearMemory();
    for (BlendTreeNode<AnimTreeResult>* child : {m_animOn, m_animOff})
        if (child)
            child->free();
    m_transOff.free();
    m_transOn.free();
}

void AnimTreeNodePlayOnOff::onLoadResource(BlendTreeLoadResourceBase* loadData)
{
    for (BlendTreeNode<AnimTreeResult>* child : {m_animOn, m_animOff})
        if (child)
            child->onLoadResource(loadData);
    m_transOff.onLoadResource(loadData);
    m_transOn.onLoadResource(loadData);
}

EStateOnOff AnimTreeNodePlayOnOff::getTargetState(const vector<Input>& inputs) const
{
    return Criteria::matchCriteria(m_criteriaOn, inputs) ? STATEONOFF_ON : STATEONOFF_OFF;
}

void AnimTreeNodePlayOnOff::activateChild(BlendTreeNode<AnimTreeResult>* child, const vector<Input>& inputs)
{
    if (child)
        child->onBecomeActive(inputs);
}

void AnimTreeNodePlayOnOff::onBecomeActive(const vector<Input>& inputs)
{
    // Activation goes straight to the resting state that matches, without playing a transition.
    m_state = getTargetState(inputs);
    activateChild(m_state == STATEONOFF_ON ? m_animOn : m_animOff, inputs);
}

// Leaves a resting state or turns a running transition round; reaching the end of one is left to
// updateLocalResult.
void AnimTreeNodePlayOnOff::setActiveAnim(const vector<Input>& inputs)
{
    const bool on = getTargetState(inputs) == STATEONOFF_ON;
    switch (m_state)
    {
    case STATEONOFF_ON:
        if (!on)
        {
            // The last run may have ended reversed, so forward play is set again before the
            // restart.
            m_transOff.m_anim.m_isReversed = 0;
            m_transOff.onBecomeActive(inputs);
            m_state = STATEONOFF_TOOFF;
        }
        break;
    case STATEONOFF_OFF:
        if (on)
        {
            m_transOn.m_anim.m_isReversed = 0;
            m_transOn.onBecomeActive(inputs);
            m_state = STATEONOFF_TOON;
        }
        break;
    case STATEONOFF_TOON:
        // Switching off half-way plays the on-transition back from where it is.
        m_transOn.m_anim.m_isReversed = on ? 0 : 1;
        break;
    case STATEONOFF_TOOFF:
        // The mirror case: switching on again runs the off-transition back toward on.
        m_transOff.m_anim.m_isReversed = on ? 1 : 0;
        break;
    }
}

void AnimTreeNodePlayOnOff::updateLocalResult(f32 deltaTime, const vector<Input>& inputs, AnimTreeResult& local)
{
    switch (m_state)
    {
    case STATEONOFF_ON:
        if (m_animOn)
            m_animOn->updateResult(deltaTime, inputs, &local);
        break;
    case STATEONOFF_OFF:
        if (m_animOff)
            m_animOff->updateResult(deltaTime, inputs, &local);
        break;
    case STATEONOFF_TOON:
    case STATEONOFF_TOOFF:
    {
        AnimTreeNodePlayAnim& transition = m_state == STATEONOFF_TOON ? m_transOn : m_transOff;
        transition.updateResult(deltaTime, inputs, &local);
        // An unbound transition writes no flag, so the local result must arrive cleared or an old
        // one would be read here.
        if (!local.m_animFinished)
            break;
        // A reversed transition ends where it started from. The child that
        // becomes active plays from the next update.
        const bool reversed = transition.m_anim.m_isReversed != 0;
        // The on-transition ends on when forward and off when reversed; the off-transition ends
        // off when forward and on when reversed. For a reversed on-transition the test is true !=
        // true, giving off.
        const bool endsOn = (m_state == STATEONOFF_TOON) != reversed;
        m_state = endsOn ? STATEONOFF_ON : STATEONOFF_OFF;
        activateChild(endsOn ? m_animOn : m_animOff, inputs);
        break;
    }
    }
}

void AnimTreeNodePlayOnOff::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    auto* out = static_cast<AnimTreeResult*>(result);
    out->m_playingNodes.push_back(this);
    setActiveAnim(inputs);
    // The node plays into its own result, so the finished flag read in updateLocalResult is that
    // of the transition alone, not one that out already holds.
    m_localResult.clear();
    updateLocalResult(deltaTime, inputs, m_localResult);
    out->updateBlend(&m_localResult, 1, 1, 1.0f);
}

void AnimTreeNodePlayOnOff::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    // m_state is only read here, so the answer is the node the next update would play for these
    // inputs. State off with target on gives m_transOn although it has not started yet, and state
    // TOOFF with target on gives m_transOff, which would run backwards.
    const EStateOnOff target = getTargetState(inputs);
    BlendTreeNode<AnimTreeResult>* reporting = nullptr;
    if (target == m_state)
        reporting = target == STATEONOFF_ON ? m_animOn : m_animOff;
    else if (target == STATEONOFF_ON)
        reporting = m_state == STATEONOFF_TOOFF ? &m_transOff : &m_transOn;
    else
        reporting = m_state == STATEONOFF_TOON ? &m_transOn : &m_transOff;
    if (reporting)
        reporting->getPlayingNodes(inputs, playingNodes);
    playingNodes.push_back(this);
}

} // namespace QAN
