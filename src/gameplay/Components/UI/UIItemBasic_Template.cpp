/*
 * Reads the values behind UIItemBasic's selection looks and creates that component. The pulse
 * values feed its Update and setBlinkCursor, while the animation names and colour factors feed its
 * onSelected.
 */
#include "gameplay/Components/UI/UIItemBasic_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIItemBasic_Template)
QAN_IMPLEMENT_CREATION(UIItemBasic_Template, mId_Serialization)

UIItemBasic_Template::UIItemBasic_Template() = default;

UIItemBasic_Template::~UIItemBasic_Template() = default;

void UIItemBasic_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // UIItem_Template has no fields, so serialisation goes straight to UIComponent_Template; the
    // calls below fix the order of the data.
    QAN_SERIALIZE_PARENT(UIComponent_Template);
    QAN_SERIALIZE_MEMBER(m_selectBlinkScale);
    QAN_SERIALIZE_MEMBER(m_selectBlinkPeriod);
    QAN_SERIALIZE_MEMBER(m_animUnselected);
    QAN_SERIALIZE_MEMBER(m_animSelected);
    QAN_SERIALIZE_MEMBER(m_colorFactorSelected);
    QAN_SERIALIZE_MEMBER(m_colorFactorUnselected);
    QAN_SERIALIZE_MEMBER(m_ignoreBlink);
    QAN_SERIALIZE_MEMBER(m_shadowOffset);
}

ActorComponent* UIItemBasic_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIItemBasic();
}

} // namespace QAN
