/*
 * Finds a bone by walking the list in order; among duplicate ids the first wins.
 */
#include "engine/actors/components/ProceduralBoneComponent.h"

namespace QAN
{

ProceduralBone* ProceduralBoneComponent::getBone(const StringID& id)
{
    for (ProceduralBone& bone : m_bones)
        if (bone.m_id == id)
            return &bone;
    return nullptr;
}

} // namespace QAN
