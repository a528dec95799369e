// The blend-tree node classes, one pair of factories per kind of tree: the
// node templates a cooked tree holds, and the run-time nodes a tree instance
// is re-created from. Generic nodes go in under their bare generic name, each
// factory over its own tree's result type. A name in a comment holds the
// place of a class not built yet.
#include "gameplay/GameInterface.h"

#include "engine/blendTree/Anim3DTree/Animation3DTree.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

namespace QAN
{

void GameInterface::fillAnimTreeComponents()
{
    // The generic kinds over AnimTreeResult, the three play nodes, then the
    // on/off node, march blend, ordered and random branches and the sequence;
    // the instance factory takes the run-time nodes in the same order.
    registerAnimTreeNodeTemplates(m_AnimTreeNodeFactory);
    registerAnimTreeNodeInstances(m_AnimTreeNodeInstanceFactory);
}

void GameInterface::fillMusicTreeComponents()
{
    // The choice by criteria over MusicTreeResult, then the music kinds.
    registerMusicTreeNodeTemplates(m_MusicTreeNodeFactory);
}

void GameInterface::fillAnimation3DTreeComponents()
{
    // The generic weighted blend, additive, choice and branch transition over
    // Animation3DTreeResult, then the 3D play and sequence nodes; the
    // instance factory takes the run-time nodes in the same order.
    registerAnimation3DTreeNodeTemplates(m_Animation3DTreeNodeFactory);
    registerAnimation3DTreeNodeInstances(m_Animation3DTreeNodeInstanceFactory);
}

} // namespace QAN
