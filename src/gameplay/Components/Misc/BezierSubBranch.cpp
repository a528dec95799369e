#include "gameplay/Components/Misc/BezierSubBranch.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(BezierSubBranch)

void BezierSubBranch::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_distance);
    QAN_SERIALIZE_MEMBER(m_offset);
    // The branch's record follows directly: one group less per level of
    // nesting.
    m_branch.SerializeImpl(serializer, flags);
}

} // namespace QAN
