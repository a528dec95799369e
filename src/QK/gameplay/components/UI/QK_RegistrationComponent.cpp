/*
 * Answers tag lookups broadcast on the module manager. Loading subscribes the component to
 * registration requests; a matching request is answered from inside onEvent by broadcasting a
 * reply, so the requester must itself listen for replies. The destroy step broadcasts the
 * departure and then unsubscribes, and the destructor repeats the unsubscribing. m_listening is
 * shared by these steps and keeps subscribing and unsubscribing paired.
 */
#include "QK/gameplay/components/UI/QK_RegistrationComponent.h"

#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_RegistrationComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_RegistrationComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_RegistrationComponent)
QAN_IMPLEMENT_SERIALIZE(QK_RegistrationComponent_Template)

ActorComponent* QK_RegistrationComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_RegistrationComponent();
}

QK_RegistrationComponent::~QK_RegistrationComponent()
{
    // A component torn down without its destroy step leaves no dangling listener.
    stopListening();
}

void QK_RegistrationComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_tag);
    QAN_SERIALIZE_MEMBER(m_userData);
}

void QK_RegistrationComponent::onFinalizeLoad()
{
    // Without a manager m_listening stays false, so a later call can still subscribe; once it is
    // true, a repeated call cannot register the component twice.
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules || m_listening)
        return;
    modules->registerEvent(QK_EventRegistrationRequest::GetClassCRCStatic(), this);
    m_listening = true;
}

void QK_RegistrationComponent::stopListening()
{
    // Makes the second call harmless, as when the destructor runs after onStartDestroy.
    if (!m_listening)
        return;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterEvent(QK_EventRegistrationRequest::GetClassCRCStatic(), this);
    m_listening = false;
}

void QK_RegistrationComponent::onStartDestroy()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        // Sent whatever m_active says: a component that was not answering still announces its
        // going.
        QK_EventUnregistration gone;
        gone.m_tag = m_tag;
        gone.m_userData = m_userData;
        gone.m_actor = GetActor();
        modules->broadcastEvent(&gone);
    }
    stopListening();
}

void QK_RegistrationComponent::onEvent(Event* event)
{
    const auto* request = DynamicCast<QK_EventRegistrationRequest>(event);
    // The cast gives null for another event type, so it has to be tested before the tag is read.
    if (!request || request->m_tag != m_tag || !m_active)
        return;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    QK_EventRegistrationReply reply;
    reply.m_tag = m_tag;
    reply.m_userData = m_userData;
    reply.m_actor = GetActor();
    modules->broadcastEvent(&reply);
}

} // namespace QAN
