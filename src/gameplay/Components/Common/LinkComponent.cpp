/*
 * Keeps a parent actor's linked children, records the links in a shared manager and passes events
 * along them. onSceneActive resolves the paths and enters the pairs in LinkManager, and
 * onSceneInactive takes them out; both do nothing unless LinkManager::create has run. Forwarding
 * does not go through the manager: sendEventToChildren resolves the paths again on each call, and
 * a per-thread stack of running forwards cuts loops. The manager holds one map per direction, so a
 * link can be looked up from either end.
 */
#include "gameplay/Components/Common/LinkComponent.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/actors/Actor.h"
#include "engine/events/Event.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/SceneObjectPathUtils.h"

#include <new>

namespace QAN
{

namespace LinkComponentImpl
{

// Serialization flags and condition masks of the child list.
constexpr u32 kFlagsNoChildrenA = 0x800;
constexpr u32 kFlagsNoChildrenB = 0x1000;
constexpr u32 kMaskChildren = 0xC3;

// Forwarding deeper than this is taken for a cycle the frame check missed.
constexpr u32 kMaxForwardDepth = 64;

// The actors forwarding each event right now, outermost first: a child that
// is already forwarding the same event closes a cycle.
struct ForwardFrame
{
    // Both pointers are only compared, never followed, and a frame lives no longer than the
    // sendEventToChildren call that pushed it.
    const Actor* m_actor;
    const Event* m_event;
};
// One stack per thread, so broadcasts running on different threads do not take each other for
// cycles.
thread_local vector<ForwardFrame> t_forwarding;
thread_local bool t_cycleReported = false;

// Actor and event must both match: an actor in the middle of forwarding one event may still be
// sent a different one that a handler raises.
bool isForwarding(const Pickable* child, const Event* event)
{
    for (const ForwardFrame& frame : t_forwarding)
        if (frame.m_event == event && static_cast<const Pickable*>(frame.m_actor) == child)
            return true;
    return false;
}

void reportCycle(const Actor* owner)
{
    if (t_cycleReported)
        return;
    t_cycleReported = true;
    QAN_LOG_ERROR("Link forwarding from '%s' loops back on itself; the cycle is cut",
                  owner ? owner->getUserFriendly().cStr() : "");
}

// A child at registration: absolute paths from the root, the others from
// the owner's scene.
Pickable* resolveLinked(const Pickable* owner, const ObjectPath& path)
{
    return path.m_absolute ? SceneObjectPathUtils::getObjectFromAbsolutePath(path)
                           : SceneObjectPathUtils::getObjectFromRelativePath(owner, path);
}

} // namespace LinkComponentImpl

// ---------------------------------------------------------------- tags

void TagValue::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void TagValue::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_tag);
    QAN_SERIALIZE_MEMBER(m_value);
}

void ChildEntry::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void ChildEntry::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_childPath);
    QAN_SERIALIZE_CONTAINER(m_tagValueList);
}

vector<TagValue>::const_iterator ChildEntry::findTagValueFromStringId(const StringID& tag) const
{
    for (auto it = m_tagValueList.begin(); it != m_tagValueList.end(); ++it)
        if (it->m_tag == tag)
            return it;
    return m_tagValueList.end();
}

template <>
bool ChildEntry::getTagValue<f32>(const StringID& tag, f32& value) const
{
    auto it = findTagValueFromStringId(tag);
    if (it == m_tagValueList.end())
        return false;
    value = it->m_value.atof32();
    return true;
}

template <>
bool ChildEntry::getTagValue<u32>(const StringID& tag, u32& value) const
{
    auto it = findTagValueFromStringId(tag);
    if (it == m_tagValueList.end())
        return false;
    value = it->m_value.atoui32();
    return true;
}

// ---------------------------------------------------------------- component

LinkComponent::~LinkComponent() = default;
QAN_IMPLEMENT_SERIALIZE(LinkComponent)
QAN_IMPLEMENT_CREATION(LinkComponent, mId_GameplayTemplate)

void LinkComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    using namespace LinkComponentImpl;
    // With either flag the child list is neither read nor written, so the entries already in
    // memory stay.
    if (flags & (kFlagsNoChildrenA | kFlagsNoChildrenB))
        return;
    if (serializer->meetsConditionFlags(flags, kMaskChildren))
        QAN_SERIALIZE_CONTAINER(m_children);
    // Called whether or not the condition was met, which is why it stands outside the if.
    serializer->closeCondition();
}

void LinkComponent::onSceneActive()
{
    registerLinks();
}

void LinkComponent::onSceneInactive()
{
    unregisterLinks();
}

void LinkComponent::registerLinks()
{
    LinkManager* manager = LinkManager::s_instance;
    if (!manager || !m_actor)
        return;
    const ObjectRef self = m_actor->getRef();
    // The old links go first, so registering again replaces them instead of listing each child
    // twice.
    manager->removeChildLinks(self);
    const u32 count = m_children.size();
    // A child that does not resolve now is left out of the manager until registerLinks runs again.
    for (u32 i = 0; i < count; ++i)
        if (Pickable* child = LinkComponentImpl::resolveLinked(m_actor, m_children[i].m_childPath))
            manager->addLink(self, child->getRef());
}

