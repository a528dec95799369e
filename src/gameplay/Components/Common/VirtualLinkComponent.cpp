/*
 * Relays events between actors that share a channel ID. On load a component registers with the
 * manager, which keeps one record per actor and a receiver list per channel; when the scene
 * becomes active, an emitter copies its channel's receivers. An event of a listed class is then
 * wrapped and sent to those receivers, and each one checks the channel, unwraps the event and
 * broadcasts it on its own actor. That actor can be an emitter too, so a per-thread stack of
 * running emissions is kept to cut cycles.
 */
#include "gameplay/Components/Common/VirtualLinkComponent.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/actors/Actor.h"
#include "engine/events/EventBroadcaster.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/Events/GameplayEvents.h"

#include <new>

namespace QAN
{

namespace VirtualLinkImpl
{

// The components re-emitting each event right now: one that would receive
// the same event back closes a cycle of channels.
struct EmitFrame
{
    // Both pointers are borrowed for the length of one broadcastEventToChildren call and are
    // compared, not dereferenced.
    const VirtualLinkComponent* m_component;
    const Event* m_event;
};
// Used as a stack: an emission pushes its frame before sending and pops it afterwards, so nested
// emissions sit on top.
thread_local vector<EmitFrame> t_emitting;
// Limits the log to one error per outermost emission; it is reset when the stack empties.
thread_local bool t_cycleReported = false;

bool isEmitting(const VirtualLinkComponent* component, const Event* event)
{
    // Both parts must match, as a component may rightly relay a different event while its first
    // one is still being sent.
    for (const EmitFrame& frame : t_emitting)
        if (frame.m_component == component && frame.m_event == event)
            return true;
    return false;
}

void reportCycle(const Actor* actor)
{
    if (t_cycleReported)
        return;
    t_cycleReported = true;
    QAN_LOG_ERROR("Virtual-link event comes back to '%s'; the cycle is cut",
                  actor ? actor->getUserFriendly().cStr() : "");
}

} // namespace VirtualLinkImpl

// ---------------------------------------------------------------- component

VirtualLinkComponent::~VirtualLinkComponent() = default;
QAN_IMPLEMENT_SERIALIZE(VirtualLinkComponent)
QAN_IMPLEMENT_CREATION(VirtualLinkComponent, mId_GameplayTemplate)

void VirtualLinkComponent::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_instanceChannelID);
}

namespace
{
const VirtualLinkComponent_Template* virtualLinkTemplate(const ActorComponent_Template* t)
{
    return DynamicCast<VirtualLinkComponent_Template>(t);
}
} // namespace

StringID VirtualLinkComponent::getChannelID() const
{
    if (m_instanceChannelID.isValid())
        return m_instanceChannelID;
    const VirtualLinkComponent_Template* t = virtualLinkTemplate(m_template);
    return t ? t->m_channelID : StringID();
}

void VirtualLinkComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    const VirtualLinkComponent_Template* t = virtualLinkTemplate(m_template);
    if (!t || !m_actor)
        return;
    if (t->m_emitter)
    {
        // The prototypes only supply class CRCs to listen for; they are not sent themselves.
        for (const Event* prototype : t->m_broadcastEventList)
            if (prototype)
                m_actor->registerEvent(prototype->GetObjectClassCRC(), this);
        m_childrenQueryList.clear();
    }
    if (t->m_receiver)
        m_actor->registerEvent(EventVirtualLinkBroadcast::GetClassCRCStatic(), this);
}

void VirtualLinkComponent::onFinalizeLoad()
{
    const VirtualLinkComponent_Template* t = virtualLinkTemplate(m_template);
    // This has to come before the emitters gather their receivers, because getReceivers finds just
    // what is registered at that moment.
    if (t && m_actor && VirtualLinksManager::getInstance())
        VirtualLinksManager::getInstance()->registerVirtualLink(ActorRef(m_actor->getRef()), getChannelID(),
                                                                t->m_receiver, t->m_emitter);
}

void VirtualLinkComponent::onSceneActive()
{
    requestChildren();
}

void VirtualLinkComponent::requestChildren()
{
    if (m_childrenRequested)
        return;
    // Set ahead of the checks below, so the request is made a single time whatever comes of it.
    m_childrenRequested = 1;
    const VirtualLinkComponent_Template* t = virtualLinkTemplate(m_template);
    if (t && t->m_emitter && m_actor && VirtualLinksManager::getInstance())
        VirtualLinksManager::getInstance()->getReceivers(getChannelID(), ActorRef(m_actor->getRef()),
                                                         m_childrenQueryList);
}

void VirtualLinkComponent::onStartDestroy()
{
    if (m_actor && VirtualLinksManager::getInstance())
        VirtualLinksManager::getInstance()->unregisterVirtualLink(ActorRef(m_actor->getRef()));
}

void VirtualLinkComponent::onEvent(Event* event)
{
    const VirtualLinkComponent_Template* t = virtualLinkTemplate(m_template);
    if (!t || !m_actor || !event)
        return;
    if (t->m_receiver)
    {
        auto* wrapper = DynamicCast<EventVirtualLinkBroadcast>(event);
        // The emitter test keeps an actor that is both emitter and receiver from taking its own
        // wrapper.
        if (wrapper && wrapper->m_channelID == getChannelID() && wrapper->getEmitter() != m_actor->getRef())
        {
            // Recorded even when the wrapper is empty or the event is cut as a cycle.
            m_lastBroadcastEmitter = ActorRef(wrapper->getEmitter());
            if (Event* inner = wrapper->m_broadcastEvent)
            {
                // Say A relays event E to B, and B broadcasts E and relays it back to A. The frame
                // (A, E) is still on the stack, so A stops here instead of broadcasting E again.
                if (VirtualLinkImpl::isEmitting(this, inner))
                    VirtualLinkImpl::reportCycle(m_actor);
                else
                    m_actor->broadcastEvent(inner);
            }
        }
    }
    // This tests the event as it arrived, not the unwrapped one. An unwrapped event gets here
    // through its own broadcast on the actor, which is how links chain.
    if (t->m_emitter && t->isEventInBoadcastList(event))
        broadcastEventToChildren(event);
}

