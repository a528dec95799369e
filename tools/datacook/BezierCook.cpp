/*
 * Turns statements, already split into words, into Bezier tree templates and into the trees and
 * curves of placed actors. The template functions keep no state of their own: a "line" or "wait"
 * goes to the last "set" stored in the tree. The instance cook does keep state: after startActor,
 * "tree" opens a stack of branches whose top receives nodes, add-ons and sub-branches, while
 * "curve" switches to points. Both statement functions return true with handled false for a word
 * they do not know, so a caller can try another parser, and false with a message for a bad
 * statement.
 */
#include "BezierCook.h"

#include "DataCook.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"
#include "gameplay/Components/Misc/BezierCurveComponent.h"
#include "gameplay/Components/Misc/BezierSubBranch.h"
#include "gameplay/Components/Misc/BezierTreeComponent.h"
#include "gameplay/Components/Misc/BezierTween.h"
#include "gameplay/Components/Tweening/TweenLine_Template.h"
#include "gameplay/Components/Tweening/TweenWait_Template.h"

#include <sstream>

namespace QANTools
{

namespace
{

bool number(const std::string& text, f32& value)
{
    return cookFloat(text, value);
}

bool count(const std::string& text, u32& value)
{
    return cookNumber(text, value);
}

// "a,b[,c]" with `least` to 3 numbers; missing ones stay 0.
bool numbers(const std::string& text, size_t least, f32 out[3])
{
    // The caller zeroes out beforehand, as missing numbers are not written. "1,2" with least 2
    // gives 1, 2, 0; with least 3 it fails. A fourth part is refused before it could be stored
    // past the end.
    std::istringstream parts(text);
    size_t n = 0;
    for (std::string part; std::getline(parts, part, ',');)
        if (n >= 3 || !number(part, out[n++]))
            return false;
    return n >= least;
}

bool split(const std::string& word, std::string& key, std::string& value)
{
    return cookOption(word, key, value);
}

bool flag(const std::string& text, bbool& value)
{
    return cookFlag(text, value);
}

} // namespace

bool bezierTreeOption(const std::string& key, const std::string& value, QAN::BezierTreeComponent_Template& tree)
{
    QAN::BezierTree_Template& t = tree.m_tree;
    // The count is stored before its limit is tested, so after a false result the template may
    // hold the refused number.
    if (key == "samples")
        return count(value, t.m_sampleCount) && t.m_sampleCount <= QAN::BezierTree_Template::MaxSampleCount;
    if (key == "width")
        return number(value, t.m_widthForAABB);
    // The comma expression stores the name and yields true; an empty value stops before it and
    // counts as a bad option.
    if (key == "cursorInput")
        return !value.empty() && (t.m_lengthCursorInput = QAN::StringID(value.c_str()), true);
    if (key == "link")
    {
        // The index of the word is cast to LinkMode, so this list must keep the order of the
        // enumerators.
        static const char* const names[] = {"none", "firstLinkOrTag", "tagOnly"};
        for (u32 i = 0; i < 3; ++i)
            if (value == names[i])
                return t.m_linkMainBranch = QAN::LinkMode(i), true;
    }
    return false;
}

bool bezierTreeStatement(const std::vector<std::string>& words, QAN::BezierTreeComponent_Template& tree, bool& handled,
                         std::string& error)
{
    const std::string& key = words[0];
    handled = key == "fx" || key == "set" || key == "line" || key == "wait";
    if (!handled)
        return true;
    QAN::BezierTree_Template& t = tree.m_tree;
    if (key == "fx")
    {
        // Added to the tree before its options are read, so an error return below does not lose
        // the pointer.
        auto* fx = new (QAN::MemoryId::mId_Serialization) QAN::BezierBranchFxComponent_Template();
        t.m_branchComponents.push_back(fx);
        for (size_t i = 1; i < words.size(); ++i)
        {
            std::string k, v;
            if (!split(words[i], k, v) || v.empty())
                return error = "bad fx option '" + words[i] + "'", false;
            // Chooses the field by key, so that one assignment serves the four names; null marks
            // an unknown key. A repeated key overwrites the earlier name.
            QAN::StringID* field = k == "start" ? &fx->m_fxStart
                                   : k == "loop" ? &fx->m_fxLoop
                                   : k == "stop" ? &fx->m_fxStop
                                   : k == "default" ? &fx->m_fxDefault
                                                    : nullptr;
            if (!field)
                return error = "bad fx option '" + words[i] + "'", false;
            *field = QAN::StringID(v.c_str());
        }
        return true;
    }
    if (key == "set")
    {
        if (words.size() < 2 || words.size() > 3)
            return error = "expected 'set <name> [iterations=<n>]'", false;
        QAN::TweenInstructionSet_Template& set = t.m_tweenInterpreter.m_instructionSets.emplace_back();
        set.m_name = QAN::StringID(words[1].c_str());
        // Used when the statement gives no iterations option, which may replace it below.
        set.m_iterationCount = 1;
        std::string k, v;
        if (words.size() == 3 && (!split(words[2], k, v) || k != "iterations" || !count(v, set.m_iterationCount)))
            return error = "bad set option '" + words[2] + "'", false;
        return true;
    }
    // "line" and "wait" name no set of their own, so one must have been opened first; they join
    // the newest.
    if (t.m_tweenInterpreter.m_instructionSets.empty())
        return error = "'" + key + "' before any 'set'", false;
    QAN::TweenInstructionSet_Template& set = t.m_tweenInterpreter.m_instructionSets.back();
    f32 duration = 0.0f;
    if (key == "wait")
    {
        // Checked before anything is allocated, so a bad statement leaves the set as it was.
        if (words.size() != 2 || !number(words[1], duration) || duration <= 0.0f)
            return error = "expected 'wait <seconds>' with a positive time", false;
        auto* wait = new (QAN::MemoryId::mId_Serialization) QAN::TweenWait_Template();
        wait->m_duration = duration;
        set.m_instructions.push_back(wait);
        return true;
    }
    f32 move[3] = {0.0f, 0.0f, 0.0f};
    if (words.size() != 3 || !numbers(words[1], 3, move) || !number(words[2], duration) || duration <= 0.0f)
        return error = "expected 'line <x>,<y>,<z> <seconds>' with a positive time", false;
    auto* line = new (QAN::MemoryId::mId_Serialization) QAN::TweenLine_Template();
    line->m_movement = QAN::Vec3d(move[0], move[1], move[2]);
    line->m_duration = duration;
    set.m_instructions.push_back(line);
    return true;
}

void BezierInstanceCook::startActor(QAN::Actor* actor)
{
    m_actor = actor;
    // The pointers lead into the previous actor's tree and do not own it. Clearing them makes a
    // node before the next "tree" an error instead of an addition to the wrong actor.
    m_branches.clear();
    m_inCurve = false;
}

bool BezierInstanceCook::statement(const std::vector<std::string>& words, bool& handled, std::string& error)
{
    const std::string& key = words[0];
    handled = key == "tree" || key == "node" || key == "sub" || key == "end" || key == "fx" || key == "curve" ||
              key == "point";
    if (!handled)
        return true;
    // The statements below all work on the current actor, so startActor has to be called before
    // the first of them.
    if (!m_actor)
        return error = "'" + key + "' before any actor", false;
    // Reads the options from the given word to the end for both "tree" and "sub". It sets error
    // itself, so its result can be returned directly.
    auto autoStart = [&](size_t from, QAN::BezierBranch& branch) {
        for (size_t i = from; i < words.size(); ++i)
        {
            std::string k, v;
            if (!split(words[i], k, v) || k != "autoStart" || !flag(v, branch.m_autoStartTweening))
                return error = "bad option '" + words[i] + "'", false;
        }
        return true;
    };
    if (key == "tree")
    {
        if (m_actor->GetComponent<QAN::BezierTreeComponent>())
            return error = "the actor has a tree already", false;
        auto* tree = new (QAN::MemoryId::mId_Serialization) QAN::BezierTreeComponent();
        m_actor->AddComponent(tree, 0);
        // The main branch becomes the bottom of the stack. "end" refuses to remove it, so it stays
        // until the next actor.
        m_branches.assign(1, &tree->m_branch);
        m_inCurve = false;
        return autoStart(1, tree->m_branch);
    }
    if (key == "curve")
    {
        if (words.size() != 1 || m_actor->GetComponent<QAN::BezierCurveComponent>())
            return error = "expected one 'curve' per actor", false;
        m_actor->AddComponent(new (QAN::MemoryId::mId_Serialization) QAN::BezierCurveComponent(), 0);
        // Closes the tree for this actor: branch statements are refused from here on, and a second
        // "tree" is refused too. An actor with both must therefore list its whole tree first, or
        // give the curve and its points before "tree".
        m_inCurve = true;
        return true;
    }
    if (key == "point")
    {
        auto* curve = m_actor->GetComponent<QAN::BezierCurveComponent>();
        // One row each for the position, the first handle and the second handle, in the order of
        // the words.
        f32 v[3][3] = {};
        if (!m_inCurve || !curve || words.size() != 4 || !numbers(words[1], 3, v[0]) || !numbers(words[2], 3, v[1]) ||
            !numbers(words[3], 3, v[2]))
            return error = "expected 'point <x>,<y>,<z> <ax>,<ay>,<az> <bx>,<by>,<bz>' after 'curve'", false;
        QAN::BezierCurve::Point& p = curve->m_bezierCurve.m_points.emplace_back();
        p.m_pos = QAN::Vec3d(v[0][0], v[0][1], v[0][2]);
        p.m_tanA = QAN::Vec3d(v[1][0], v[1][1], v[1][2]);
        p.m_tanB = QAN::Vec3d(v[2][0], v[2][1], v[2][2]);
        return true;
    }
    // The remaining statements, "end", "fx", "sub" and "node", need an open branch and work on the
    // top of the stack.
    if (m_branches.empty() || m_inCurve)
        return error = "'" + key + "' outside a tree", false;
    QAN::BezierBranch& branch = *m_branches.back();
    if (key == "end")
    {
        // With one entry left only the main branch is open, and there is no parent to return to.
        if (words.size() != 1 || m_branches.size() < 2)
            return error = "'end' without an open 'sub'", false;
        m_branches.pop_back();
        return true;
    }
    if (key == "fx")
    {
        if (words.size() != 1)
            return error = "expected 'fx'", false;
        branch.m_components.push_back(new (QAN::MemoryId::mId_System) QAN::BezierBranchFxComponent());
        return true;
    }
    if (key == "sub")
    {
        // The stack holds the main branch plus the open sub-branches. With a limit of 32, a size
        // of 32 means 31 open ones and allows one more, while 33 is refused.
        if (m_branches.size() > QAN::BezierBranch::MaxSubBranchDepth)
            return error = "sub-branches nest deeper than 32 levels", false;
        auto* sub = new (QAN::MemoryId::mId_Serialization) QAN::BezierSubBranch();
        branch.m_subBranches.push_back(sub);
        if (words.size() < 3 || !number(words[1], sub->m_distance) || !number(words[2], sub->m_offset))
            return error = "expected 'sub <distance> <offset> [autoStart=0|1]'", false;
        // The new sub-branch becomes current until its "end". It was allocated on its own, so this
        // pointer stays valid when the parent's list grows.
        m_branches.push_back(&sub->m_branch);
        return autoStart(3, sub->m_branch);
    }
    // node
    f32 pos[3] = {0.0f, 0.0f, 0.0f};
    if (words.size() < 2 || !numbers(words[1], 2, pos))
        return error = "expected 'node <x>,<y>[,<z>] [tangent=<x>,<y>] [scale=<f>] [tween=<set>[,<offset>]]'", false;
    QAN::BezierNode& node = branch.m_nodes.emplace_back();
    node.m_initialPos = QAN::Vec3d(pos[0], pos[1], pos[2]);
    for (size_t i = 2; i < words.size(); ++i)
    {
        std::string k, v;
        f32 pair[3] = {0.0f, 0.0f, 0.0f};
        bool ok = split(words[i], k, v);
        // A tangent has two parts, but numbers accepts three, so the third must be 0: "1,2,3" is
        // refused. The assignment inside the comma expression runs only after both tests pass.
        if (ok && k == "tangent")
            ok = numbers(v, 2, pair) && pair[2] == 0.0f && (node.m_initialTangent = QAN::Vec2d(pair[0], pair[1]), true);
        else if (ok && k == "scale")
            ok = number(v, node.m_initialScale);
        else if (ok && k == "tween" && !node.m_tween)
        {
            // "sway,0.5" gives the set "sway" and the offset 0.5. Without a comma the whole value
            // is the name and the offset keeps its default. A second tween on the same node does
            // not get here and is reported as a bad option.
            const size_t comma = v.find(',');
            const std::string set = v.substr(0, comma);
            node.m_tween = new (QAN::MemoryId::mId_Serialization) QAN::BezierTween();
            node.m_tween->m_set = QAN::StringID(set.c_str());
            ok = !set.empty() && (comma == std::string::npos || number(v.substr(comma + 1), node.m_tween->m_offset));
        }
        else
            ok = false;
        if (!ok)
            return error = "bad node option '" + words[i] + "'", false;
    }
    return true;
}

} // namespace QANTools
