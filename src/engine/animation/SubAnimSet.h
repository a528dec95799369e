#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

// One named stretch of a skeletal animation, in seconds of it.
struct SubAnim
{
    StringID m_name;
    f32 m_start = 0.0f;
    f32 m_end = 0.0f;
};

// The named sub-animations an animation component can play.
class SubAnimSet
{
public:
    // Null when no sub-animation has that name.
    const SubAnim* getSubAnim(const StringID& name) const;
    void addSubAnim(const SubAnim& subAnim) { m_subAnims.push_back(subAnim); }

    vector<SubAnim> m_subAnims;
};

} // namespace QAN
