/*
 * Drives one Bezier branch, the main one, from an actor component. On load the branch gets its
 * owner, frame and shared template before its own load step; after that Update() moves the frame
 * to the actor, steps the branch and grows the actor's box around the result. The other life cycle
 * callbacks go straight through to the branch, which holds the state. The template side reads the
 * tree's shared data and hands it the actor template's resource container on loading and
 * unloading.
 */
#include "gameplay/Components/Misc/BezierTreeComponent.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"

#include <new>

namespace QAN
{

static_assert(BezierTreeComponent::GetClassCRCStatic() == 0x3236CF4Cu);
static_assert(BezierTreeComponent_Template::GetClassCRCStatic() == 0x7C0C114Cu);

BezierTreeComponent::~BezierTreeComponent() = default;
QAN_IMPLEMENT_SERIALIZE(BezierTreeComponent)
QAN_IMPLEMENT_CREATION(BezierTreeComponent, mId_Serialization)

void BezierTreeComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    // The branch's record takes part when the flags meet 0xC3; otherwise the branch keeps what it
    // had.
    if (serializer->meetsConditionFlags(flags, 0xC3))
        m_branch.SerializeImpl(serializer, flags);
    serializer->closeCondition();
}

Transform3d BezierTreeComponent::getTransform() const
{
    // Without an actor the tree sits unrotated at the origin, so callers need no test of their
    // own.
    if (!m_actor)
        return Transform3d::Identity();
    return Transform3d(m_actor->getPos(), m_actor->getAngle(), m_actor->getIsFlipped() != 0);
}

// Owner, frame and template are in place before onLoaded(), so that step can use them. A template
// of another class leaves m_template null. The box then grows by the initial box, ahead of the
// first Update().
void BezierTreeComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    m_branch.setOwnerActor(m_actor, 1);
    m_branch.setTransform(getTransform());
    const auto* t = DynamicCast<BezierTreeComponent_Template>(m_template);
    m_branch.m_template = t ? &t->m_tree : nullptr;
    m_branch.onLoaded();
    if (m_actor)
        m_actor->growAABB(m_branch.getInitialAABB());
    if (m_branch.isLoaded())
        QAN_LOG_VERBOSE("Bezier tree of actor '%s': %u nodes, %u sub-branches, %.2f units long%s",
                        m_actor ? m_actor->getUserFriendly().cStr() : "", m_branch.m_nodes.size(),
                        m_branch.m_subBranches.size(), m_branch.getTotalInitialLength(),
                        m_branch.hasTweening() ? (m_branch.isTweeningStarted() ? ", tweening" : ", waiting for a trigger")
                                               : "");
}

void BezierTreeComponent::Update(f32 dt)
{
    // The frame is set before update(), or the branch would be stepped at the actor's previous
    // place; the box is read afterwards for the same reason.
    m_branch.setTransform(getTransform());
    m_branch.update(dt);
    if (m_actor)
        m_actor->growAABB(m_branch.getAABB());
}

void BezierTreeComponent::onSceneActive()
{
    m_branch.onSceneActive();
}

void BezierTreeComponent::onSceneInactive()
{
    m_branch.onSceneInactive();
}

void BezierTreeComponent::onFinalizeLoad()
{
    m_branch.onFinalizeLoad();
}

void BezierTreeComponent::onStartDestroy()
{
    m_branch.onStartDestroy();
}

void BezierTreeComponent::onBecomeActive()
{
    m_branch.onBecomeActive();
}

void BezierTreeComponent::onBecomeInactive()
{
    m_branch.onBecomeInactive();
}

void BezierTreeComponent::onActorClearComponents()
{
    m_branch.onDestroy();
}

void BezierTreeComponent::onResourceLoaded()
{
    m_branch.onResourceLoaded();
}

void BezierTreeComponent::onResourceReady()
{
    m_branch.onResourceReady();
}

BezierTreeComponent_Template::~BezierTreeComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(BezierTreeComponent_Template)
QAN_IMPLEMENT_CREATION(BezierTreeComponent_Template, mId_Serialization)

void BezierTreeComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    m_tree.SerializeImpl(serializer, flags);
}

ActorComponent* BezierTreeComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) BezierTreeComponent();
}

bool BezierTreeComponent_Template::onTemplateLoaded(int /*hotReload*/)
{
    return m_tree.onTemplateLoaded(m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr);
}

void BezierTreeComponent_Template::onTemplateDelete(int /*hotReload*/)
{
    m_tree.onTemplateDelete(m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr);
}

} // namespace QAN
