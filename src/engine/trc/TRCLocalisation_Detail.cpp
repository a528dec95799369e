/*
 * Stores or loads one message entry in a fixed order that the data relies on: error context, the
 * message's default text, four text ids, the four text objects and last the default button.
 */
#include "engine/trc/TRCLocalisation_Detail.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

TRCLocalisation_Detail::~TRCLocalisation_Detail() = default;

QAN_IMPLEMENT_SERIALIZE(TRCLocalisation_Detail)

void TRCLocalisation_Detail::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_TRCError);
    QAN_SERIALIZE_MEMBER(m_message.m_defaultText);
    QAN_SERIALIZE_MEMBER(m_message.m_locId);
    QAN_SERIALIZE_MEMBER(m_buttonLeft.m_locId);
    QAN_SERIALIZE_MEMBER(m_buttonRight.m_locId);
    QAN_SERIALIZE_MEMBER(m_title.m_locId);
    QAN_SERIALIZE_OBJECT(m_message);
    QAN_SERIALIZE_OBJECT(m_title);
    QAN_SERIALIZE_OBJECT(m_buttonLeft);
    QAN_SERIALIZE_OBJECT(m_buttonRight);
    QAN_SERIALIZE_MEMBER(m_defaultButton);
}

} // namespace QAN
