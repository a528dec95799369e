/*
 * Pushes the authored text, font size, colour and box into the actor's UITextBox. Activation looks
 * the box up and raises a flag; the next Update applies the fields and lowers it. Later changes to
 * the fields or to the actor's scale therefore wait for another activation or a direct call to
 * updateText.
 */
#include "gameplay/Components/UI/SimpleTextComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(SimpleTextComponent)
QAN_IMPLEMENT_CREATION(SimpleTextComponent, mId_Serialization)

SimpleTextComponent::SimpleTextComponent() = default;

SimpleTextComponent::~SimpleTextComponent() = default;

void SimpleTextComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_text);
        QAN_SERIALIZE_MEMBER(m_lineId);
        QAN_SERIALIZE_MEMBER(m_drawUsingEngine);
        QAN_SERIALIZE_MEMBER(m_drawBoxWidth);
        QAN_SERIALIZE_MEMBER(m_drawBoxHeight);
        QAN_SERIALIZE_MEMBER(m_textSize);
        QAN_SERIALIZE_MEMBER(m_textColor);
        QAN_SERIALIZE_MEMBER(m_backgroundColor);
        QAN_SERIALIZE_MEMBER(m_center);
    }
    // Closes the condition whether or not the flags matched, so it has to stay outside the block.
    serializer->closeCondition();
}

void SimpleTextComponent::onBecomeActive()
{
    m_textBox = m_actor ? m_actor->GetComponent<UITextBox>() : nullptr;
    m_needUpdate = 1;
}

void SimpleTextComponent::Update(f32)
{
    // Without a text box the flag stays raised.
    if (!m_textBox || !m_needUpdate)
        return;
    updateText();
    m_needUpdate = 0;
}

void SimpleTextComponent::updateText()
{
    if (!m_textBox || !m_actor)
        return;
    const TEXT_AREA_ANCHOR anchor = m_center ? AREA_ANCHOR_MIDDLE_CENTER : AREA_ANCHOR_TOP_LEFT;
    m_textBox->setFont(m_textColor, m_textSize, FONT_ALIGN_NONE, FONT_ALIGN_NONE);
    // The scale is sampled here, per axis: a 200 by 100 box on an actor scaled (2, 1) becomes 400
    // by 100.
    const Vec2d scale = m_actor->getScale();
    m_textBox->setBox(Vec2d(m_drawBoxWidth * scale.m_x, m_drawBoxHeight * scale.m_y), anchor);
    // A valid line id wins over the raw text, which is the fallback.
    if (m_lineId.isValid())
        m_textBox->setLoc(m_lineId);
    else
        m_textBox->setText(m_text, 0);
}

} // namespace QAN
