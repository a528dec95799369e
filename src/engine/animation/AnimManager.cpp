#include "engine/animation/AnimManager.h"

namespace QAN
{

u32 AnimManager::synchronize()
{
    ++m_synchronizeCount;
    u32 kept = m_usedTracks;
    m_usedTracks = 0;
    return kept;
}

void AnimManager::animMeshVertexStart(int)
{
    m_batchCount = 0;
}

void AnimManager::AnimMeshVertexDraw(View&) {}

void AnimManager::AnimMeshVertexDraw2D(View&) {}

} // namespace QAN
