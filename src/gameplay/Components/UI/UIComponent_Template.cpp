/*
 * Serializes the settings that UI components share through their template and creates the
 * component itself; it also sets the 0.81 base time from which the hide clock in UIComponent
 * counts down.
 */
#include "gameplay/Components/UI/UIComponent_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIComponent_Template)
QAN_IMPLEMENT_CREATION(UIComponent_Template, mId_Serialization)

f32 UIComponent_Template::g_transitionTimeBase = 0.81f;

UIComponent_Template::UIComponent_Template() = default;

UIComponent_Template::~UIComponent_Template() = default;

void UIComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_is2D);
    QAN_SERIALIZE_MEMBER(m_showingFadeDuration);
    QAN_SERIALIZE_MEMBER(m_hidingFadeDuration);
}

// The new component holds just its defaults; its own fields are handled by
// UIComponent::SerializeImpl.
ActorComponent* UIComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIComponent();
}

} // namespace QAN
