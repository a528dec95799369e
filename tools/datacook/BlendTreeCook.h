#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

// Cooks a blend-tree template from a readable source with the engine's own
// serializer, as a tree template stands inside its component template.
//
// Source: one statement a line, '#' starts a comment; indentation (two
// spaces a level) nests a statement under the one above it.
//   tree <TreeClass> [field=value ...]     first statement
//   node <NodeClass> <name|-> [field=value ...]
//                                          a node of the level, or, indented
//                                          under a node, one of its children
//   transition [from=a,b] [to=c] [frames=n] [fromTransition=n]
//     blend <NodeClass> <name|-> [...]     its blend node (indented under it)
//   layer                                  an additive layer; its nodes and
//                                          transitions are indented under it
// Every node with children takes ignoreRuleChange=0|1. Tree kinds and their
// node kinds with their fields:
//   MusicTree_Template metronome=n
//     MusicTreeNodePlayMusic_Template music=name pauseInsensitive=n
//     MusicTreeBlockSequence_Template, MusicTreeBlockRandom_Template
//       parts=a,b played=n start=n playOnce=0|1 keepPosition=0|1 pauseInsensitive=n
//     MusicTreeNodeSequence_Template start=n intro=0|1 looping=0|1 pauseInsensitive=n
//     MusicTreeNodeRandom_Template start=n looping=0|1 pauseInsensitive=n
//     MusicTreeNodeComposite_Template looping=0|1 pauseInsensitive=n
//   AnimTree_Template
//     BlendTreeNodeChooseBranch_Template blendTime=s start=n noUpdateInactive=0|1
//       each child line: when=input<op>value[,...]  (op < <= > >= == != &;
//       a leading '|' makes a criterion sufficient alone)
//     BlendTreeNodeBlendBranches_Template input=name; each child line: at=position
//     BlendTreeNodeBranchTransition_Template blendTime=s
//     BlendTreeNodeAddBranch_Template; each child line: weight=w weightInput=mapping
//     AnimTreeNodePlayAnim_Template anim=name cursor=mapping rate=mapping
//       patches=0|1 events=0|1
//     AnimTreeNodePlayAnimInterpolateCursor_Template (the same) interpolateTime=s
//       startCursor=c
//     AnimTreeNodePlayAnimProceduralSmooth_Template (the same) startCursor=c k=n d=n
//   Animation3DTree_Template
//     the four generic kinds above, and
//     Animation3DTreeNodePlayAnim_Template anim=name cursor=mapping rate=mapping
//       (a cursor input named frameStartOffset only places the cursor at
//       each activation)
//     Animation3DTreeNodeSequence_Template loop=n randomLoop=min:max
//   An input mapping is "input" (read over [0, 1]) or
//   "input:minIn:maxIn:minVal:maxVal[:flags]".
// Names are stored as their StringID; numbers are decimal or 0x hex.

namespace QAN
{
class AnimTree_Template;
class Animation3DTree_Template;
class MusicTree_Template;
}

namespace QANTools
{

// The tree in the plain binary form (loadInPlace false) or the load-in-place
// form; false with `error` (naming the line) when the source is refused.
bool cookBlendTree(const std::string& source, bool loadInPlace, std::vector<u8>& out, std::string& error);
// An animation tree's source read into `tree` (as it stands inside an
// animated component's template); false with `error` when refused.
bool parseAnimTree(const std::string& source, QAN::AnimTree_Template& tree, std::string& error);
// A 3D animation tree's source read into `tree` (as it stands inside a 3D
// mesh component's template); false with `error` when refused.
bool parseAnimation3DTree(const std::string& source, QAN::Animation3DTree_Template& tree, std::string& error);
// A music tree's source read into `tree` (as it stands inside a music
// component's template); false with `error` when refused.
bool parseMusicTree(const std::string& source, QAN::MusicTree_Template& tree, std::string& error);

} // namespace QANTools
