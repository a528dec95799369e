#include "engine/actors/components/mesh3DComponent.h"

namespace QAN
{

bool Mesh3DComponent::getBoneGlobalMatrix(u32 index, SIMDSoftware::simd::Matrix44& out) const
{
    if (index >= m_globalBoneMatrices.size())
        return false;
    out = m_globalBoneMatrices[index];
    return true;
}

} // namespace QAN
