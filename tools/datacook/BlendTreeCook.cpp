#include "BlendTreeCook.h"

#include "tools/common/ToolNumbers.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

#include <functional>
#include <memory>
#include <sstream>

namespace QANTools
{

namespace
{

using MusicNode = QAN::BlendTreeNodeTemplate<QAN::MusicTreeResult>;
using MusicTransition = QAN::BlendTreeTransition_Template<QAN::MusicTreeResult>;

struct Line
{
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

bool readLines(const std::string& source, std::vector<Line>& lines, std::string& error)
{
    std::istringstream in(source);
    std::string text;
    u32 number = 0;
    while (std::getline(in, text))
    {
        ++number;
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        size_t indent = 0;
        while (indent < text.size() && text[indent] == ' ')
            ++indent;
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        Line line;
        line.number = number;
        if (indent % 2 != 0 || text.find('\t') != std::string::npos)
            return error = at(line, "indent with two spaces a level"), false;
        line.depth = u32(indent / 2);
        std::istringstream words(text);
        for (std::string w; words >> w;)
        {
            const size_t eq = w.find('=');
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

bool flag(const std::string& text, bbool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

QAN::StringID name(const std::string& text)
{
    return text == "-" ? QAN::StringID() : QAN::StringID(text.c_str());
}

QAN::vector<QAN::StringID> names(const std::string& text)
{
    QAN::vector<QAN::StringID> list;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            list.push_back(QAN::StringID(item.c_str()));
    return list;
}

// Sets one field of a music node; false for a key the kind does not have or
// a value it cannot take.
bool setMusicField(MusicNode& node, const std::string& key, const std::string& value)
{
    using namespace QAN;
    if (auto* blend = DynamicCast<BlendTreeNodeBlend_Template<MusicTreeResult>>(&node); blend && key == "ignoreRuleChange")
        return flag(value, blend->m_ignoreRuleChange);
    if (auto* play = DynamicCast<MusicTreeNodePlayMusic_Template>(&node))
    {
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

// Reads the statements of one level (nodes, transitions and, at the top,
// layers) from `next` while they sit at `depth`.
class MusicTreeParser
{
public:
    MusicTreeParser(const std::vector<Line>& lines, QAN::ObjectFactory& factory, std::string& error)
        : m_lines(lines), m_factory(factory), m_error(error)
    {
    }

    bool level(size_t& next, u32 depth, QAN::vector<MusicNode*>& nodes, QAN::vector<MusicTransition>& transitions,
               QAN::vector<QAN::AdditiveLayer_Template<QAN::MusicTreeResult>>* layers)
    {
        while (next < m_lines.size() && m_lines[next].depth >= depth)
        {
            const Line& l = m_lines[next];
            if (l.depth != depth)
                return fail(l, "indented under nothing that takes children");
            ++next;
            if (l.keyword == "node")
            {
                MusicNode* made = nullptr;
                if (!node(l, next, made))
                    return false;
                nodes.push_back(made);
            }
            else if (l.keyword == "transition")
            {
                if (!transition(l, next, transitions.emplace_back()))
                    return false;
            }
            else if (l.keyword == "layer" && layers)
            {
                if (!l.words.empty() || !l.fields.empty())
                    return fail(l, "a layer takes nothing on its line");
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
    bool fail(const Line& l, const std::string& what)
    {
        m_error = at(l, what);
        return false;
    }

    bool node(const Line& l, size_t& next, MusicNode*& made)
    {
        if (l.words.size() != 2)
            return fail(l, "expected '" + l.keyword + " <Class> <name|->'");
        made = m_factory.CreateObject<MusicNode>(QAN::classCRC(l.words[0].c_str()));
        if (!made)
            return fail(l, "unknown node class '" + l.words[0] + "'");
        made->m_nameId = name(l.words[1]);
        for (const auto& [key, value] : l.fields)
            if (!setMusicField(*made, key, value))
                return QAN::deleteCategory(made), made = nullptr, fail(l, "bad field '" + key + "=" + value + "'");
        auto* blend = QAN::DynamicCast<QAN::BlendTreeNodeBlend_Template<QAN::MusicTreeResult>>(made);
        while (next < m_lines.size() && m_lines[next].depth > l.depth)
        {
            const Line& child = m_lines[next];
            if (child.depth != l.depth + 1 || child.keyword != "node" || !blend)
                return QAN::deleteCategory(made), made = nullptr, fail(child, "only nodes nest under a node");
            ++next;
            MusicNode* leaf = nullptr;
            if (!node(child, next, leaf))
                return QAN::deleteCategory(made), made = nullptr, false;
            blend->m_leafs.push_back(leaf);
        }
        return true;
    }

    bool transition(const Line& l, size_t& next, MusicTransition& t)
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
            if (!node(blend, next, t.m_blendNode))
                return false;
            if (next < m_lines.size() && m_lines[next].depth > l.depth)
                return fail(m_lines[next], "a transition has one blend node");
        }
        return true;
    }

    const std::vector<Line>& m_lines;
    QAN::ObjectFactory& m_factory;
    std::string& m_error;
};

} // namespace

bool cookBlendTree(const std::string& source, bool loadInPlace, std::vector<u8>& out, std::string& error)
{
    std::vector<Line> lines;
    if (!readLines(source, lines, error))
        return false;
    if (lines.empty() || lines[0].keyword != "tree" || lines[0].depth != 0 || lines[0].words.size() != 1)
        return error = "the source starts with 'tree <TreeClass>'", false;
    const Line& head = lines[0];
    if (head.words[0] != QAN::MusicTree_Template::GetClassNameStatic())
        return error = at(head, "unknown tree class '" + head.words[0] + "'"), false;

    QAN::ObjectFactory factory("MusicTreeNodes");
    QAN::registerMusicTreeNodeTemplates(factory);
    QAN::MusicTree_Template tree;
    tree.m_factory = &factory;
    for (const auto& [key, value] : head.fields)
        if (key != "metronome" || !toU32(value, tree.m_metronomeType))
            return error = at(head, "bad field '" + key + "=" + value + "'"), false;
    size_t next = 1;
    MusicTreeParser parser(lines, factory, error);
    if (!parser.level(next, 0, tree.m_nodesList, tree.m_nodeTransitions, &tree.m_additiveLayers))
        return false;
    // Names a transition gives must exist, level by level, as the game
    // checks when the template loads.
    if (!tree.onTemplateLoaded(QAN::Path()))
        return error = "a transition names a node its level does not hold", false;
    tree.onTemplateDelete();

    QAN::ArchiveMemory archive(false);
    bool written = false;
    if (loadInPlace)
    {
        QAN::CSerializerLoadInPlace writer;
        writer.m_factory = &factory;
        writer.Init(&archive, 0);
        tree.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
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
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

} // namespace QANTools
