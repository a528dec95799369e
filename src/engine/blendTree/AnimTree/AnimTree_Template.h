#pragma once

// The cooked animation tree: the generic tree template whose nodes come from
// the published animation-tree node factory.

#include "engine/blendTree/AnimTree/AnimTreeResult.h"
#include "engine/blendTree/BlendTreeTemplate.h"

namespace QAN
{

class ObjectFactory;

class AnimTree_Template : public BlendTreeTemplate<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTree_Template, BlendTreeTemplate<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    // Nodes come from the published animation-tree node factory.
    AnimTree_Template();

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    // The factory animation trees create their nodes with: the game
    // interface publishes its own while it lives.
    static void setNodeFactory(ObjectFactory* factory);
    static ObjectFactory* getNodeFactory();
};

// Registers the node templates a cooked animation tree may hold, and the
// run-time nodes a tree instance is re-created from.
void registerAnimTreeNodeTemplates(ObjectFactory& factory);
void registerAnimTreeNodeInstances(ObjectFactory& factory);

} // namespace QAN
