/*
 * Drives a bone character from a blend tree. The template builds one tree image when it loads, and
 * each component copies its own tree from that image when its actor loads. A node named through
 * setAnim waits in m_action until processAnim passes it to the tree. updateAnimTime then advances
 * the tree with m_inputList, compares what played before and after, and hands the weighted result
 * to the base class as sub-animation requests. Setters, events and an optional callback change the
 * inputs in between.
 */
#include "engine/actors/components/animatedcomponent.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/GhostRecorderInfo.h"
#include "engine/actors/components/AnimTreeLoadResource.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/SubAnimFrameInfo.h"
#include "engine/events/EngineEvents.h"
#include "gameplay/Events/GameplayEvents.h"

#include <algorithm>

namespace QAN
{

namespace
{
bool holds(const SafeArray<StringID>& names, const StringID& name)
{
    for (u32 i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return true;
    return false;
}

// "idle, wave": the files of the sub-animations the result plays, in order.
String8 playedFiles(const AnimTreeResult& result)
{
    String8 text;
    // Leaves without a cursor or a resolved sub-animation are skipped, so the text can name fewer
    // files than the result has leaves.
    for (const AnimTreeResultLeaf& leaf : result.m_anims)
        if (const SubAnim* sub = leaf.m_subAnim ? leaf.m_subAnim->getSubAnim() : nullptr)
        {
            if (!text.isEmpty())
                text += ", ";
            text += sub->m_template->m_animPath.getBasenameWithoutExtension();
        }
    return text;
}
} // namespace

// ---------------------------------------------------------------- component

QAN_IMPLEMENT_CREATION(AnimatedComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AnimatedComponent)

AnimatedComponent::~AnimatedComponent()
{
    // The tree came from the image's instantiate, so it is released by the matching destroy and
    // not by a plain delete.
    BlendTreeInstanceImage<AnimTree>::destroy(m_animTree);
}

void AnimatedComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(AnimLightComponent);
}

const AnimatedComponent_Template* AnimatedComponent::getAnimatedTemplate() const
{
    return DynamicCast<AnimatedComponent_Template>(m_template);
}

void AnimatedComponent::getResultSubAnimNames(const AnimTreeResult& result, SafeArray<StringID>& names)
{
    // Names are appended in leaf order with duplicates kept. The caller clears the list first if
    // it wants only this result.
    for (const AnimTreeResultLeaf& leaf : result.m_anims)
        if (const SubAnim* sub = leaf.m_subAnim ? leaf.m_subAnim->getSubAnim() : nullptr)
            names.push_back(sub->m_template->m_friendlyName);
}

void AnimatedComponent::setInput(const StringID& id, f32 value)
{
    // An unknown id gives an index that is not below the list size, so the call changes nothing.
    const u32 at = findInputIndex(m_inputList, id);
    if (at < m_inputList.size())
        m_inputList[at].f32Value = value;
}

void AnimatedComponent::setInput(const StringID& id, u32 value)
{
    const u32 at = findInputIndex(m_inputList, id);
    if (at < m_inputList.size())
        m_inputList[at].u32Value = value;
}

const Input* AnimatedComponent::getInput(const StringID& id) const
{
    const u32 at = findInputIndex(m_inputList, id);
    // The pointer refers into m_inputList, so it must not be kept across onActorLoaded, which
    // rebuilds the list.
    return at < m_inputList.size() ? &m_inputList[at] : nullptr;
}

void AnimatedComponent::onActorLoaded(HotReloadType hotReload)
{
    const AnimatedComponent_Template* t = getAnimatedTemplate();
    // The tree exists before the base picks the first node.
    BlendTreeInstanceImage<AnimTree>::destroy(m_animTree);
    if (t)
    {
        // The list is filled before the tree is initialised, because init receives the address of
        // this very list.
        buildInputList(t->m_inputList, m_inputList);
        m_animTree = t->createTreeInstance();
        if (m_animTree)
        {
            AnimTreeInitData data;
            data.m_inputs = &m_inputList;
            data.m_loadInPlace = 1;
            m_animTree->init(&data, &t->m_animTree);
        }
    }
    if (m_vertexs.empty())
        m_vertexs.resize(4);
    AnimLightComponent::onActorLoaded(hotReload);
    if (m_actor)
        m_actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), this);
}

void AnimatedComponent::onEvent(Event* event)
{
    AnimLightComponent::onEvent(event);
    if (DynamicCast<EventReset>(event))
        m_lockMagicBox = 0;
    else if (const auto* input = DynamicCast<EventSetFloatInput>(event))
        setInput(input->m_inputName, input->m_inputValue);
}

