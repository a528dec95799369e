#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class Event;

// Passes chosen events broadcast on an emitter actor to the receivers of a
// channel, without a link between them.
class VirtualLinkComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VirtualLinkComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~VirtualLinkComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onSceneActive() override;
    void onStartDestroy() override;
    void onEvent(Event* event) override;

    // The instance's channel when valid, else the template's.
    StringID getChannelID() const;
    // Gathers an emitter's receivers, once.
    void requestChildren();
    // Wraps the event and sends the wrapper to every gathered receiver that
    // still exists. A re-emission that would come back to this component
    // with the same event is cut, with one error.
    void broadcastEventToChildren(Event* event);

    ActorRef m_lastBroadcastEmitter;
    vector<ActorRef> m_childrenQueryList;
    StringID m_instanceChannelID;
    bbool m_childrenRequested = 0;
};

class VirtualLinkComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VirtualLinkComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    VirtualLinkComponent_Template() = default;
    VirtualLinkComponent_Template(const VirtualLinkComponent_Template&) = delete;
    VirtualLinkComponent_Template& operator=(const VirtualLinkComponent_Template&) = delete;
    ~VirtualLinkComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return VirtualLinkComponent::GetClassCRCStatic(); }

    // Exactly the class of some listed event: a derived class does not pass
    // for its base.
    bool isEventInBoadcastList(const Event* event) const;

    bbool m_emitter = 0;
    bbool m_receiver = 1;
    StringID m_channelID;
    // Prototypes: only their classes matter. Owned.
    vector<Event*> m_broadcastEventList;
};

// The registry of virtual-link actors and, per channel, its receivers.
class VirtualLinksManager
{
public:
    struct VirtualLinkRegister
    {
        ActorRef m_actor;
        StringID m_channelID;
        u32 m_receiver : 1 = 0;
        u32 m_emitter : 1 = 0;
    };

    virtual ~VirtualLinksManager();
    static void create();
    static void destroy();
    static VirtualLinksManager* getInstance() { return s_instance; }

    // Ignored for an invalid channel, with both flags clear, or when the
    // actor is already registered (the first registration stays).
    void registerVirtualLink(ActorRef ref, StringID channelId, int receiver, int emitter);
    void unregisterVirtualLink(ActorRef ref);
    // The channel's receivers in list order, without `skip` when it is valid.
    void getReceivers(StringID channel, ActorRef skip, vector<ActorRef>& children) const;

    map<u32, VirtualLinkRegister> m_registered;
    map<StringID, vector<ActorRef>> m_receivers;

private:
    static VirtualLinksManager* s_instance;
};

} // namespace QAN
