/*
 * Turns line-based text descriptions of 2D skeletons, patch banks and baked meshes into engine
 * objects, and turns those objects back into text. The cook functions parse into a local object
 * and hand it to the engine's writer, while the read functions load bytes and the describe
 * functions print statements the parsers accept. Parsing of skeletons and patch banks has two
 * stages: statements are gathered into plain source records, then bones, pointers and lookup maps
 * are built once the element counts are known. The lookup maps are derived from declaration order
 * unless the text gives explicit key statements, which lets a dump reproduce a map that does not
 * follow that order.
 */
#include "AnimCookModels.h"
#include "AnimCookText.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimPolylineBank.h"
#include "engine/animation/AnimSkeleton.h"

#include <functional>
#include <sstream>

namespace QANTools
{

using namespace QAN;

namespace
{

// Needs at least count words from index from on, and ignores surplus words, so callers check the
// exact statement length themselves. On failure out may be partly filled.
bool floatWords(const Words& w, size_t from, size_t count, f32* out)
{
    if (w.size() < from + count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!toF32(w[from + i], out[i]))
            return false;
    return true;
}

// The bounds are the full signed 32-bit range, -2147483648 to 2147483647, so the narrowing cast
// below cannot change the number. On failure value keeps what it had.
bool s32Word(const std::string& word, s32& value)
{
    s64 v = 0;
    if (!toS64(word, -0x80000000ll, 0x7FFFFFFFll, v))
        return false;
    value = s32(v);
    return true;
}

// Rest pose for a bone that has no rest statement. Alpha is set to 1; fields not assigned here
// keep what the AnimBoneDyn constructor gives them.
AnimBoneDyn defaultRest()
{
    AnimBoneDyn d;
    d.m_Pos = Vec2d(0.f, 0.f);
    d.m_Alpha = 1.f;
    return d;
}

// Reads the keyword plus exactly ten floats. The order of the f indices is the text format and has
// to stay in step with the list in restText, otherwise a dumped pose would come back with its
// fields swapped.
bool restWords(const Words& w, AnimBoneDyn& d)
{
    f32 f[10] = {};
    if (w.size() != 11 || !floatWords(w, 1, 10, f))
        return false;
    // Starts from a fresh value so that nothing of an earlier rest statement for the same bone
    // survives in fields this statement does not carry.
    d = AnimBoneDyn();
    d.m_Pos = Vec2d(f[0], f[1]);
    d.m_Angle = f[2];
    d.m_PosLocal = Vec2d(f[3], f[4]);
    d.m_AngleLocal = f[5];
    d.m_Zorder = f[6];
    d.m_Scale = Vec2d(f[7], f[8]);
    d.m_Alpha = f[9];
    return true;
}

// Counterpart of restWords: the same ten fields in the same order, ending the line itself.
std::string restText(const AnimBoneDyn& d)
{
    std::string s = "rest";
    for (f32 v : {d.m_Pos.m_x, d.m_Pos.m_y, d.m_Angle, d.m_PosLocal.m_x, d.m_PosLocal.m_y, d.m_AngleLocal, d.m_Zorder,
                  d.m_Scale.m_x, d.m_Scale.m_y, d.m_Alpha})
        s += " " + floatText(v);
    return s + "\n";
}

// A bone as the sources give it, before the bone list exists.
struct BoneSource
{
    StringID name;
    // Kept as text because the parent may be declared further down; buildBones resolves it when
    // the list is complete. Empty means a root bone.
    std::string parent;
    StringID uid;
    u8 flags = 0;
    std::vector<u32> points;
    AnimBoneDyn rest = defaultRest();
};

// Parses a bone name followed by optional fields in free order. Patch bank bones pass false for
// withSkeletonFields, which makes uid and points unknown words and so rejects the statement. A
// field keyword that ends the line without its value is rejected the same way.
bool boneWords(const Words& w, BoneSource& bone, bool withSkeletonFields)
{
    if (w.size() < 2 || !toId(w[1], bone.name))
        return false;
    // The uid falls back to the name, and a later uid field overrides it, so this has to come
    // before the loop.
    bone.uid = bone.name;
    for (size_t i = 2; i < w.size(); ++i)
    {
        if (w[i] == "parent" && i + 1 < w.size())
            bone.parent = w[++i];
        else if (w[i] == "flags" && i + 1 < w.size())
        {
            u32 flags = 0;
            if (!toU32(w[++i], flags) || flags > 0xFF)
                return false;
            bone.flags = u8(flags);
        }
        else if (withSkeletonFields && w[i] == "uid" && i + 1 < w.size())
        {
            if (!toId(w[++i], bone.uid))
                return false;
        }
        else if (withSkeletonFields && w[i] == "points")
        {
            // Takes the rest of the line as point ids, so points has to be the last field: in
            // "bone a points 1 2 flags 3" the word flags is read as an id and the statement fails.
            for (++i; i < w.size(); ++i)
            {
                u32 id = 0;
                if (!toU32(w[i], id))
                    return false;
                bone.points.push_back(id);
            }
        }
        else
            return false;
    }
    return true;
}

// The index a bone reference names: "@<index>" or a bone name; -1 when none.
s32 boneReference(const std::vector<BoneSource>& bones, const std::string& word)
{
    if (word.size() > 1 && word[0] == '@')
    {
        // The upper bound is the last valid index: with three bones "@2" gives 2 and "@3" gives
        // -1. With no bones the range is 0 to -1, which holds no index. A lone "@" is too short
        // for this branch and is looked up as a name.
        s64 index = 0;
        return toS64(word.substr(1), 0, s64(bones.size()) - 1, index) ? s32(index) : -1;
    }
    StringID name;
    if (!toId(word, name))
        return -1;
    // With duplicate names the first bone wins; the later ones can still be reached by index.
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return s32(i);
    return -1;
}

// The bone list and rest pose of the sources; false on an unknown parent.
bool buildBones(const std::vector<BoneSource>& sources, vector<AnimBone>& bones, vector<AnimBoneDyn>& rest,
                std::string& error)
{
    bones.clear();
    rest.clear();
    // Both lists get their final size before the loop because m_BoneParent points into bones.
    // Appending to the list after this could move the elements and leave those pointers dangling.
    // Having all elements in place also lets a bone refer to a parent that comes later.
    bones.resize(u32(sources.size()));
    rest.resize(u32(sources.size()));
    for (size_t i = 0; i < sources.size(); ++i)
    {
        AnimBone& bone = bones[u32(i)];
        bone.m_Name = sources[i].name;
        bone.m_PatchFlags = sources[i].flags;
        bone.m_index = int(i);
        for (u32 id : sources[i].points)
            bone.m_patchPointLinkIds.push_back(id);
        rest[u32(i)] = sources[i].rest;
        if (sources[i].parent.empty())
            continue;
        const s32 parent = boneReference(sources, sources[i].parent);
        if (parent < 0)
        {
            // This message has no line number, since parents are resolved after eachStatement has
            // finished.
            error = "unknown parent " + sources[i].parent;
            return false;
        }
        bone.m_BoneParent = &bones[u32(parent)];
    }
    return true;
}

// Explicit entries for one lookup map. The flag is separate from the list so that a map stated to
// be empty (given with no entries) differs from one that was not mentioned and is to be derived.
struct KeySource
{
    bool given = false;
    std::vector<std::pair<u32, s32>> entries;
};

// Reads an id and a signed value starting at index from, and requires them to end the statement.
// For "key name foo 3" from is 2, so the statement must have four words.
bool keyWords(const Words& w, size_t from, KeySource& key)
{
    StringID id;
    s32 value = 0;
    if (w.size() != from + 2 || !toId(w[from], id) || !s32Word(w[from + 1], value))
        return false;
    key.given = true;
    key.entries.emplace_back(id.getId(), value);
    return true;
}

// Fills a map from the explicit entries, or, when there are none stated, maps each derived id to
// its position: ids {a, b} give a to 0 and b to 1. The two are not merged, so one key statement
// replaces the whole derived map, and a source that uses key statements must list each entry it
// wants.
template <typename T>
void fillKeys(KeyArray<T>& keys, const KeySource& given, const std::vector<u32>& derived)
{
    keys.clear();
    if (given.given)
    {
        // Entries go in by source order, and their values are not checked against the number of
        // elements they index.
        for (const auto& entry : given.entries)
            keys.setNewValue(entry.first, T(entry.second));
        return;
    }
    for (size_t i = 0; i < derived.size(); ++i)
        keys.setNewValue(derived[i], T(i));
}

// The key a map gives for `value`, or the invalid id.
StringID keyOfValue(const KeyArray<int>& keys, int value)
{
    for (u32 k = 0; k < keys.size(); ++k)
        if (keys.getAt(k) == value)
            return StringID(keys.getKeyAt(k));
    return StringID();
}

// Writes one line per entry in the map's own order. The caller's prefix ends with a space and
// selects the map the parser will fill. The cast to s64 gives the same number format whatever
// integer or enum type T is.
template <typename T>
std::string keyText(const char* prefix, const KeyArray<T>& keys)
{
    std::string s;
    for (u32 i = 0; i < keys.size(); ++i)
        s += std::string(prefix) + idText(StringID(keys.getKeyAt(i))) + " " + std::to_string(s64(keys.getAt(i))) + "\n";
    return s;
}

// The bone statements of a list; parents by index.
std::string bonesText(const vector<AnimBone>& bones, const vector<AnimBoneDyn>& rest, bool withPoints)
{
    std::string s;
    for (u32 i = 0; i < bones.size(); ++i)
    {
        const AnimBone& bone = bones[i];
        s += "bone " + idText(bone.m_Name);
        // The pointer is turned back into an index, and a negative result means no parent. Writing
        // "@index" instead of a name keeps the link exact when two bones share a name.
        const s32 parent = animElementIndex(bones, bone.m_BoneParent);
        if (parent >= 0)
            s += " parent @" + std::to_string(parent);
        if (bone.m_PatchFlags)
            s += " flags " + std::to_string(bone.m_PatchFlags);
        if (withPoints && !bone.m_patchPointLinkIds.empty())
        {
            s += " points";
            for (u32 id : bone.m_patchPointLinkIds)
                s += " " + std::to_string(id);
        }
        s += "\n";
        // The rest line must directly follow its bone, because the parsers apply it to the last
        // bone declared. A pose list shorter than the bone list just leaves the remaining bones
        // without one.
        if (i < rest.size())
            s += restText(rest[i]);
    }
    return s;
}

} // namespace

// Splits the source into lines, cuts each at the first '#', even inside a word, and passes the
// words to the callback. Lines left with no words are skipped, so a callback can read w[0] without
// a check. It stops at the first rejected statement.
bool eachStatement(const std::string& source, std::string& error, const std::function<bool(const Words&)>& statement)
{
    std::istringstream in(source);
    std::string text;
    int line = 0;
    while (std::getline(in, text))
    {
        ++line;
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream words(text);
        Words w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (!w.empty() && !statement(w))
        {
            error = "line " + std::to_string(line) + ": " + (error.empty() ? "bad statement" : error);
            return false;
        }
    }
    return true;
}

// Clears the skeleton, gathers the statements, then builds bones, maps and polylines. A rest
// applies to the last bone and a point to the last polyline, so either one is rejected before its
// owner exists. On failure the skeleton may be partly filled and should not be used.
bool parseSkeleton(const std::string& source, AnimSkeleton& skeleton, std::string& error)
{
    std::vector<BoneSource> bones;
    std::vector<std::pair<StringID, SafeArray<char>>> subs;
    std::vector<AnimPolyline> polylines;
    // Runs parallel to polylines: entry i holds the point names of polyline i, in point order, for
    // its name map.
    std::vector<std::vector<u32>> pointNames;
    KeySource nameKeys, uidKeys, subKeys, polylineKeys;
    // Separates a skeleton with an empty polyline bank from one with none. A polyline statement
    // turns it on, and the last statement that touches it decides, so nopolylines at the end drops
    // the polylines gathered before.
    bool polylineBank = false;
    skeleton.clear();
    const bool parsed = eachStatement(source, error, [&](const Words& w) {
        const std::string& key = w[0];
        if (key == "flushTime" && w.size() == 2)
        {
            char* end = nullptr;
            // Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" means 8. The check
            // on end rejects trailing characters.
            skeleton.m_flushTime = std::strtoull(w[1].c_str(), &end, 0);
            return *end == 0;
        }
        if (key == "bone")
        {
            bones.emplace_back();
            return boneWords(w, bones.back(), true);
        }
        if (key == "rest")
            return !bones.empty() && restWords(w, bones.back().rest);
        if (key == "subskeleton" && w.size() >= 2)
        {
            subs.emplace_back();
            if (!toId(w[1], subs.back().first))
                return false;
            for (size_t i = 2; i < w.size(); ++i)
            {
                u32 byte = 0;
                if (!toU32(w[i], byte) || byte > 0xFF)
                    return false;
                subs.back().second.push_back(char(byte));
            }
            return true;
        }
        if (key == "polyline" && w.size() >= 2)
        {
            polylines.emplace_back();
            pointNames.emplace_back();
            polylineBank = true;
            AnimPolyline& polyline = polylines.back();
            if (!toId(w[1], polyline.m_Name))
                return false;
            // Options come in word pairs after the name. A leftover word is not seen by this loop;
            // the parity test after it catches that: "polyline p loop 1" has four words and
            // passes, "polyline p loop" has three and fails.
            for (size_t i = 2; i + 1 < w.size(); i += 2)
            {
                u32 value = 0;
                if (!toU32(w[i + 1], value))
                    return false;
                if (w[i] == "loop")
                    polyline.m_isLooping = int(value);
                else if (w[i] == "type")
                    polyline.m_type = PolylineType(value);
                else
                    return false;
            }
            return w.size() % 2 == 0;
        }
        if (key == "point" && w.size() == 5 && !polylines.empty())
        {
            AnimPolylinePoint point;
            StringID name;
            if (!toId(w[1], name) || !toF32(w[2], point.m_PosLocal.m_x) || !toF32(w[3], point.m_PosLocal.m_y)
                || !toId(w[4], point.m_BoneUID))
                return false;
            polylines.back().m_PolylinePointList.push_back(point);
            pointNames.back().push_back(name.getId());
            return true;
        }
        if (key == "polylines" || key == "nopolylines")
        {
            polylineBank = key == "polylines";
            return w.size() == 1;
        }
        if (key == "key" && w.size() == 4)
        {
            if (w[1] == "name")
                return keyWords(w, 2, nameKeys);
            if (w[1] == "uid")
                return keyWords(w, 2, uidKeys);
            if (w[1] == "sub")
                return keyWords(w, 2, subKeys);
            if (w[1] == "polyline")
                return keyWords(w, 2, polylineKeys);
        }
        return false;
    });
    // The && matters: the bones are built only from a source that parsed completely, and a failure
    // in either step has already set error.
    if (!parsed || !buildBones(bones, skeleton.m_BonesCurFrame, skeleton.m_BonesTPauseDyn, error))
        return false;
    std::vector<u32> names, uids, subNames, polylineNames;
    for (const BoneSource& bone : bones)
    {
        names.push_back(bone.name.getId());
        // The bone objects get no uid of their own here; it lives on only as a key of m_UIDToBone.
        uids.push_back(bone.uid.getId());
    }
    for (const auto& sub : subs)
    {
        subNames.push_back(sub.first.getId());
        skeleton.m_SubSkeletonConfig.push_back(sub.second);
    }
    fillKeys(skeleton.m_NameToBone, nameKeys, names);
    fillKeys(skeleton.m_UIDToBone, uidKeys, uids);
    fillKeys(skeleton.m_NameToSubSkeleton, subKeys, subNames);
    if (polylineBank)
    {
        skeleton.m_PolylineBank = new (MemoryId::mId_Animation) AnimPolylineBank();
        for (size_t i = 0; i < polylines.size(); ++i)
        {
            // A default KeySource has no explicit entries, so point names are always mapped to
            // their position in the polyline. The map is filled before the polyline is added to
            // the bank so that the bank's entry includes it.
            fillKeys(polylines[i].m_NameToPolylinePoint, KeySource(), pointNames[i]);
            skeleton.m_PolylineBank->m_PolylineList.push_back(polylines[i]);
            polylineNames.push_back(polylines[i].m_Name.getId());
        }
        fillKeys(skeleton.m_PolylineBank->m_NameToPolyline, polylineKeys, polylineNames);
    }
    return true;
}

// Gathers templates with their bones, points and patches, then builds the engine objects and links
// them by pointer. Point-to-bone references may look ahead, since they are resolved after the
// whole source is read, but a patch may use only points declared above it. On failure the bank may
// hold partly built templates.
bool parsePatchBank(const std::string& source, AnimPatchBank& bank, std::string& error)
{
    struct PointSource
    {
        AnimPatchPoint point;
        std::string bone;
        bool explicitIndex = false;
    };
    struct TemplateSource
    {
        StringID name;
        std::vector<BoneSource> bones;
        std::vector<PointSource> points;
        std::vector<std::vector<u32>> patches;
        KeySource boneKeys;
    };
    std::vector<TemplateSource> templates;
    KeySource templateKeys;
    bank.clear();
    const bool parsed = eachStatement(source, error, [&](const Words& w) {
        const std::string& key = w[0];
        if (key == "ratio" && w.size() == 2)
            return toF32(w[1], bank.m_Ratio);
        if (key == "template" && w.size() == 2)
        {
            templates.emplace_back();
            return toId(w[1], templates.back().name);
        }
        if (key == "key" && w.size() == 4 && w[1] == "template")
            return keyWords(w, 2, templateKeys);
        // Statements above this line concern the bank as a whole and may come first; those below
        // belong to the last template and need one.
        if (templates.empty())
            return false;
        TemplateSource& t = templates.back();
        if (key == "bone")
        {
            t.bones.emplace_back();
            return boneWords(w, t.bones.back(), false);
        }
        if (key == "rest")
            return !t.bones.empty() && restWords(w, t.bones.back().rest);
        if (key == "point" && (w.size() == 10 || w.size() == 12))
        {
            PointSource p;
            f32 f[8] = {};
            // Words 1 to 4 are the UV position and normal, word 5 the bone, and words 6 to 9 the
            // position and normal in m_mainRefs. The second call writes from f[4] on.
            if (!floatWords(w, 1, 4, f) || !floatWords(w, 6, 4, f + 4))
                return false;
            p.point.m_PosUV = Vec2d(f[0], f[1]);
            p.point.m_NormaleUV = Vec2d(f[2], f[3]);
            p.point.m_mainRefs.m_Pos = Vec2d(f[4], f[5]);
            p.point.m_mainRefs.m_Normale = Vec2d(f[6], f[7]);
            p.bone = w[5];
            // Defaults to the point's position in its template; an index suffix replaces it. Patch
            // statements still refer to points by position, whatever this value is.
            p.point.m_Index = u32(t.points.size());
            if (w.size() == 12)
            {
                if (w[10] != "index" || !toU32(w[11], p.point.m_Index))
                    return false;
                p.explicitIndex = true;
            }
            t.points.push_back(p);
            return true;
        }
        // Two to four point indices after the keyword, so three to five words.
        if (key == "patch" && w.size() >= 3 && w.size() <= 5)
        {
            t.patches.emplace_back();
            for (size_t i = 1; i < w.size(); ++i)
            {
                u32 index = 0;
                if (!toU32(w[i], index) || index >= t.points.size())
                    return false;
                t.patches.back().push_back(index);
            }
            return true;
        }
        if (key == "key" && w.size() == 4 && w[1] == "bone")
            return keyWords(w, 2, t.boneKeys);
        return false;
    });
    if (!parsed)
        return false;
    std::vector<u32> templateNames;
    for (u32 ti = 0; ti < templates.size(); ++ti)
    {
        const TemplateSource& source = templates[ti];
        AnimTemplate* t = new (MemoryId::mId_Animation) AnimTemplate();
        // Added to the bank before it is filled, so when a step below fails the template can still
        // be reached through the bank.
        bank.m_templateList.push_back(t);
        templateNames.push_back(source.name.getId());
        if (!buildBones(source.bones, t->m_BonesCurFrame, t->m_BonesCurFrameDyn, error))
            return false;
        std::vector<u32> boneNames;
        for (const BoneSource& bone : source.bones)
            boneNames.push_back(bone.name.getId());
        fillKeys(t->m_NameToBone, source.boneKeys, boneNames);
        // Sized once, before the loops take addresses of its elements. Bones and patches keep
        // pointers into this list, so it must not grow afterwards.
        t->m_PatchPoints.resize(u32(source.points.size()));
        for (u32 i = 0; i < source.points.size(); ++i)
        {
            const s32 bone = boneReference(source.bones, source.points[i].bone);
            if (bone < 0)
            {
                error = "unknown bone " + source.points[i].bone;
                return false;
            }
            t->m_PatchPoints[i] = source.points[i].point;
            t->m_PatchPoints[i].m_mainRefs.m_BonePtr = &t->m_BonesCurFrame[u32(bone)];
            // Links the other direction too: the point knows its bone, and the bone lists its
            // points in declaration order.
            t->m_BonesCurFrame[u32(bone)].m_PatchPointsPtr.push_back(&t->m_PatchPoints[i]);
        }
        for (const std::vector<u32>& indices : source.patches)
        {
            AnimPatch patch;
            // Stores the address of the caller's bank, so the patches are valid only while that
            // object stays where it is.
            patch.m_PatchBankPtr = &bank;
            patch.m_TemplateIdx = ti;
            patch.m_nbPatchPoints = u8(indices.size());
            for (size_t i = 0; i < indices.size(); ++i)
                patch.m_AnimPatchPoints[i] = &t->m_PatchPoints[indices[i]];
            t->m_Patch.push_back(patch);
        }
    }
    fillKeys(bank.m_NameToTemplate, templateKeys, templateNames);
    return true;
}

// Writes straight into mesh while reading, without clearing it, so the caller passes an empty one,
// as cookMeshVertex does. Frames belong to the last anim statement. After a failure the mesh keeps
// what was read up to that point.
bool parseMeshVertex(const std::string& source, AnimMeshVertex& mesh, std::string& error)
{
    KeySource keys;
    std::vector<u32> names;
    const bool parsed = eachStatement(source, error, [&](const Words& w) {
        const std::string& key = w[0];
        f32 f[8] = {};
        if (key == "anim" && w.size() == 2)
        {
            StringID name;
            if (!toId(w[1], name))
                return false;
            names.push_back(name.getId());
            mesh.m_frameIndexToMeshDataByAnim.push_back(vector<FrameMeshInfo>());
            return true;
        }
        if (key == "frame" && w.size() == 3 && !mesh.m_frameIndexToMeshDataByAnim.empty())
        {
            FrameMeshInfo info;
            if (!toU32(w[1], info.m_patchIndex) || !toU32(w[2], info.m_nbPatchs))
                return false;
            mesh.m_frameIndexToMeshDataByAnim.back().push_back(info);
            return true;
        }
        // floatWords tolerates extra words, so the size test after it is what rejects a fifth
        // number.
        if (key == "box" && floatWords(w, 1, 4, f) && w.size() == 5)
        {
            mesh.m_animAABB.push_back(AABB(Vec2d(f[0], f[1]), Vec2d(f[2], f[3])));
            return true;
        }
        if (key == "uvdata" || key == "redirect")
        {
            vector<u32> values;
            for (size_t i = 1; i < w.size(); ++i)
            {
                u32 v = 0;
                if (!toU32(w[i], v))
                    return false;
                values.push_back(v);
            }
            // Each redirect line forms a table of its own, possibly empty, while the values of
            // several uvdata lines are joined into one list.
            if (key == "redirect")
                mesh.m_uvIndexRedirect.push_back(values);
            else
                for (u32 v : values)
                    mesh.m_uvIndexToUVData.push_back(v);
            return true;
        }
        if (key == "uv" && w.size() == 3 && floatWords(w, 1, 2, f))
        {
            mesh.m_uvList.push_back(Vec2d(f[0], f[1]));
            return true;
        }
        if (key == "patch" && w.size() == 11)
        {
            PatchData patch;
            u32 uv = 0, alpha = 0;
            // The UV index and the alpha word are stored in 16 bits, so values above 65535 are
            // refused rather than truncated.
            if (!toU32(w[1], uv) || uv > 0xFFFF || !toU32(w[2], alpha) || alpha > 0xFFFF || !floatWords(w, 3, 8, f))
                return false;
            patch.m_uvIndex = u16(uv);
            patch.m_alphaBeginEnd = u16(alpha);
            // Corners are stored as x, y pairs: corner 2 takes f[4] and f[5].
            for (u32 i = 0; i < 4; ++i)
                patch.m_points[i] = Vec2d(f[2 * i], f[2 * i + 1]);
            mesh.m_patchList.push_back(patch);
            return true;
        }
        // Assigns and returns true at once: the map counts as given but has no entries, so
        // fillKeys leaves it empty instead of deriving it from the animation names.
        if (key == "nokeys" && w.size() == 1)
            return keys.given = true;
        if (key == "key" && w.size() == 3)
        {
            StringID id;
            u32 value = 0;
            if (!toId(w[1], id) || !toU32(w[2], value))
                return false;
            keys.given = true;
            // The value is read as unsigned and carried through s32, so 4294967295 is held as -1
            // here and becomes the same bits again if the map's value type is u32.
            keys.entries.emplace_back(id.getId(), s32(value));
            return true;
        }
        return false;
    });
    if (!parsed)
        return false;
    fillKeys(mesh.m_animToIndex, keys, names);
    return true;
}

bool writeSkeleton(AnimSkeleton& skeleton, std::vector<u8>& out)
{
    return writeData(skeleton, out);
}

bool writePatchBank(AnimPatchBank& bank, std::vector<u8>& out)
{
    return writeData(bank, out);
}

bool writeMeshVertex(AnimMeshVertex& mesh, std::vector<u8>& out)
{
    return writeData(mesh, out);
}

// A parse failure returns with the parser's own message in error; only a failed write sets the
// message here. The skeleton is local, so only the bytes in out remain.
bool cookSkeleton(const std::string& source, std::vector<u8>& out, std::string& error)
{
    AnimSkeleton skeleton;
    if (!parseSkeleton(source, skeleton, error))
        return false;
    if (writeSkeleton(skeleton, out))
        return true;
    error = "the skeleton could not be written";
    return false;
}

bool cookPatchBank(const std::string& source, std::vector<u8>& out, std::string& error)
{
    AnimPatchBank bank;
    if (!parsePatchBank(source, bank, error))
        return false;
    if (writePatchBank(bank, out))
        return true;
    error = "the patch bank could not be written";
    return false;
}

bool cookMeshVertex(const std::string& source, std::vector<u8>& out, std::string& error)
{
    AnimMeshVertex mesh;
    if (!parseMeshVertex(source, mesh, error))
        return false;
    if (writeMeshVertex(mesh, out))
        return true;
    error = "the baked mesh could not be written";
    return false;
}

bool readSkeleton(const u8* data, u32 size, AnimSkeleton& skeleton)
{
    return skeleton.readFromMemory(data, size, 0);
}

bool readPatchBank(const u8* data, u32 size, AnimPatchBank& bank)
{
    return bank.readFromMemory(data, size, 0);
}

bool readMeshVertex(const u8* data, u32 size, AnimMeshVertex& mesh)
{
    return mesh.readFromMemory(data, size, 0);
}

// Prints statements in an order parseSkeleton can take: owners before their rest and point lines.
// The uids are not printed with the bones; they appear as key uid lines.
std::string describeSkeleton(const AnimSkeleton& skeleton)
{
    std::string s = "# skeleton\nflushTime " + std::to_string(skeleton.m_flushTime) + "\n";
    s += bonesText(skeleton.m_BonesCurFrame, skeleton.m_BonesTPauseDyn, true);
    for (u32 i = 0; i < skeleton.m_SubSkeletonConfig.size(); ++i)
    {
        // A configuration does not hold its own name, so the name is searched in the map by index.
        s += "subskeleton " + idText(keyOfValue(skeleton.m_NameToSubSkeleton, int(i)));
        for (char c : skeleton.m_SubSkeletonConfig[i])
            s += " " + std::to_string(u32(u8(c)));
        s += "\n";
    }
    if (const AnimPolylineBank* bank = skeleton.m_PolylineBank)
    {
        // Written even when the bank has no polylines, so that an empty bank is not read back as a
        // missing one.
        s += "polylines\n";
        for (const AnimPolyline& polyline : bank->m_PolylineList)
        {
            s += "polyline " + idText(polyline.m_Name) + " loop " + std::to_string(polyline.m_isLooping) + " type "
                 + std::to_string(u32(polyline.m_type)) + "\n";
            for (u32 i = 0; i < polyline.m_PolylinePointList.size(); ++i)
            {
                const AnimPolylinePoint& point = polyline.m_PolylinePointList[i];
                // Point names exist only in the map, and are taken from the key at the same
                // position. A map shorter than the point list gives the invalid id for the rest.
                const u32 name = i < polyline.m_NameToPolylinePoint.size() ? polyline.m_NameToPolylinePoint.getKeyAt(i)
                                                                           : StringID::InvalidId;
                s += "point " + idText(StringID(name)) + " " + floatText(point.m_PosLocal.m_x) + " "
                     + floatText(point.m_PosLocal.m_y) + " " + idText(point.m_BoneUID) + "\n";
            }
        }
        s += keyText("key polyline ", bank->m_NameToPolyline);
    }
    s += keyText("key name ", skeleton.m_NameToBone);
    s += keyText("key uid ", skeleton.m_UIDToBone);
    s += keyText("key sub ", skeleton.m_NameToSubSkeleton);
    return s;
}

// Prints each template as bones, then points, then patches. Patches must come last because the
// parser accepts only indices of points it has already read.
std::string describePatchBank(const AnimPatchBank& bank)
{
    std::string s = "# patch bank\nratio " + floatText(bank.m_Ratio) + "\n";
    for (u32 ti = 0; ti < bank.m_templateList.size(); ++ti)
    {
        const AnimTemplate& t = *bank.m_templateList[ti];
        s += "template " + idText(keyOfValue(bank.m_NameToTemplate, int(ti))) + "\n";
        s += bonesText(t.m_BonesCurFrame, t.m_BonesCurFrameDyn, false);
        for (u32 i = 0; i < t.m_PatchPoints.size(); ++i)
        {
            const AnimPatchPoint& p = t.m_PatchPoints[i];
            s += "point " + floatText(p.m_PosUV.m_x) + " " + floatText(p.m_PosUV.m_y) + " " + floatText(p.m_NormaleUV.m_x)
                 + " " + floatText(p.m_NormaleUV.m_y) + " @"
                 + std::to_string(animElementIndex(t.m_BonesCurFrame, p.m_mainRefs.m_BonePtr)) + " "
                 + floatText(p.m_mainRefs.m_Pos.m_x) + " " + floatText(p.m_mainRefs.m_Pos.m_y) + " "
                 + floatText(p.m_mainRefs.m_Normale.m_x) + " " + floatText(p.m_mainRefs.m_Normale.m_y);
            // Written only when it differs from the position, which is what the parser assumes by
            // default.
            if (p.m_Index != i)
                s += " index " + std::to_string(p.m_Index);
            s += "\n";
        }
        for (const AnimPatch& patch : t.m_Patch)
        {
            s += "patch";
            // The second bound keeps the loop inside the fixed point array when the stored count
            // is larger than it.
            for (u8 i = 0; i < patch.m_nbPatchPoints && i < AnimPatch::MaxPoints; ++i)
                s += " " + std::to_string(animElementIndex(t.m_PatchPoints, patch.m_AnimPatchPoints[i]));
            s += "\n";
        }
        s += keyText("key bone ", t.m_NameToBone);
    }
    s += keyText("key template ", bank.m_NameToTemplate);
    return s;
}

// Animations are printed under their number, not their name. Those numbers do not end up in the
// map, because the key lines or the nokeys line at the end replace the derived entries.
std::string describeMeshVertex(const AnimMeshVertex& mesh)
{
    std::string s = "# baked mesh\n";
    for (u32 a = 0; a < mesh.m_frameIndexToMeshDataByAnim.size(); ++a)
    {
        s += "anim " + std::to_string(a) + "\n";
        for (const FrameMeshInfo& frame : mesh.m_frameIndexToMeshDataByAnim[a])
            s += "frame " + std::to_string(frame.m_patchIndex) + " " + std::to_string(frame.m_nbPatchs) + "\n";
    }
    for (const AABB& box : mesh.m_animAABB)
        s += "box " + floatText(box.getMin().m_x) + " " + floatText(box.getMin().m_y) + " " + floatText(box.getMax().m_x)
             + " " + floatText(box.getMax().m_y) + "\n";
    // An empty list needs no line, whereas an empty redirect table below still gets one, since
    // dropping it would shift the index of the tables after it.
    if (!mesh.m_uvIndexToUVData.empty())
    {
        s += "uvdata";
        for (u32 v : mesh.m_uvIndexToUVData)
            s += " " + std::to_string(v);
        s += "\n";
    }
    for (const vector<u32>& table : mesh.m_uvIndexRedirect)
    {
        s += "redirect";
        for (u32 v : table)
            s += " " + std::to_string(v);
        s += "\n";
    }
    for (const Vec2d& uv : mesh.m_uvList)
        s += "uv " + floatText(uv.m_x) + " " + floatText(uv.m_y) + "\n";
    for (const PatchData& patch : mesh.m_patchList)
    {
        s += "patch " + std::to_string(patch.m_uvIndex) + " " + std::to_string(patch.m_alphaBeginEnd);
        for (const Vec2d& corner : patch.m_points)
            s += " " + floatText(corner.m_x) + " " + floatText(corner.m_y);
        s += "\n";
    }
    for (u32 i = 0; i < mesh.m_animToIndex.size(); ++i)
        s += "key " + idText(StringID(mesh.m_animToIndex.getKeyAt(i))) + " " + std::to_string(mesh.m_animToIndex.getAt(i))
             + "\n";
    // No key statement: the empty map is not derived from the animations.
    if (mesh.m_animToIndex.size() == 0 && mesh.m_frameIndexToMeshDataByAnim.size() != 0)
        s += "nokeys\n";
    return s;
}

} // namespace QANTools
