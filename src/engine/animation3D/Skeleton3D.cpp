#include "engine/animation3D/Skeleton3D.h"

namespace QAN
{

int Skeleton3D::getBoneIndexByName(StringID name) const
{
    for (u32 i = 0; i < m_ListBones.size(); ++i)
        if (m_ListBones[i].m_Name == name)
            return int(i);
    return -1;
}

} // namespace QAN
