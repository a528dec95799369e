/*
 * Passes the parent menu's vertical analog direction on to a text box of the same parent, once per
 * frame. The box is looked up by name each time, so a missing one is skipped and nothing has to be
 * kept in step.
 */
#include "gameplay/Components/UI/UIScrollbar.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "gameplay/Components/UI/UIMenu.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIScrollbar)
QAN_IMPLEMENT_CREATION(UIScrollbar, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIScrollbar_Template)
QAN_IMPLEMENT_CREATION(UIScrollbar_Template, mId_Serialization)

ActorComponent* UIScrollbar_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIScrollbar();
}

void UIScrollbar::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_textBoxName);
        QAN_SERIALIZE_MEMBER(m_speed);
    }
    serializer->closeCondition();
    if (serializer->isReading() && !serializer->hasError() && !std::isfinite(m_speed))
    {
        serializer->rejectValue("scrollbar refused: a speed that is not a number");
        m_speed = 0.0f;
    }
}

void UIScrollbar::Update(f32 dt)
{
    UIComponent::Update(dt);
    UIComponent* parent = getParentComponent();
    if (!parent)
        return;
    const UIMenu* menu = DynamicCast<UIMenu>(parent);
    // Holding up gives -1, holding down +1.
    const f32 v = menu ? -menu->getAnalogDir().m_y : 0.0f;
    // Sums the bare deflection; time and speed enter only in the pixel amount below. Full
    // deflection at speed 100 over a frame of 0.02 seconds passes 2 pixels.
    m_scrollValue += v;
    if (UITextBox* text = parent->getChildComponent<UITextBox>(m_textBoxName))
        text->m_textArea.setScrollPx(dt * v * m_speed);
}

} // namespace QAN
