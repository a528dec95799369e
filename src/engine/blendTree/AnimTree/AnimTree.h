#pragma once

// An actor's animation tree: the generic tree over AnimTreeResult, whose
// transitions end as soon as the animation driving them is finished.

#include "engine/blendTree/AnimTree/AnimTreeResult.h"
#include "engine/blendTree/BlendTree.h"

namespace QAN
{

class ObjectFactory;

using AnimTreeInitData = BlendTreeInitData<AnimTreeResult>;

class AnimTree : public BlendTree<AnimTreeResult>
{
public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // The generic rule, then a transition whose result is finished ends in
    // this frame, so the current node plays at once.
    void updateTransitions(f32 dt, const vector<Input>& inputs, Transition*& currentTransition,
                           Transition* prevTransition, TransitionList& nodeTransitions, Node* currentNode,
                           u32& blendFramesResult, AnimTreeResult& result) override;

    // The factory of node instances that trees are copied with (published
    // by the game interface); null while there is none.
    static void setNodeInstanceFactory(ObjectFactory* factory);
    static ObjectFactory* getNodeInstanceFactory();
};

} // namespace QAN