void AnimatedComponent::onResourceLoaded()
{
    AnimLightComponent::onResourceLoaded();
    const s32 magicBox = getBoneIndex(StringID(MagicBoxBoneId));
    // A missing bone comes back as -1 and is stored as 0xFFFFFFFF, the same value as NoIndex.
    m_magicBoxIndex = magicBox < 0 ? 0xFFFFFFFFu : u32(magicBox);
    if (m_animTree)
    {
        AnimTreeLoadResource load;
        load.m_subAnimSet = &m_subAnimSet;
        m_animTree->onLoadResource(&load);
    }
}

void AnimatedComponent::setAnim(const StringID& node, u32)
{
    // m_action is the pending request and is cleared once processed; m_lastAction stays for the
    // ghost record. A second call before processing replaces the first.
    m_lastAction = m_action = node;
}

void AnimatedComponent::setFirstAnim()
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    const AnimatedComponent_Template* tree = getAnimatedTemplate();
    // The first valid choice wins: a request already pending, the instance's default, the
    // template's default, the tree's first node, then the template's first node if the tree offers
    // none.
    if (m_action.isValid())
        setAnim(m_action, DefaultBlend);
    else if (m_defaultAnim.isValid())
        setAnim(m_defaultAnim, DefaultBlend);
    else if (t && t->m_defaultAnimation.isValid())
        setAnim(t->m_defaultAnimation, DefaultBlend);
    else if (m_animTree && !m_animTree->m_nodesList.empty())
        setAnim(m_animTree->getNodeID(0), DefaultBlend);
    else if (tree && !tree->m_animTree.m_nodesList.empty() && tree->m_animTree.m_nodesList[0])
        setAnim(tree->m_animTree.m_nodesList[0]->m_nameId, DefaultBlend);
}

void AnimatedComponent::processAnim()
{
    if (!m_action.isValid())
        return;
    if (m_animTree)
        m_animTree->playNode(m_action);
    // Clearing makes the request one-shot. It is dropped even when there is no tree, and until
    // then isAnimToPlayFinished answers false.
    m_action = StringID();
}

void AnimatedComponent::onRecordGhost(GhostRecorderInfoBase* info)
{
    // This type test is what makes the static_cast below valid.
    if (!info || info->getType() != GhostRecorderInfoBase::TypeAnim)
        return;
    auto* record = static_cast<GhostRecorderAnimInfo*>(info);
    vector<GhostInputInfo> inputs;
    for (const Input& input : m_inputList)
        if (input.m_type == InputType_F32 || input.m_type == InputType_U32)
        {
            GhostInputInfo recorded;
            // The value is carried through u32Value for both input types; m_type tells the reader
            // how to interpret it.
            recorded.u32Value = input.u32Value;
            recorded.m_type = input.m_type;
            recorded.m_id = input.m_id;
            inputs.push_back(recorded);
        }
    // An empty vector has no element 0 to point at, so null and a count of 0 are passed instead.
    record->setInputInfos(inputs.empty() ? nullptr : &inputs[0], inputs.size());
    record->m_mainAnimId = m_lastAction;
    // Before the mesh scene exists the record gets a scale of (1, 1) and a facing of 0.
    const AnimInfo* frame = m_AnimMeshScene ? &m_AnimMeshScene->m_AnimInfo : nullptr;
    record->m_Scale = frame ? frame->m_Scale : Vec2d(1.0f, 1.0f);
    record->m_IsLookingRight = frame ? frame->m_IsLookingRight : 0;
    record->m_AnimTime = getCurTime(0);
}

bool AnimatedComponent::updateData()
{
    // The callback is skipped when no time passes or input updates are disabled, and the inputs
    // then keep their last values.
    if (m_animInputUpdate && m_currentDt != 0.0f && !m_disableInputUpdate)
        m_animInputUpdate->updateAnimInput();
    return AnimLightComponent::updateData();
}

bool AnimatedComponent::postUpdateData()
{
    // No caller starts a magic-box lock: its step has nothing to move.
    return true;
}

bool AnimatedComponent::isSynchronous() const
{
    return AnimLightComponent::isSynchronous() || m_lockMagicBox;
}

void AnimatedComponent::resetCurTime()
{
    if (!m_animTree)
        return;
    // This rewinds the cursors the tree itself plays, not the requests copied from them. The
    // leaves expose them as const, hence the cast.
    for (AnimTreeResultLeaf& leaf : m_animTree->getResult().m_anims)
        if (leaf.m_subAnim)
            const_cast<SubAnimFrameInfo*>(leaf.m_subAnim)->resetCurTime();
}

bool AnimatedComponent::isAnimToPlayFinished() const
{
    // While a request is pending or a transition runs, the target node is not yet what plays
    // alone, so it cannot count as finished.
    if (!m_animTree || m_animTree->m_currentTransition || m_action.isValid())
        return false;
    if (!m_animTree->m_nodesList.empty())
        return m_animTree->m_currentBlendResult.m_animFinished != 0;
    return isSubAnimFinished();
}