void LinkComponent::unregisterLinks()
{
    if (LinkManager::s_instance && m_actor)
        LinkManager::s_instance->removeChildLinks(m_actor->getRef());
}

Pickable* LinkComponent::getChildObject(const ObjectPath& path) const
{
    return LinkComponentImpl::resolveLinked(m_actor, path);
}

void LinkComponent::sendEventToChildren(Event* event, int discardChildWithTags)
{
    using namespace LinkComponentImpl;
    // The depth counts the frames of all events on this thread. At the limit this actor's children
    // do not get the event, but the forwards further out carry on.
    if (t_forwarding.size() >= kMaxForwardDepth)
    {
        reportCycle(m_actor);
        return;
    }
    // Pushed before the loop so that a child linking back to this actor, or this actor linked to
    // itself, is recognised.
    t_forwarding.push_back(ForwardFrame{m_actor, event});
    // The size and the entry are read afresh on each turn, and the entry is not used after the
    // child's handler has run, since that handler could change the list.
    for (u32 i = 0; i < m_children.size(); ++i)
    {
        const ChildEntry& entry = m_children[i];
        if (discardChildWithTags && !entry.m_tagValueList.empty())
            continue;
        // From the owner's scene only: an absolute child gets nothing.
        Pickable* child = SceneObjectPathUtils::getObjectFromRelativePath(m_actor, entry.m_childPath);
        if (!child)
            continue;
        // If A links to B and B back to A, B finds A on the stack and skips it. If A links to B
        // and C, and both link to D, D gets the event twice: B's frame is gone by the time C
        // forwards, so this is no cycle.
        if (isForwarding(child, event))
        {
            reportCycle(m_actor);
            continue;
        }
        child->onPickableEvent(event);
    }
    // Each push needs this pop; a return added inside the loop would leave a frame behind that
    // blocks later forwards. The report flag is cleared only when the outermost forward ends.
    t_forwarding.pop_back();
    if (t_forwarding.empty())
        t_cycleReported = false;
}

// ---------------------------------------------------------------- template

LinkComponent_Template::~LinkComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(LinkComponent_Template)
QAN_IMPLEMENT_CREATION(LinkComponent_Template, mId_Serialization)

void LinkComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_transferEventsToChildren);
    // An editor-only block that holds no field.
    serializer->meetsConditionFlags(flags, CSerializerObject::Condition_Editable);
    serializer->closeCondition();
}

ActorComponent* LinkComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) LinkComponent();
}

// ---------------------------------------------------------------- manager

LinkManager* LinkManager::s_instance = nullptr;

void LinkManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Gameplay) LinkManager();
}

void LinkManager::destroy()
{
    deleteCategory(s_instance);
    // Cleared so that registerLinks and unregisterLinks, which test the pointer, do nothing from
    // here on, and create can make a new manager.
    s_instance = nullptr;
}

// Writes both directions. Calling just one of the two halves would leave a link that can be found
// from one end only.
void LinkManager::addLink(const ObjectRef& parent, const ObjectRef& child)
{
    addParentToChildrenLink(parent, child);
    addChildToParentsLink(parent, child);
}

void LinkManager::addParentToChildrenLink(const ObjectRef& parent, const ObjectRef& child)
{
    m_parentsToChildren[parent].push_back(child);
}

void LinkManager::addChildToParentsLink(const ObjectRef& parent, const ObjectRef& child)
{
    m_childrenToParents[child].push_back(parent);
}

void LinkManager::removeChildLinks(const ObjectRef& parent)
{
    auto it = m_parentsToChildren.find(parent);
    if (it == m_parentsToChildren.end())
        return;
    // Copied: the child list is erased below.
    const vector<ObjectRef> children = it->second;
    for (const ObjectRef& child : children)
        removeChildToParentsLink(parent, child);
    m_parentsToChildren.erase(m_parentsToChildren.find(parent));
}

void LinkManager::removeChildToParentsLink(const ObjectRef& parent, const ObjectRef& child)
{
    // Indexing adds an empty list for an unknown child; its size of 0 leads to the erase at the
    // end, so no empty entry remains.
    vector<ObjectRef>& parents = m_childrenToParents[child];
    if (parents.size() > 1)
    {
        for (u32 i = 0; i < parents.size(); ++i)
        {
            if (parents[i] == parent)
            {
                // The last parent fills the gap, so order is not kept: removing A from A, B, C
                // leaves C, B. Only one match goes per call, which suits removeChildLinks, as it
                // calls once for each time the child is listed.
                parents[i] = parents.back();
                parents.pop_back();
                break;
            }
        }
        return;
    }
    // Dropping the entry makes getParents return null, not an empty list, for a child without
    // parents.
    m_childrenToParents.erase(m_childrenToParents.find(child));
}

// The result points into the map itself, so it must not be kept across calls that add or remove
// links. The same holds for getParents.
const vector<ObjectRef>* LinkManager::getChildren(const ObjectRef& parent) const
{
    auto it = m_parentsToChildren.find(parent);
    return it == m_parentsToChildren.end() ? nullptr : &it->second;
}

const vector<ObjectRef>* LinkManager::getParents(const ObjectRef& child) const
{
    auto it = m_childrenToParents.find(child);
    return it == m_childrenToParents.end() ? nullptr : &it->second;
}

} // namespace QAN
