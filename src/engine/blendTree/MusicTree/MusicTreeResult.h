#pragma once

// What a music tree hands its player each update: the name of the next part
// to play, whether the node driving the result has handed out its last part
// and whether that node may still be played.

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/BlendTreeNode.h"

namespace QAN
{

class MusicPart;

struct MusicTreeResultLeaf
{
    // No node fills it: the part is named by m_partName alone.
    MusicPart* m_part = nullptr;
    StringID m_partName;
};

class MusicTreeResult : public BlendTreeResult<MusicTreeResult>
{
public:
    // Takes the source's part and finished flag; its playing nodes and
    // active flag stay the source's.
    void updateBlend(BlendTreeResultBase* blendResult, int activeNode, int mostSignificant,
                     f32 currentWeight) override;

    MusicTreeResultLeaf m_musicLeaf;
    bbool m_isfinished = 0;
    bbool m_nodeActive = 1;
};

} // namespace QAN
