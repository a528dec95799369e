#pragma once

// A skinned 3D character's animation tree: the generic tree whose result is
// a weighted list of 3D clip cursors, each with the clip's user properties
// sampled at its time. Its transitions end when the driving clip finishes or
// when the 3D animation player's own cross-fade has run out.

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/blendTree/BlendTree.h"
#include "engine/blendTree/BlendTreeNode.h"
#include "engine/blendTree/BlendTreeTemplate.h"

namespace QAN
{

class Animation3DInfo;
class Animation3DSet;
class ObjectFactory;

// One clip's contribution. The clip entry belongs to the actor's set and the
// previous values to the play node's cursor: both are borrowed.
struct Animation3DTreeResultLeaf
{
    const Animation3DInfo* m_animation3DInfo = nullptr;
    f32 m_timeOffset = 0.0f;
    f32 m_weight = 1.0f;
    bbool m_reachEnd = 0;
    vector<Animation3D::UserPropertyKey> m_userProperties;
    const vector<Animation3D::UserPropertyKey>* m_previousUserProperties = nullptr;
};

class Animation3DTreeResult : public BlendTreeResult<Animation3DTreeResult>
{
public:
    // Scales the child's leaves by its weight (in the child too) and appends
    // them; the child's position and end are taken only with `copyState`.
    void updateBlend(BlendTreeResultBase* blendResult, int copyState, int unused, f32 weight) override;
    // The layer's nodes and leaves, unchanged, after this result's own.
    void addLayer(BlendTreeResultBase* layer) override;
    // Gives the storage back too: a node read in place is never destructed,
    // so this is where its results' memory goes.
    void clearMemory() override;
    // Empties the result for the next update, keeping storage.
    void clear() override;

    vector<Animation3DTreeResultLeaf> m_anims;
    f32 m_animPos = 0.0f;
    bbool m_animFinished = 0;
    bbool m_animLooped = 0;
};

using Animation3DTreeInitData = BlendTreeInitData<Animation3DTreeResult>;

// What a mesh component hands its tree once its clips are known: the set in
// which play nodes find theirs by name.
struct Animation3DTreeLoadResource : BlendTreeLoadResourceBase
{
    Animation3DSet* m_animation3DSet = nullptr;
};

class Animation3DTree : public BlendTree<Animation3DTreeResult>
{
public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // The generic rule, then a running transition ends at once when the
    // result's clip finished or the end was forced (the flag is consumed).
    void updateTransitions(f32 dt, const vector<Input>& inputs, Transition*& currentTransition,
                           Transition* prevTransition, TransitionList& nodeTransitions, Node* currentNode,
                           u32& blendFramesResult, Animation3DTreeResult& result) override;

    // The factory of node instances that trees are copied with (published
    // by the game interface); null while there is none.
    static void setNodeInstanceFactory(ObjectFactory* factory);
    static ObjectFactory* getNodeInstanceFactory();

    // Set by the player when its cross-fade is spent; not serialised.
    bbool m_forceEndTransition = 0;
};

class Animation3DTree_Template : public BlendTreeTemplate<Animation3DTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Animation3DTree_Template, BlendTreeTemplate<Animation3DTreeResult>)
    QAN_DECLARE_CREATION()

public:
    // Nodes come from the published 3D tree node factory.
    Animation3DTree_Template();

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    static void setNodeFactory(ObjectFactory* factory);
    static ObjectFactory* getNodeFactory();
};

// The node templates a cooked 3D tree may hold, and the run-time nodes a tree
// instance is re-created from, in the same order.
void registerAnimation3DTreeNodeTemplates(ObjectFactory& factory);
void registerAnimation3DTreeNodeInstances(ObjectFactory& factory);

} // namespace QAN
