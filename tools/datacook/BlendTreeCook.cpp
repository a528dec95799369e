/*
 * Turns an indented text source into a blend tree template, then either serializes it to bytes or
 * hands the filled template back. readLines splits the text into Line records; the first one is
 * the head, whose class name decides the tree type, the node registration function and the field
 * setter. TreeParser walks the other records with one cursor shared by its recursive calls,
 * creates nodes through an ObjectFactory and passes each field to the node itself or to its
 * parent. The cook path ends in writeTree, which checks the links before serializing, while the
 * parse functions stop once the tree is filled. Failures travel up as false with a message in
 * error.
 */
#include "BlendTreeCook.h"

#include "tools/common/ToolNumbers.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/Anim3DTree/Animation3DTreeNodes.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeMarchBlend.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimInterpolateCursor.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayOnOff.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeRandomBranch.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeSequence.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimProceduralSmooth.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/BlendTreeNodeAddBranch.h"
#include "engine/blendTree/BlendTreeNodeBlendBranches.h"
#include "engine/blendTree/BlendTreeNodeBranchTransition.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <type_traits>

namespace QANTools
{

namespace
{

using MusicNode = QAN::BlendTreeNodeTemplate<QAN::MusicTreeResult>;
using AnimNode = QAN::BlendTreeNodeTemplate<QAN::AnimTreeResult>;
using Anim3DNode = QAN::BlendTreeNodeTemplate<QAN::Animation3DTreeResult>;

// One source line that holds a statement. For example "  node Foo idle when=speed>0.5" gives depth
// 1, keyword node, the words Foo and idle, and one field with key when and value speed>0.5.
struct Line
{
    // Counted from 1 with blank and comment lines included, so a message points at the line an
    // editor shows.
    u32 number = 0;
    u32 depth = 0;
    std::string keyword;
    std::vector<std::string> words;                          // after the keyword, before the fields
    std::vector<std::pair<std::string, std::string>> fields; // key=value
};

std::string at(const Line& l, const std::string& what)
{
    return "line " + std::to_string(l.number) + ": " + what;
}

// Appends to lines, so callers pass an empty vector and can rely on index 0 being the head. It
// stops at the first malformed line, with error set and the earlier records left in lines.
bool readLines(const std::string& source, std::vector<Line>& lines, std::string& error)
{
    std::istringstream in(source);
    std::string text;
    u32 number = 0;
    while (std::getline(in, text))
    {
        ++number;
        // A '#' cuts the line wherever it stands, even inside a value, so no name can contain one.
        // The cut comes before the checks below, so a tab inside a comment is accepted.
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        size_t indent = 0;
        while (indent < text.size() && text[indent] == ' ')
            ++indent;
        // Skipped before the indent check, so stray spaces or tabs on an empty line are no error.
        // The '\r' makes an empty line with a Windows line ending count as blank too.
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        Line line;
        line.number = number;
        // Four spaces give depth 2 and three are refused. The search for a tab covers the whole
        // text left after the comment cut, so a tab between two words fails as well.
        if (indent % 2 != 0 || text.find('\t') != std::string::npos)
            return error = at(line, "indent with two spaces a level"), false;
        line.depth = u32(indent / 2);
        std::istringstream words(text);
        for (std::string w; words >> w;)
        {
            // Splitting at the first '=' leaves any later one in the value: when=speed>=0.5 gives
            // the key when and the value speed>=0.5.
            const size_t eq = w.find('=');
            // The first word is taken as the keyword even if it contains '=', so this test has to
            // come before the field test.
            if (line.keyword.empty())
                line.keyword = w;
            else if (eq != std::string::npos)
                line.fields.emplace_back(w.substr(0, eq), w.substr(eq + 1));
            else if (!line.fields.empty())
                return error = at(line, "'" + w + "' after the fields"), false;
            else
                line.words.push_back(w);
        }
        lines.push_back(line);
    }
    return true;
}

// Accepts exactly "0" or "1". Anything else, "true" included, returns false and leaves value as it
// was.
bool flag(const std::string& text, bbool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

// A lone dash means no name and gives a default-constructed id, so a node that needs no name still
// fills its place on the line.
QAN::StringID name(const std::string& text)
{
    return text == "-" ? QAN::StringID() : QAN::StringID(text.c_str());
}

// Empty items are dropped: "a,,b" gives two ids and an empty text gives an empty list. A dash has
// no special meaning here, unlike in name().
QAN::vector<QAN::StringID> names(const std::string& text)
{
    QAN::vector<QAN::StringID> list;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            list.push_back(QAN::StringID(item.c_str()));
    return list;
}

// Writes value only on success, so a field keeps its former content when the text is refused.
bool toF32(const std::string& text, f32& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The end test refuses trailing characters such as "1.5x". The finite test refuses "inf" and
    // "nan", and also "1e50", which strtof turns into infinity because it is beyond the float
    // range.
    if (*end != 0 || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool toS32(const std::string& text, s32& value)
{
    s64 v = 0;
    // Parsed in 64 bits with the s32 limits as bounds, so that the cast below has a value that
    // fits.
    if (!QANTools::toS64(text, -0x80000000ll, 0x7FFFFFFFll, v))
        return false;
    value = static_cast<s32>(v);
    return true;
}

// Empty parts in the middle are kept, but getline yields none after a final separator: "a::b"
// gives three parts, "a:" gives one, and an empty text gives none.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, separator);)
        parts.push_back(item);
    return parts;
}

// An input mapping: "name" (the input over [0, 1] as it stands) or
// "name:minIn:maxIn:minVal:maxVal[:flags]".
bool procedural(const std::string& text, QAN::ProceduralInputData& data)
{
    const std::vector<std::string> parts = split(text, ':');
    // The form is told apart by its part count alone: 1 for a bare name, 5 for a name with its
    // ranges, 6 with flags added. "speed:0:1" has 3 parts and is refused.
    if (parts.empty() || parts[0].empty() || (parts.size() != 1 && parts.size() != 5 && parts.size() != 6))
        return false;
    data.m_input = QAN::StringID(parts[0].c_str());
    // The ranges and flags keep what data already held, so the bare form relies on the defaults of
    // ProceduralInputData.
    if (parts.size() == 1)
        return true;
    u32 flags = 0;
    // Values go straight into data as they parse, so a failure at a later part leaves the earlier
    // ones written. Flags are limited to 0xFF because they are narrowed to a u8 below.
    if (!toF32(parts[1], data.m_minInput) || !toF32(parts[2], data.m_maxInput) || !toF32(parts[3], data.m_minVal) ||
        !toF32(parts[4], data.m_maxVal) || (parts.size() == 6 && (!toU32(parts[5], flags) || flags > 0xFF)))
        return false;
    data.m_flags = u8(flags);
    return true;
}

// Criteria "input<op>value" separated by commas; a leading '|' makes one
// sufficient on its own. Operators: < <= > >= == != &.
bool criteria(const std::string& text, QAN::vector<QAN::CriteriaDesc>& list)
{
    // Two-character operators come before the one-character ones they contain. With "<" tried
    // first, "speed<=2" would be cut into speed and "=2", and the number would not parse.
    static const char* const operators[] = {"<=", ">=", "==", "!=", "<", ">", "&"};
    for (std::string item : split(text, ','))
    {
        QAN::CriteriaDesc desc;
        // The bar is removed before the operator search so that it does not become part of the
        // input name.
        if (!item.empty() && item[0] == '|')
        {
            desc.m_or = 1;
            item.erase(0, 1);
        }
        size_t at = std::string::npos;
        const char* op = nullptr;
        // Takes the first operator in table order that is found with at least one character before
        // it. For "|speed>=0.5" the item is by now "speed>=0.5", so ">=" matches at 5, the name is
        // speed and the value text is "0.5".
        for (const char* candidate : operators)
            if ((at = item.find(candidate)) != std::string::npos && at > 0)
            {
                op = candidate;
                break;
            }
        if (!op)
            return false;
        desc.m_name = QAN::StringID(item.substr(0, at).c_str());
        desc.m_eval = QAN::StringID(op);
        if (!toF32(item.substr(at + std::string(op).size()), desc.m_value))
            return false;
        // Appends rather than replaces, so giving the same criteria field twice on one line joins
        // both lists.
        list.push_back(desc);
    }
    // An empty text splits into no items and is refused here, so a criteria field that is present
    // always holds at least one criterion.
    return !list.empty();
}

// Sets one field of a music node; false for a key the kind does not have or
// a value it cannot take.
bool setMusicField(MusicNode& node, const std::string& key, const std::string& value)
{
    using namespace QAN;
    // Returns only when the key matches too. For any other key a blend node goes on to the tests
    // for its concrete kind below.
    if (auto* blend = DynamicCast<BlendTreeNodeBlend_Template<MusicTreeResult>>(&node); blend && key == "ignoreRuleChange")
        return flag(value, blend->m_ignoreRuleChange);
    if (auto* choose = DynamicCast<BlendTreeNodeChooseBranch_Template<MusicTreeResult>>(&node))
    {
        if (key == "blendTime")
            return toF32(value, choose->m_blendTime);
        if (key == "start")
            return toU32(value, choose->m_startingLeaf);
        return key == "noUpdateInactive" && flag(value, choose->m_noUpdateInactive);
    }
    if (auto* play = DynamicCast<MusicTreeNodePlayMusic_Template>(&node))
    {
        // The comma operator makes the assignment yield true, since turning text into a name has
        // no failing case. The same form serves the other name fields.
        if (key == "music")
            return play->m_musicName = name(value), true;
        if (key == "pauseInsensitive")
            return toU32(value, play->m_pauseInsensitiveFlags);
        return false;
    }
    if (auto* block = DynamicCast<MusicTreeBlock_Template>(&node))
    {
        if (key == "parts")
            return block->m_partList = names(value), true;
        if (key == "played")
            return toU32(value, block->m_nbPartsPlayed);
        if (key == "start")
            return toU32(value, block->m_startingPart);
        if (key == "playOnce")
            return flag(value, block->m_playOnce);
        if (key == "keepPosition")
            return flag(value, block->m_keepPositionBetweenPlay);
        if (key == "pauseInsensitive")
            return toU32(value, block->m_pauseInsensitiveFlags);
        return false;
    }
    if (auto* sequence = DynamicCast<MusicTreeNodeSequence_Template>(&node))
    {
        if (key == "start")
            return toU32(value, sequence->m_startingLeaf);
        if (key == "intro")
            return flag(value, sequence->m_useIntro);
        if (key == "looping")
            return flag(value, sequence->m_looping);
        if (key == "pauseInsensitive")
            return toU32(value, sequence->m_pauseInsensitiveFlags);
        return false;
    }
    if (auto* random = DynamicCast<MusicTreeNodeRandom_Template>(&node))
    {
        if (key == "start")
            return toU32(value, random->m_startingLeaf);
        if (key == "looping")
            return flag(value, random->m_looping);
        if (key == "pauseInsensitive")
            return toU32(value, random->m_pauseInsensitiveFlags);
        return false;
    }
    if (auto* composite = DynamicCast<MusicTreeNodeComposite_Template>(&node))
    {
        if (key == "looping")
            return flag(value, composite->m_isLooping);
        if (key == "pauseInsensitive")
            return toU32(value, composite->m_pauseInsensitiveFlags);
        return false;
    }
    return false;
}

// The loop fields of a sequence node of either animation tree.
template <typename Sequence>
bool setSequenceField(Sequence& sequence, const std::string& key, const std::string& value)
{
    if (key == "loop")
        return toS32(value, sequence.m_loopCount);
    // "min:max": the count is drawn at each activation.
    if (key == "randomLoop")
    {
        const size_t colon = value.find(':');
        // Set before the text is checked. This is harmless on failure, because TreeParser deletes
        // a node whose field was refused.
        sequence.m_randomizeLoopCount = 1;
        // "2:5" has its colon at 1 and gives a minimum of 2 and a maximum of 5. Without a colon
        // the && stops before either substr call.
        return colon != std::string::npos && toU32(value.substr(0, colon), sequence.m_randomLoopCountMin) &&
               toU32(value.substr(colon + 1), sequence.m_randomLoopCountMax);
    }
    return false;
}

// Sets one field of a node of the generic kinds an animation tree of result
// R holds; `handled` false when the node is of another kind.
template <typename R>
bool setGenericAnimField(QAN::BlendTreeNodeTemplate<R>& node, const std::string& key, const std::string& value,
                         bool& handled)
{
    using namespace QAN;
    // Assumed true from here on and cleared on the paths where the caller should still try its own
    // kinds. A false result with handled true is therefore a final refusal.
    handled = true;
    if (auto* blend = DynamicCast<BlendTreeNodeBlend_Template<R>>(&node); blend && key == "ignoreRuleChange")
        return flag(value, blend->m_ignoreRuleChange);
    if (auto* choose = DynamicCast<BlendTreeNodeChooseBranch_Template<R>>(&node))
    {
        if (key == "blendTime")
            return toF32(value, choose->m_blendTime);
        if (key == "start")
            return toU32(value, choose->m_startingLeaf);
        if (key == "noUpdateInactive")
            return flag(value, choose->m_noUpdateInactive);
        // A choose node may be of a derived kind with fields of its own, so an unknown key goes
        // back to the caller instead of failing here.
        handled = false;
        return false;
    }
    if (auto* branches = DynamicCast<BlendTreeNodeBlendBranches_Template<R>>(&node))
        return key == "input" && (branches->m_blendInput = name(value), true);
    if (auto* transition = DynamicCast<BlendTreeNodeBranchTransition_Template<R>>(&node))
        return key == "blendTime" && toF32(value, transition->m_blendTime);
    // An add node has no field of its own beyond the shared one tested above; its weights arrive
    // through the lines of its children.
    if (DynamicCast<BlendTreeNodeAddBranch_Template<R>>(&node))
        return false;
    handled = false;
    return false;
}

// Sets one field of an animation-tree node; false for a key the kind does
// not have or a value it cannot take.
bool setAnimField(AnimNode& node, const std::string& key, const std::string& value)
{
    using namespace QAN;
    bool handled = false;
    const bool set = setGenericAnimField<AnimTreeResult>(node, key, value, handled);
    if (handled)
        return set;
    if (auto* choose = DynamicCast<BlendTreeNodeChooseBranch_Template<AnimTreeResult>>(&node))
    {
        // Reached when the generic setter did not know the key. Random and march nodes derive from
        // the choose node, so they take blendTime, start and noUpdateInactive as well as the key
        // tested here.
        if (auto* random = DynamicCast<AnimTreeNodeRandomBranch_Template>(choose))
            return key == "loop" && flag(value, random->m_loop);
        if (auto* march = DynamicCast<AnimTreeNodeMarchBlend_Template>(choose))
            return key == "posToBlend" && toF32(value, march->m_animPosToBlend);
        return false;
    }
    if (auto* onOff = DynamicCast<AnimTreeNodePlayOnOff_Template>(&node))
    {
        // The two transitions' sub-animations and the on-criteria.
        if (key == "transOn")
            return onOff->m_transOn.m_animationName = name(value), true;
        if (key == "transOff")
            return onOff->m_transOff.m_animationName = name(value), true;
        return key == "on" && criteria(value, onOff->m_criteriaOnDesc);
    }
    if (auto* sequence = DynamicCast<AnimTreeNodeSequence_Template>(&node))
        return setSequenceField(*sequence, key, value);
    // Covers the plain play node and the kinds derived from it. The shared keys are tested first,
    // and the derived kinds only see the keys left over.
    auto* play = DynamicCast<AnimTreeNodePlayAnim_Template>(&node);
    if (!play)
        return false;
    if (key == "anim")
        return play->m_animationName = name(value), true;
    if (key == "cursor")
        return procedural(value, play->m_proceduralCursor);
    if (key == "rate")
        return procedural(value, play->m_proceduralPlayRate);
    if (key == "patches")
        return flag(value, play->m_usePatches);
    if (key == "events")
        return flag(value, play->m_useEvents);
    if (auto* interpolate = DynamicCast<AnimTreeNodePlayAnimInterpolateCursor_Template>(play))
    {
        if (key == "interpolateTime")
            return toF32(value, interpolate->m_interpolateTime);
        if (key == "startCursor")
            return toF32(value, interpolate->m_startCursor);
        return false;
    }
    if (auto* smooth = DynamicCast<AnimTreeNodePlayAnimProceduralSmooth_Template>(play))
    {
        if (key == "startCursor")
            return toF32(value, smooth->m_startCursor);
        if (key == "k")
            return toF32(value, smooth->m_k);
        if (key == "d")
            return toF32(value, smooth->m_d);
        return false;
    }
    return false;
}

// Sets one field of a 3D animation-tree node.
bool setAnim3DField(Anim3DNode& node, const std::string& key, const std::string& value)
{
    using namespace QAN;
    bool handled = false;
    const bool set = setGenericAnimField<Animation3DTreeResult>(node, key, value, handled);
    // A choose node with an unknown key comes back unhandled, matches neither cast below and ends
    // in false.
    if (handled)
        return set;
    if (auto* sequence = DynamicCast<Animation3DTreeNodeSequence_Template>(&node))
        return setSequenceField(*sequence, key, value);
    auto* play = DynamicCast<Animation3DTreeNodePlayAnim_Template>(&node);
    if (!play)
        return false;
    if (key == "anim")
        return play->m_animationName = name(value), true;
    if (key == "cursor")
        return procedural(value, play->m_proceduralCursor);
    if (key == "rate")
        return procedural(value, play->m_proceduralPlayRate);
    return false;
}

// Fields a child line gives its parent: the rule of a chosen child
// (when=), the position of a blended one (at=), the weight of an added one
// (weight=, weightInput=).
bool isChildField(const std::string& key)
{
    // The one list that separates a child's own fields from those meant for its parent. TreeParser
    // skips these keys when it fills a node, and the place functions skip all others, so a new
    // parent field has to be added here as well as there.
    return key == "when" || key == "at" || key == "weight" || key == "weightInput";
}

// Gives the parent one record per child, then fills child `index`'s record
// from the child line's fields; false for a field the parent does not take.
template <typename R>
bool placeAnimChild(QAN::BlendTreeNodeTemplate<R>& parent, u32 index,
                    const std::vector<std::pair<std::string, std::string>>& fields)
{
    using namespace QAN;
    auto* choose = DynamicCast<BlendTreeNodeChooseBranch_Template<R>>(&parent);
    auto* branches = DynamicCast<BlendTreeNodeBlendBranches_Template<R>>(&parent);
    auto* add = DynamicCast<BlendTreeNodeAddBranch_Template<R>>(&parent);
    // The records grow even when the child line has no field for its parent, which keeps them the
    // same length as the parent's list of children. Entry i then always describes child i.
    if (choose)
        choose->m_childData.resize(index + 1);
    if (branches)
        branches->m_blendLeafsData.resize(index + 1);
    if (add)
        add->m_weights.resize(index + 1);
    for (const auto& [key, value] : fields)
    {
        if (!isChildField(key))
            continue;
        // Stays false when the key does not suit the kind of parent, such as at= under a choose
        // node, so a misplaced field is an error and not silently dropped.
        bool ok = false;
        if (key == "when" && choose)
            ok = criteria(value, choose->m_childData[index].m_criteriaDesc);
        else if (key == "at" && branches)
            ok = toF32(value, branches->m_blendLeafsData[index].m_blendParam);
        else if (key == "weight" && add)
            ok = toF32(value, add->m_weights[index].m_weight);
        else if (key == "weightInput" && add)
            ok = procedural(value, add->m_weights[index].m_proceduralWeight);
        if (!ok)
            return false;
    }
    return true;
}

// Music counterpart of placeAnimChild. Only a choose node keeps a record per child and only when=
// is accepted; under another kind of parent any child field fails.
bool placeMusicChild(MusicNode& parent, u32 index, const std::vector<std::pair<std::string, std::string>>& fields)
{
    using namespace QAN;
    auto* choose = DynamicCast<BlendTreeNodeChooseBranch_Template<MusicTreeResult>>(&parent);
    if (choose)
        choose->m_childData.resize(index + 1);
    for (const auto& [key, value] : fields)
    {
        if (!isChildField(key))
            continue;
        if (key != "when" || !choose || !criteria(value, choose->m_childData[index].m_criteriaDesc))
            return false;
    }
    return true;
}

// Reads the statements of one level (nodes, transitions and, at the top,
// layers) from `next` while they sit at `depth`.
template <typename T>
class TreeParser
{
public:
    using Node = QAN::BlendTreeNodeTemplate<T>;
    using Transition = QAN::BlendTreeTransition_Template<T>;
    using Fields = std::vector<std::pair<std::string, std::string>>;
    using SetField = bool (*)(Node&, const std::string&, const std::string&);
    using PlaceChild = bool (*)(Node&, u32, const Fields&);

    // Keeps references to lines, factory and error, so all three must outlive the parser. The two
    // function pointers carry what differs between the tree kinds.
    TreeParser(const std::vector<Line>& lines, QAN::ObjectFactory& factory, SetField setField, PlaceChild placeChild,
               std::string& error)
        : m_lines(lines), m_factory(factory), m_setField(setField), m_placeChild(placeChild), m_error(error)
    {
    }

    // Returns true at the end of the lines or at the first line shallower than depth, leaving next
    // on that line for the caller. On failure the lists keep whatever was read before the bad
    // line.
    bool level(size_t& next, u32 depth, QAN::vector<Node*>& nodes, QAN::vector<Transition>& transitions,
               QAN::vector<QAN::AdditiveLayer_Template<T>>* layers)
    {
        while (next < m_lines.size() && m_lines[next].depth >= depth)
        {
            const Line& l = m_lines[next];
            // node() and transition() consume the lines nested under them, so a deeper line seen
            // here has no parent, for instance an indented line right after the head.
            if (l.depth != depth)
                return fail(l, "indented under nothing that takes children");
            // Advanced before the statement is handled, so node(), transition() and the nested
            // level() call find next on their first nested line.
            ++next;
            if (l.keyword == "node")
            {
                if (hasChildField(l))
                    return fail(l, "a child field outside a parent");
                Node* made = nullptr;
                if (!node(l, next, made))
                    return false;
                nodes.push_back(made);
            }
            else if (l.keyword == "transition")
            {
                // The transition is built in place inside the list. The reference stays valid
                // because nothing below adds to this list.
                if (!transition(l, next, transitions.emplace_back()))
                    return false;
            }
            else if (l.keyword == "layer" && layers)
            {
                if (!l.words.empty() || !l.fields.empty())
                    return fail(l, "a layer takes nothing on its line");
                // Passing a null layers pointer down means a layer cannot contain layers. It also
                // means the list cannot grow, and so move this layer, while the nested call is
                // filling it.
                auto& layer = layers->emplace_back();
                if (!level(next, depth + 1, layer.m_nodesList, layer.m_nodeTransitions, nullptr))
                    return false;
            }
            else
            {
                return fail(l, "'" + l.keyword + "' is not a statement of this level");
            }
        }
        return true;
    }

private:
    static bool hasChildField(const Line& l)
    {
        for (const auto& field : l.fields)
            if (isChildField(field.first))
                return true;
        return false;
    }

    bool fail(const Line& l, const std::string& what)
    {
        m_error = at(l, what);
        return false;
    }

    // Creates the node of line l and, by recursion, all nodes nested under it. On success made
    // belongs to the caller. Until then this call owns it, so each later failure deletes it and
    // sets made to null before reporting.
    bool node(const Line& l, size_t& next, Node*& made)
    {
        if (l.words.size() != 2)
            return fail(l, "expected '" + l.keyword + " <Class> <name|->'");
        // The class is looked up by the CRC of its name among those registered in the factory, so
        // the same name can be known for one tree kind and unknown for another.
        made = m_factory.CreateObject<Node>(QAN::classCRC(l.words[0].c_str()));
        if (!made)
            return fail(l, "unknown node class '" + l.words[0] + "'");
        made->m_nameId = name(l.words[1]);
        // Fields meant for the parent are passed over here. The call that handles the parent
        // applies them once this node is attached.
        for (const auto& [key, value] : l.fields)
            if (!isChildField(key) && !m_setField(*made, key, value))
                return QAN::deleteCategory(made), made = nullptr, fail(l, "bad field '" + key + "=" + value + "'");
        auto* blend = QAN::DynamicCast<QAN::BlendTreeNodeBlend_Template<T>>(made);
        // An on/off node takes its on child, then its off child.
        QAN::AnimTreeNodePlayOnOff_Template* onOff = nullptr;
        // Only the animation tree has on/off nodes. For the other result types the pointer stays
        // null and the tests on it below are simply false.
        if constexpr (std::is_same_v<T, QAN::AnimTreeResult>)
            onOff = QAN::DynamicCast<QAN::AnimTreeNodePlayOnOff_Template>(made);
        while (next < m_lines.size() && m_lines[next].depth > l.depth)
        {
            const Line& child = m_lines[next];
            // A child must sit exactly one level deeper. Its own descendants are consumed by the
            // recursive call, so a larger jump means a skipped level. The last test refuses
            // children under a node that is neither a blend nor an on/off node.
            if (child.depth != l.depth + 1 || child.keyword != "node" || (!blend && !onOff))
                return QAN::deleteCategory(made), made = nullptr, fail(child, "only nodes nest under a node");
            ++next;
            Node* leaf = nullptr;
            if (!node(child, next, leaf))
                return QAN::deleteCategory(made), made = nullptr, false;
            if constexpr (std::is_same_v<T, QAN::AnimTreeResult>)
            {
                if (onOff)
                {
                    // The first child finds m_animOn empty and goes there, the second goes to
                    // m_animOff. For a third the chosen slot is already filled, and the next test
                    // refuses it.
                    auto*& slot = !onOff->m_animOn ? onOff->m_animOn : onOff->m_animOff;
                    // The leaf is not attached to anything yet, so it is deleted separately from
                    // its parent.
                    if (slot || hasChildField(child))
                        return QAN::deleteCategory(leaf), QAN::deleteCategory(made), made = nullptr,
                               fail(child, "an on/off node takes an on and an off child, without child fields");
                    slot = leaf;
                    continue;
                }
            }
            // Here blend cannot be null: the check above requires one of the two kinds, and an
            // on/off node has already moved on through continue.
            blend->m_leafs.push_back(leaf);
            // The leaf is pushed first, so size() - 1 is its index and its record lands at the
            // same position. On failure the leaf already hangs under made and is not deleted
            // separately.
            if (!m_placeChild(*made, blend->m_leafs.size() - 1, child.fields))
                return QAN::deleteCategory(made), made = nullptr, fail(child, "a child field its parent does not take");
        }
        return true;
    }

    // Fills t from the line's fields, then reads the optional blend node nested beneath it.
    // Without one, m_blendNode keeps its initial value.
    bool transition(const Line& l, size_t& next, Transition& t)
    {
        if (!l.words.empty())
            return fail(l, "a transition takes only fields");
        for (const auto& [key, value] : l.fields)
        {
            bool ok = true;
            if (key == "from")
                t.m_fromList = names(value);
            else if (key == "to")
                t.m_toList = names(value);
            else if (key == "frames")
                ok = toU32(value, t.m_numBlendFrames);
            else if (key == "fromTransition")
                ok = toU32(value, t.m_numBlendFramesFromTransition);
            else
                ok = false;
            if (!ok)
                return fail(l, "bad field '" + key + "=" + value + "'");
        }
        if (next < m_lines.size() && m_lines[next].depth > l.depth)
        {
            const Line& blend = m_lines[next];
            if (blend.depth != l.depth + 1 || blend.keyword != "blend")
                return fail(blend, "only a 'blend' node nests under a transition");
            ++next;
            if (hasChildField(blend))
                return fail(blend, "a child field outside a parent");
            // The result goes straight into the transition. If a field or child of the blend
            // fails, node() deletes the node and sets this pointer to null, so t keeps no dangling
            // pointer.
            if (!node(blend, next, t.m_blendNode))
                return false;
            // node() has consumed everything below the blend line, so a line still deeper than the
            // transition is a second child.
            if (next < m_lines.size() && m_lines[next].depth > l.depth)
                return fail(m_lines[next], "a transition has one blend node");
        }
        return true;
    }

    const std::vector<Line>& m_lines;
    QAN::ObjectFactory& m_factory;
    SetField m_setField;
    PlaceChild m_placeChild;
    std::string& m_error;
};

// Checks the tree's links as the game does when the template loads, then
// writes it in the form asked for.
template <typename Tree>
bool writeTree(Tree& tree, QAN::ObjectFactory& factory, bool loadInPlace, std::vector<u8>& out, std::string& error)
{
    // Names a transition gives must exist, level by level.
    if (!tree.onTemplateLoaded(QAN::Path()))
        return error = "a transition names a node its level does not hold", false;
    // Follows the load check and comes before Serialize, so the tree is written after the load
    // step has been closed again.
    tree.onTemplateDelete();

    QAN::ArchiveMemory archive(false);
    bool written = false;
    if (loadInPlace)
    {
        QAN::CSerializerLoadInPlace writer;
        // Both writers are given the tree's own factory before Init and Serialize run.
        writer.m_factory = &factory;
        writer.Init(&archive, 0);
        tree.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
        // The in-place writer is closed before its error state is read and before the archive is
        // copied.
        writer.close();
        written = !writer.hasError();
    }
    else
    {
        QAN::CSerializerObjectBinary writer;
        writer.m_factory = &factory;
        writer.Init(&archive, 0);
        tree.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
        written = !writer.hasError();
    }
    if (!written)
        return error = "the serializer refused the tree", false;
    // Copies the bytes, since the archive is local. out is touched only here, so on any failure it
    // keeps its former content.
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

// An animation tree of either kind: no field on its first line, its nodes
// from its own node factory.
template <typename TreeTemplate, typename R>
bool cookAnimKindTree(const std::vector<Line>& lines, void (*registerNodes)(QAN::ObjectFactory&),
                      typename TreeParser<R>::SetField setField, bool loadInPlace, std::vector<u8>& out,
                      std::string& error)
{
    // Relies on the caller having checked that lines is not empty.
    const Line& head = lines[0];
    if (!head.fields.empty())
        return error = at(head, "bad field '" + head.fields[0].first + "=" + head.fields[0].second + "'"), false;
    // Declared before the tree, so it is destroyed after it. The tree holds a pointer to this
    // factory, which must stay valid for as long as the tree lives.
    QAN::ObjectFactory factory("AnimTreeNodes");
    registerNodes(factory);
    TreeTemplate tree;
    tree.m_factory = &factory;
    // Record 0 is the head, so statements start at 1. They sit at depth 0 like the head itself,
    // not indented under it.
    size_t next = 1;
    TreeParser<R> parser(lines, factory, setField, &placeAnimChild<R>, error);
    if (!parser.level(next, 0, tree.m_nodesList, tree.m_nodeTransitions, &tree.m_additiveLayers))
        return false;
    return writeTree(tree, factory, loadInPlace, out, error);
}

// A music tree's lines (the first one its head, with its metronome) into
// `tree`, its nodes from `factory`.
bool readMusicTree(const std::vector<Line>& lines, QAN::MusicTree_Template& tree, QAN::ObjectFactory& factory,
                   std::string& error)
{
    const Line& head = lines[0];
    tree.m_factory = &factory;
    // metronome is the only key a music head accepts. A wrong key and a number that does not parse
    // give the same message.
    for (const auto& [key, value] : head.fields)
        if (key != "metronome" || !toU32(value, tree.m_metronomeType))
            return error = at(head, "bad field '" + key + "=" + value + "'"), false;
    size_t next = 1;
    TreeParser<QAN::MusicTreeResult> parser(lines, factory, &setMusicField, &placeMusicChild, error);
    return parser.level(next, 0, tree.m_nodesList, tree.m_nodeTransitions, &tree.m_additiveLayers);
}

} // namespace

// Cooks source into out, in the load-in-place form or the plain binary one. Returns false with a
// message in error if the text, a node, a link or the serializer fails.
bool cookBlendTree(const std::string& source, bool loadInPlace, std::vector<u8>& out, std::string& error)
{
    std::vector<Line> lines;
    if (!readLines(source, lines, error))
        return false;
    // The empty test comes first because the others read lines[0]. The head must be unindented and
    // carry exactly one word, the class name.
    if (lines.empty() || lines[0].keyword != "tree" || lines[0].depth != 0 || lines[0].words.size() != 1)
        return error = "the source starts with 'tree <TreeClass>'", false;
    const Line& head = lines[0];
    if (head.words[0] == QAN::AnimTree_Template::GetClassNameStatic())
        return cookAnimKindTree<QAN::AnimTree_Template, QAN::AnimTreeResult>(
            lines, &QAN::registerAnimTreeNodeTemplates, &setAnimField, loadInPlace, out, error);
    if (head.words[0] == QAN::Animation3DTree_Template::GetClassNameStatic())
        return cookAnimKindTree<QAN::Animation3DTree_Template, QAN::Animation3DTreeResult>(
            lines, &QAN::registerAnimation3DTreeNodeTemplates, &setAnim3DField, loadInPlace, out, error);
    if (head.words[0] != QAN::MusicTree_Template::GetClassNameStatic())
        return error = at(head, "unknown tree class '" + head.words[0] + "'"), false;

    // The music path is written out here instead of using cookAnimKindTree because its head may
    // carry a field. The factory again comes before the tree so that it outlives it.
    QAN::ObjectFactory factory("MusicTreeNodes");
    QAN::registerMusicTreeNodeTemplates(factory);
    QAN::MusicTree_Template tree;
    // The && means a tree that was only partly read is never checked or written.
    return readMusicTree(lines, tree, factory, error) && writeTree(tree, factory, loadInPlace, out, error);
}

// Fills the caller's tree without serializing it. Unlike the cook path it does not call
// onTemplateLoaded, so transition names have not been checked on return. After a failure the tree
// may hold the nodes read before the bad line.
bool parseMusicTree(const std::string& source, QAN::MusicTree_Template& tree, std::string& error)
{
    // Static because the tree keeps a pointer to it after this function returns; a local factory
    // would leave that pointer dangling.
    static QAN::ObjectFactory s_factory("MusicTreeNodes");
    // The count is zero only until the first registration, so later calls do not register the
    // classes again.
    if (!s_factory.getRegisteredCount())
        QAN::registerMusicTreeNodeTemplates(s_factory);
    std::vector<Line> lines;
    if (!readLines(source, lines, error))
        return false;
    if (lines.empty() || lines[0].keyword != "tree" || lines[0].depth != 0 || lines[0].words.size() != 1 ||
        lines[0].words[0] != QAN::MusicTree_Template::GetClassNameStatic())
        return error = "the source starts with 'tree MusicTree_Template'", false;
    return readMusicTree(lines, tree, s_factory, error);
}

namespace
{
// An animation tree's source of either kind read into `tree`; the node
// classes outlive every template parsed with `factory` (the template keeps
// the factory to write and free its nodes).
template <typename TreeTemplate, typename R>
bool parseAnimKindTree(const std::string& source, TreeTemplate& tree, QAN::ObjectFactory& factory,
                       void (*registerNodes)(QAN::ObjectFactory&), typename TreeParser<R>::SetField setField,
                       std::string& error)
{
    // The factory arrives empty on the first call for a tree kind and filled afterwards, so
    // registration happens once.
    if (!factory.getRegisteredCount())
        registerNodes(factory);
    std::vector<Line> lines;
    if (!readLines(source, lines, error))
        return false;
    const std::string className = TreeTemplate::GetClassNameStatic();
    // Fields on the head are refused in the same test, so "tree" with the right class but an extra
    // key=value gives this general message.
    if (lines.empty() || lines[0].keyword != "tree" || lines[0].depth != 0 || lines[0].words.size() != 1 ||
        lines[0].words[0] != className || !lines[0].fields.empty())
        return error = "the source starts with 'tree " + className + "'", false;
    // Set before any node is read, and left pointing at the caller's factory after the return.
    tree.m_factory = &factory;
    size_t next = 1;
    TreeParser<R> parser(lines, factory, setField, &placeAnimChild<R>, error);
    return parser.level(next, 0, tree.m_nodesList, tree.m_nodeTransitions, &tree.m_additiveLayers);
}
} // namespace

bool parseAnimation3DTree(const std::string& source, QAN::Animation3DTree_Template& tree, std::string& error)
{
    // Each tree kind needs a static factory of its own. If two shared one, the count would no
    // longer be zero for the second kind, and its node classes would never be registered.
    static QAN::ObjectFactory s_factory("Animation3DTreeNodes");
    return parseAnimKindTree<QAN::Animation3DTree_Template, QAN::Animation3DTreeResult>(
        source, tree, s_factory, &QAN::registerAnimation3DTreeNodeTemplates, &setAnim3DField, error);
}

// Works as parseAnimation3DTree does, with the animation tree's own factory, node classes and
// field setter. Pass an empty tree, because the parsed nodes are appended to its lists.
bool parseAnimTree(const std::string& source, QAN::AnimTree_Template& tree, std::string& error)
{
    static QAN::ObjectFactory s_factory("AnimTreeNodes");
    return parseAnimKindTree<QAN::AnimTree_Template, QAN::AnimTreeResult>(
        source, tree, s_factory, &QAN::registerAnimTreeNodeTemplates, &setAnimField, error);
}

} // namespace QANTools
