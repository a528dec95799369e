#pragma once

#include "core/Types.h"
#include "core/serializer/SerializerMacros.h"
#include "gameplay/Components/Misc/BezierBranch.h"

namespace QAN
{

// A branch sprouting from its parent's curve at a distance along it,
// offset sideways by the parent's width there.
class BezierSubBranch
{
public:
    // m_distance, m_offset, then the branch's instance data.
    QAN_DECLARE_SERIALIZE()

    f32 m_distance = 0.0f;
    f32 m_offset = 0.0f;
    BezierBranch m_branch;
};

} // namespace QAN
