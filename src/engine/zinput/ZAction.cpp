#include "engine/zinput/ZAction.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ZAction)

void ZAction::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_action);
    QAN_SERIALIZE_MEMBER(m_inverted);
    QAN_SERIALIZE_MEMBER(m_scale);
    QAN_SERIALIZE_CONTAINER(m_inputs);
}

void ZAction::Init(u32 padCount)
{
    // resize keeps the entries already there and value-initialises the rest.
    m_player.resize(padCount);
    for (ZInput& input : m_inputs)
        input.m_player.resize(padCount);
    Reset();
}

void ZAction::Reset()
{
    for (PlayerStruct& p : m_player)
    {
        p.m_matchs = 0;
        p.m_axis = 0.0f;
    }
}

} // namespace QAN
