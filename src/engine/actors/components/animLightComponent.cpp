#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/Actor.h"

namespace QAN
{

void AnimLightComponent::addSubAnimToPlay(const StringID& name, f32 weight, int usePlayRate)
{
    SubAnimToPlay entry;
    entry.m_name = name;
    entry.m_weight = weight;
    entry.m_usePlayRate = usePlayRate;
    m_pendingSubAnims.push_back(entry);
}

bool AnimLightComponent::getBonePos(u32 index, Vec3d& pos, int) const
{
    if (!isLoaded())
        return false;
    const AnimBoneDyn* bone = getBone(index);
    if (!bone)
        return false;
    const Vec3d origin = m_actor ? m_actor->getPos() : Vec3d(0.f, 0.f, 0.f);
    pos = Vec3d(origin.m_x + bone->m_Pos.m_x, origin.m_y + bone->m_Pos.m_y, origin.m_z);
    return true;
}

void AnimLightComponent::setCurFrame(f32 frame, vector<AnimMarkerEvent*>*)
{
    m_curFrame = frame;
}

} // namespace QAN
