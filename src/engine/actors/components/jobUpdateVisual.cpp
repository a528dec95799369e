/*
 * Evaluates one bone character, as a scheduled job or by a direct call, doing the bones before the
 * patches.
 */
#include "engine/actors/components/jobUpdateVisual.h"

#include "engine/actors/components/animLightComponent.h"
#include "engine/animation/AnimMeshScene.h"

namespace QAN
{

s32 JobUpdateVisual::_jobTag_UpdateVisual = -1;

void JobUpdateVisual::execute(int)
{
    mainJobUpdateVisuals(&m_context);
}

void mainJobUpdateVisuals(AnimLightComponent* component, int updateBones, int updatePatches)
{
    // A null component or one without a scene makes the call a no-op.
    AnimMeshScene* scene = component ? component->getAnimMeshScene() : nullptr;
    if (!scene)
        return;
    if (updateBones)
    {
        // The frame is set first because the steps after it work on the new pose.
        scene->m_AnimInfo.SetFrame();
        AnimLightComponent::notePose(scene->m_AnimInfo);
        component->updateEvents();
        component->postUpdateData();
    }
    if (updatePatches)
        component->updatePatches();
}

void mainJobUpdateVisuals(JobUpdateVisualContext* context)
{
    if (context)
        mainJobUpdateVisuals(context->m_pAnimLightComponent, context->m_updateBones, context->m_updatePatches);
}

} // namespace QAN