void AnimatedComponent::updateAnimTime(f32 dt)
{
    if (m_forceDirectUpdate || !m_animTree)
    {
        AnimLightComponent::updateAnimTime(dt);
        return;
    }
    // The old names must be collected before the tree update, which changes the result they are
    // read from.
    m_previousAnimsPlaying.clear();
    getResultSubAnimNames(m_animTree->getResult(), m_previousAnimsPlaying);
    // With a zero dt the tree is left as it is, unless no frame info exists yet: then it still
    // runs once to give a first pose.
    if (dt != 0.0f || m_animFrameInfo.empty())
        m_animTree->update(dt, m_inputList);
    // 0xFFFFFFFF means the tree gives no blend length, so the current one is kept.
    if (m_animTree->m_blendFramesResult != 0xFFFFFFFFu)
        setCurrentBlendFrames(m_animTree->m_blendFramesResult);
    m_currentAnimsPlaying.clear();
    getResultSubAnimNames(m_animTree->getResult(), m_currentAnimsPlaying);
    // Order and repeats count here but not in the loop below: going from "a, b" to "b, a" is
    // logged yet sends no event.
    if (!std::equal(m_previousAnimsPlaying.begin(), m_previousAnimsPlaying.end(), m_currentAnimsPlaying.begin(),
                    m_currentAnimsPlaying.end()) && !m_currentAnimsPlaying.empty())
        QAN_LOG_INFO("anim: '%s' plays %s", m_actor ? m_actor->getUserFriendly().cStr() : "",
                     playedFiles(m_animTree->getResult()).cStr());
    // Only names that stopped are reported. Going from "idle, walk" to "walk, run" sends one
    // event, for idle; run starts without one.
    for (u32 i = 0; i < m_previousAnimsPlaying.size(); ++i)
        if (!holds(m_currentAnimsPlaying, m_previousAnimsPlaying[i]) && m_actor)
        {
            EventAnimChanged changed;
            changed.m_animFriendly = m_previousAnimsPlaying[i];
            changed.setSender(m_actor->getRef());
            m_actor->onEvent(&changed);
        }
    // The tree's play nodes own their marker copies; the list only borrows
    // them until the next update.
    clearFrameEvents();
    // This is set after the clear, because clearFrameEvents needs the old value to know whether
    // the listed events are its own to delete.
    m_frameEventsOwned = false;
    resetSubAnimsToPlay();
    for (const AnimTreeResultLeaf& leaf : m_animTree->getResult().m_anims)
    {
        if (!leaf.m_subAnim)
            continue;
        addSubAnimToPlay(*leaf.m_subAnim, leaf.m_weight, leaf.m_usePatches);
        // A leaf with its events off still adds to the pose; only its markers are left out.
        if (leaf.m_useEvents)
            for (AnimMarkerEvent* event : leaf.m_events)
                m_frameEvents.push_back(event);
    }
    commitSubAnimsToPlay();
}

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_CREATION(AnimatedComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AnimatedComponent_Template)

AnimatedComponent_Template::~AnimatedComponent_Template() = default;

void AnimatedComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(AnimLightComponent_Template);
    if (serializer->meetsConditionFlags(flags, 0xC0))
    {
        QAN_SERIALIZE_CONTAINER(m_inputList);
        QAN_SERIALIZE_OBJECT(m_animTree);
    }
    // The condition is closed whether or not the members above were serialized.
    serializer->closeCondition();
}

ActorComponent* AnimatedComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) AnimatedComponent();
}

u32 AnimatedComponent_Template::getComponentClassCRC() const
{
    return AnimatedComponent::GetClassCRCStatic();
}

bool AnimatedComponent_Template::onTemplateLoaded(int hotReload)
{
    bool ok = AnimLightComponent_Template::onTemplateLoaded(hotReload);
    const Actor_Template* actorTemplate = getActorTemplate();
    // The tree load stands left of the && so that it runs even when the base load failed; either
    // failure makes the result false.
    ok = m_animTree.onTemplateLoaded(actorTemplate ? actorTemplate->getFile() : Path()) && ok;
    // The image every actor's tree is copied from, written once here.
    ObjectFactory* instances = AnimTree::getNodeInstanceFactory();
    if (instances)
    {
        // The prototype lives only for this block; later trees are made from m_instanceData alone.
        AnimTree prototype;
        prototype.createFromTemplate(&m_animTree);
        m_instanceData.write(prototype, *instances);
    }
    return ok;
}

void AnimatedComponent_Template::onTemplateDelete(int hotReload)
{
    AnimLightComponent_Template::onTemplateDelete(hotReload);
    m_animTree.onTemplateDelete();
    // The image was written from the tree template just deleted, so it is replaced by a blank one.
    m_instanceData = BlendTreeInstanceImage<AnimTree>();
}

AnimTree* AnimatedComponent_Template::createTreeInstance() const
{
    // The caller owns the new tree; the component destroys it on reload and in its destructor.
    return m_instanceData.instantiate();
}

} // namespace QAN
