#include "engine/actors/components/animLightComponent.h"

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

void AnimLightComponent::setCurFrame(f32 frame, vector<AnimMarkerEvent*>*)
{
    m_curFrame = frame;
}

} // namespace QAN
