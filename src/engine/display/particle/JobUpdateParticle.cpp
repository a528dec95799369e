/*
 * Runs a generator's particle update when the job executes, then copies the working bounds over
 * the published ones in synchronize, which therefore belongs after execute; a job without a
 * generator does nothing.
 */
#include "engine/display/particle/JobUpdateParticle.h"

#include "engine/display/particle/ParticuleGenerator.h"

namespace QAN
{

JobUpdateParticle::~JobUpdateParticle() = default;

void JobUpdateParticle::execute(int synchronous)
{
    if (m_context.m_pParticleGenerator)
        m_context.m_pParticleGenerator->mainJobUpdateParticle(m_context.m_deltaTime, m_context.m_disableCreation,
                                                              synchronous);
}

void JobUpdateParticle::synchronize()
{
    QAN_ParticleGenerator* gen = m_context.m_pParticleGenerator;
    if (gen && gen->m_computeAABB)
        gen->m_params.m_bounding = gen->m_params.m_boundingWorking;
}

} // namespace QAN
