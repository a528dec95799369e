#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

class View;

// The 2D animation manager's per-frame bookkeeping: the tracks used this
// frame keep their decompressed keys, the others free them at synchronize;
// animated-mesh batches are rebuilt each frame.
class AnimManager : public TemplateSingleton<AnimManager>
{
public:
    AnimManager() = default;
    ~AnimManager() override = default;

    // A track whose keys were decompressed for this frame.
    void markTrackUsed() { ++m_usedTracks; }
    // Frees the keys of tracks not used since the last call; answers how many
    // tracks kept theirs.
    u32 synchronize();
    void animMeshVertexStart(int force);
    void AnimMeshVertexDraw(View& view);
    void AnimMeshVertexDraw2D(View& view);

    u32 getSynchronizeCount() const { return m_synchronizeCount; }
    u32 getBatchCount() const { return m_batchCount; }

private:
    u32 m_usedTracks = 0;
    u32 m_synchronizeCount = 0;
    u32 m_batchCount = 0;
};

} // namespace QAN
