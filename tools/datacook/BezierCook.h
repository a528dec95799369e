#pragma once

// The Bezier parts of the data cooker: a tree template's statements inside an
// actor template, and the instance data of trees and curves placed in a
// scene. Words are one statement's, split on blanks.

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{
class Actor;
class BezierBranch;
class BezierTreeComponent_Template;
} // namespace QAN

namespace QANTools
{

// "samples=<n>", "width=<f>", "link=none|firstLinkOrTag|tagOnly",
// "cursorInput=<name>" on a BezierTreeComponent_Template line.
bool bezierTreeOption(const std::string& key, const std::string& value, QAN::BezierTreeComponent_Template& tree);

// After a BezierTreeComponent_Template line:
//   fx [start=<name>] [loop=<name>] [stop=<name>] [default=<name>]
//   set <name> [iterations=<n>]      a tween set the nodes may play
//   line <x>,<y>,<z> <seconds>       a step of the set above
//   wait <seconds>
// False (with `error`) for a bad statement; `handled` false for a word that
// is not one of these.
bool bezierTreeStatement(const std::vector<std::string>& words, QAN::BezierTreeComponent_Template& tree, bool& handled,
                         std::string& error);

// Instance data after an "actor" line of a scene:
//   tree [autoStart=0|1]             the actor's tree (its main branch)
//   node <x>,<y>[,<z>] [tangent=<x>,<y>] [scale=<f>] [tween=<set>[,<offset>]]
//                                    a node of the current branch
//   sub <distance> <offset> [autoStart=0|1]   a sub-branch of the current
//                                    branch; it is current until "end"
//   end                              back to the parent branch
//   fx                               an FX add-on on the current branch
//   curve                            the actor's curve component
//   point <x>,<y>,<z> <ax>,<ay>,<az> <bx>,<by>,<bz>   a point of the curve
//                                    with its handles before and after
class BezierInstanceCook
{
public:
    // A new actor line: the branches and the curve of the previous actor
    // are closed.
    void startActor(QAN::Actor* actor);
    bool statement(const std::vector<std::string>& words, bool& handled, std::string& error);

private:
    QAN::Actor* m_actor = nullptr;
    std::vector<QAN::BezierBranch*> m_branches;
    bool m_inCurve = false;
};

} // namespace QANTools
