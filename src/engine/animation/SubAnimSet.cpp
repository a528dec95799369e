#include "engine/animation/SubAnimSet.h"

namespace QAN
{

const SubAnim* SubAnimSet::getSubAnim(const StringID& name) const
{
    for (const SubAnim& subAnim : m_subAnims)
        if (subAnim.m_name == name)
            return &subAnim;
    return nullptr;
}

} // namespace QAN
