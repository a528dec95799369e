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
// Names are stored as their StringID; numbers are decimal or 0x hex.

namespace QANTools
{

// The tree in the plain binary form (loadInPlace false) or the load-in-place
// form; false with `error` (naming the line) when the source is refused.
bool cookBlendTree(const std::string& source, bool loadInPlace, std::vector<u8>& out, std::string& error);

} // namespace QANTools