void VirtualLinkComponent::broadcastEventToChildren(Event* event)
{
    using namespace VirtualLinkImpl;
    if (!m_actor)
        return;
    // onEvent checks events that come back wrapped; this catches one that reaches the emitter
    // directly.
    if (isEmitting(this, event))
    {
        reportCycle(m_actor);
        return;
    }
    t_emitting.push_back(EmitFrame{this, event});
    // One wrapper on the stack serves all the receivers, so it is valid only during this call.
    EventVirtualLinkBroadcast wrapper(m_actor->getRef(), getChannelID(), event);
    // The list is a copy taken earlier, so a receiver may have gone since and is then skipped.
    // Reading the size on each pass keeps the index in bounds if a handler changes the list.
    for (u32 i = 0; i < m_childrenQueryList.size(); ++i)
        if (Actor* receiver = AIUtils::getActor(m_childrenQueryList[i]))
            receiver->broadcastEvent(&wrapper);
    t_emitting.pop_back();
    if (t_emitting.empty())
        t_cycleReported = false;
}

// ---------------------------------------------------------------- template

VirtualLinkComponent_Template::~VirtualLinkComponent_Template()
{
    // In a load-in-place block the events share the block, freed whole.
    for (Event* prototype : m_broadcastEventList)
    {
        if (!prototype)
            continue;
        // Only the destructor runs in place; the memory is not the event's own to free.
        if (isLoadedInPlace())
            prototype->~Event();
        else
            deleteCategory(prototype);
    }
}

QAN_IMPLEMENT_SERIALIZE(VirtualLinkComponent_Template)
QAN_IMPLEMENT_CREATION(VirtualLinkComponent_Template, mId_Serialization)

void VirtualLinkComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_channelID);
    QAN_SERIALIZE_MEMBER(m_emitter);
    QAN_SERIALIZE_MEMBER(m_receiver);
    // The list holds base pointers, so loading needs the factory to create each event's actual
    // class.
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_broadcastEventList, EventBroadcaster::getPublishedEventsFactory());
}

ActorComponent* VirtualLinkComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) VirtualLinkComponent();
}

bool VirtualLinkComponent_Template::isEventInBoadcastList(const Event* event) const
{
    if (!event)
        return false;
    const u32 crc = event->GetObjectClassCRC();
    for (const Event* prototype : m_broadcastEventList)
        if (prototype && prototype->GetObjectClassCRC() == crc)
            return true;
    return false;
}

// ---------------------------------------------------------------- manager

VirtualLinksManager* VirtualLinksManager::s_instance = nullptr;

VirtualLinksManager::~VirtualLinksManager() = default;

void VirtualLinksManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) VirtualLinksManager();
}

void VirtualLinksManager::destroy()
{
    deleteCategory(s_instance);
    // Clearing the pointer lets callers that test getInstance skip the manager and lets create
    // build a new one.
    s_instance = nullptr;
}

void VirtualLinksManager::registerVirtualLink(ActorRef ref, StringID channelId, int receiver, int emitter)
{
    if (!channelId.isValid() || (!receiver && !emitter))
        return;
    if (m_registered.find(ref.getValue()) != m_registered.end())
        return;
    VirtualLinkRegister record;
    record.m_actor = ref;
    record.m_channelID = channelId;
    record.m_receiver = receiver ? 1 : 0;
    record.m_emitter = emitter ? 1 : 0;
    m_registered[ref.getValue()] = record;
    // Emitters are kept in the record only; the channel lists hold nothing but receivers.
    if (receiver)
        m_receivers[channelId].push_back(ref);
}

void VirtualLinksManager::unregisterVirtualLink(ActorRef ref)
{
    auto it = m_registered.find(ref.getValue());
    if (it == m_registered.end())
        return;
    if (it->second.m_receiver)
    {
        // The channel comes from the record, so the right list is searched even if the component's
        // channel has changed since registration.
        auto channel = m_receivers.find(it->second.m_channelID);
        if (channel != m_receivers.end())
        {
            vector<ActorRef>& list = channel->second;
            for (u32 i = 0; i < list.size(); ++i)
            {
                if (list[i] == ref)
                {
                    // The last entry fills the gap, so order is not kept: removing A from [A, B,
                    // C] leaves [C, B]. One match is enough, as an actor is registered once.
                    list[i] = list.back();
                    list.pop_back();
                    break;
                }
            }
            // The erase also ends the life of the vector behind the list reference, which must not
            // be used after it.
            if (list.empty())
                m_receivers.erase(channel);
        }
    }
    m_registered.erase(m_registered.find(ref.getValue()));
}

void VirtualLinksManager::getReceivers(StringID channel, ActorRef skip, vector<ActorRef>& children) const
{
    // Cleared first, so an unknown channel yields an empty list and not the caller's old contents.
    children.clear();
    auto it = m_receivers.find(channel);
    if (it == m_receivers.end())
        return;
    for (const ActorRef& receiver : it->second)
        if (!skip.isValid() || receiver != skip)
            children.push_back(receiver);
}

} // namespace QAN
