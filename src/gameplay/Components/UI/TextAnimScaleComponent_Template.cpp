/*
 * Reads and checks the description of the background art that a text fit works with, and creates
 * the component that uses it.
 */
#include "gameplay/Components/UI/TextAnimScaleComponent_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TextAnimScaleComponent_Template)
QAN_IMPLEMENT_CREATION(TextAnimScaleComponent_Template, mId_Serialization)

TextAnimScaleComponent_Template::TextAnimScaleComponent_Template() = default;
TextAnimScaleComponent_Template::~TextAnimScaleComponent_Template() = default;

void TextAnimScaleComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_baseAnchor);
    QAN_SERIALIZE_MEMBER(m_baseSize);
    QAN_SERIALIZE_MEMBER(m_margingHorizontal);
    QAN_SERIALIZE_MEMBER(m_margingVertical);
    QAN_SERIALIZE_MEMBER(m_inputX);
    QAN_SERIALIZE_MEMBER(m_inputY);
    // Only a read that has succeeded so far is checked; writing, or a read that already failed,
    // leaves before the values are looked at.
    if (!serializer->isReading() || serializer->hasError())
        return;
    const f32 values[6] = {m_baseAnchor.m_x, m_baseAnchor.m_y, m_baseSize.m_x,
                           m_baseSize.m_y,   m_margingHorizontal, m_margingVertical};
    // NaN and both infinities are refused, and the first one found ends the check. Finite values
    // of any sign pass, so a margin of -5 is accepted.
    for (f32 v : values)
        if (!std::isfinite(v))
        {
            serializer->rejectValue("text fit template value not a number");
            return;
        }
}

ActorComponent* TextAnimScaleComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) TextAnimScaleComponent();
}

} // namespace QAN
