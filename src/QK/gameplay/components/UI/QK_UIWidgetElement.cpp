/*
 * Connects a widget's leaf element to its group and plays its light animations on demand. Loading
 * looks up the parent group and the animation component once and keeps both pointers; a trigger id
 * is then matched against the template's table, and each match hands its animation to that
 * component. The table belongs to the template, so elements made from the same template react to
 * the same ids.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetElement.h"

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/animLightComponent.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UITriggerInterface)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetElement)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetElement_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetElement, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetElement_Template, mId_Serialization)

void UITriggerInterface::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xC0))
    {
        QAN_SERIALIZE_MEMBER(m_UITriggerID);
        QAN_SERIALIZE_MEMBER(m_animID);
    }
    serializer->closeCondition();
}

void QK_UIWidgetElement_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_triggerInterface);
}

ActorComponent* QK_UIWidgetElement_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetElement();
}

void QK_UIWidgetElement::onActorLoaded(HotReloadType /*hotReload*/)
{
    m_loadingStatus = ELEMENT_LOADING;
    m_linkStatus = ELEMENT_UNLINKED;
    m_parentGroup = nullptr;
    // Only the direct parent is examined, and it counts only when it carries a QK_UIWidgetGroup;
    // otherwise m_parentGroup stays null.
    if (Actor* parent = GetActor() ? GetActor()->getParent().getActor() : nullptr)
        if (parent->GetComponent<QK_UIWidgetGroup>())
            m_parentGroup = parent;
    m_animComponent = GetActor() ? GetActor()->GetComponent<AnimLightComponent>() : nullptr;
}

void QK_UIWidgetElement::playAnimLight(const StringID& trigger)
{
    const auto* t = DynamicCast<QK_UIWidgetElement_Template>(m_template);
    // Without an animation component, or with a template of another type, a trigger is silently
    // ignored.
    if (!m_animComponent || !t)
        return;
    // The scan does not stop at the first match: entries that share an id are triggered in
    // template order.
    for (const UITriggerInterface& entry : t->m_triggerInterface)
        if (entry.m_UITriggerID == trigger)
            triggerInternalAnim(&entry);
}

void QK_UIWidgetElement::triggerInternalAnim(const UITriggerInterface* entry)
{
    if (!m_animComponent || !entry)
        return;
    // The trigger's animation alone becomes the playing set.
    m_animComponent->resetSubAnimsToPlay();
    m_animComponent->addSubAnimToPlay(entry->m_animID, 1.0f, 1);
    m_animComponent->commitSubAnimsToPlay();
}

} // namespace QAN
