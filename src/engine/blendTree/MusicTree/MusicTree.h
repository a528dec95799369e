#pragma once

// A music component's live music tree: the generic tree over MusicTreeResult.
// Its transitions are never played: while the generic update holds one, the
// result keeps naming the last part handed out.

#include "engine/blendTree/BlendTree.h"
#include "engine/blendTree/MusicTree/MusicTreeResult.h"

namespace QAN
{

using MusicTreeInitData = BlendTreeInitData<MusicTreeResult>;

class MusicTree : public BlendTree<MusicTreeResult>
{
public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void updateTransitions(f32, const vector<Input>&, Transition*&, Transition*, TransitionList&, Node*, u32&,
                           MusicTreeResult&) override
    {
    }
};

} // namespace QAN
