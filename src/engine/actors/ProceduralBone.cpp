/*
 * Finds a bone by id through the actor's component, and gives null for a null actor as well.
 */
#include "engine/actors/ProceduralBone.h"

#include "engine/actors/Actor.h"
#include "engine/actors/components/ProceduralBoneComponent.h"

namespace QAN
{

ProceduralBone* ProceduralBone::getBone(const Actor* actor, StringID id)
{
    ProceduralBoneComponent* component = actor ? actor->GetComponent<ProceduralBoneComponent>() : nullptr;
    return component ? component->getBone(id) : nullptr;
}

} // namespace QAN
