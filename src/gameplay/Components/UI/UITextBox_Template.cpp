/*
 * Serializes the style list of a text box template and builds UITextBox components from it. Once
 * the template has loaded, each style is given the resource container of the owning actor
 * template, and on deletion the same styles are handed that container again to unload.
 */
#include "gameplay/Components/UI/UITextBox_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor_Template.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UITextBox_Template)
QAN_IMPLEMENT_CREATION(UITextBox_Template, mId_Serialization)

UITextBox_Template::UITextBox_Template() = default;

UITextBox_Template::~UITextBox_Template() = default;

void UITextBox_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_styles);
}

ActorComponent* UITextBox_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UITextBox();
}

bool UITextBox_Template::onTemplateLoaded(int)
{
    // With no owning actor template the styles are still loaded, with a null container.
    const Actor_Template* owner = getActorTemplate();
    for (FontTextArea::Style& style : m_styles)
        style.onLoaded(owner ? owner->getResourceContainer() : nullptr);
    return true;
}

void UITextBox_Template::onTemplateDelete(int)
{
    // Mirrors onTemplateLoaded, so m_styles must keep its entries between the two calls for loads
    // and unloads to pair up.
    const Actor_Template* owner = getActorTemplate();
    for (FontTextArea::Style& style : m_styles)
        style.onUnLoaded(owner ? owner->getResourceContainer() : nullptr);
}

} // namespace QAN
