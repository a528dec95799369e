#pragma once

#include "core/Types.h"
#include "engine/scheduler/Job.h"

namespace QAN
{

class AnimLightComponent;

// What one run of a bone character's evaluation does.
struct JobUpdateVisualContext
{
    AnimLightComponent* m_pAnimLightComponent = nullptr;
    int m_updateBones = 0;
    int m_updatePatches = 0;
};

// The evaluation of one bone character: bones (then marker events and the
// post-evaluation hook) and patches. One managed job per character, made at
// actor load and reused every frame; the owner rewrites the context before
// each push.
class JobUpdateVisual : public Job
{
public:
    static s32 _jobTag_UpdateVisual;

    JobUpdateVisual() { m_bmanaged = 1; }
    s32 getTag() const override { return _jobTag_UpdateVisual; }
    void execute(int) override;

    JobUpdateVisualContext m_context;
};

void mainJobUpdateVisuals(AnimLightComponent* component, int updateBones, int updatePatches);
void mainJobUpdateVisuals(JobUpdateVisualContext* context);

} // namespace QAN
