#pragma once

#include "core/Types.h"
#include "engine/scheduler/Job.h"

namespace QAN
{

class QAN_ParticleGenerator;

struct JobUpdateParticleContext
{
    f32 m_deltaTime = 0.0f;
    bbool m_disableCreation = 0;
    QAN_ParticleGenerator* m_pParticleGenerator = nullptr;
};

// A generator's per-frame work, pushed through the scheduler, which runs it at
// once on the pushing thread. The generator owns it (managed).
class JobUpdateParticle : public Job
{
public:
    static constexpr s32 _jobTag_UpdateParticle = -1;

    JobUpdateParticle() = default;
    ~JobUpdateParticle() override;

    s32 getTag() const override { return _jobTag_UpdateParticle; }
    void execute(int synchronous) override;
    void synchronize() override;

    JobUpdateParticleContext m_context;
};

} // namespace QAN
