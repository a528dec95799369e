#include "gameplay/Components/Misc/BezierSubBranch.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

namespace BezierSubBranchImpl
{
// Sub-branches being read or written on this thread, outermost first: the
// records nest, so hostile data could otherwise recurse as deep as it likes.
thread_local u32 t_depth = 0;

struct DepthGuard
{
    DepthGuard() { ++t_depth; }
    ~DepthGuard() { --t_depth; }
};
} // namespace BezierSubBranchImpl

QAN_IMPLEMENT_SERIALIZE(BezierSubBranch)

void BezierSubBranch::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    BezierSubBranchImpl::DepthGuard depth;
    if (BezierSubBranchImpl::t_depth > BezierBranch::MaxSubBranchDepth)
    {
        serializer->rejectValue("Bezier branch: sub-branches nest deeper than 32 levels");
        return;
    }
    QAN_SERIALIZE_MEMBER(m_distance);
    QAN_SERIALIZE_MEMBER(m_offset);
    // The branch's record follows directly: one group less per level of
    // nesting.
    m_branch.SerializeImpl(serializer, flags);
}

} // namespace QAN
