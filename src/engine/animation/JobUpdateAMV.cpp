/*
 * Runs fillChunk on one chunk index, or nothing without an AMVInfo.
 */
#include "engine/animation/JobUpdateAMV.h"

#include "engine/animation/AMVInfo.h"

namespace QAN
{

void JobUpdateAMV::execute(int)
{
    if (m_context.m_pAMVInfo)
        m_context.m_pAMVInfo->fillChunk(m_context.m_index);
}

} // namespace QAN
