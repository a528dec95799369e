/*
 * Cooks animation clips, skeletons and meshes from line-based text to bytes, and prints each of
 * them back as statements of the same form. Each parser clears its target, then matches every
 * statement by keyword and word count and fills the object as it goes. Nested records join the
 * latest parent of their kind, so a property must come before its keys, an element before its
 * triangles and a skin before its points. The cook functions share one parse-then-write path, and
 * the describe functions keep the nesting order that the parsers need. Clips and skeletons also
 * carry a byte blob, given in hex or built as a bare header from a joint count.
 */
#include "AnimCook3D.h"

#include "AnimCookModels.h"
#include "AnimCookText.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/MemoryId.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/animation3D/Skeleton3D.h"

#include <cstring>
#include <functional>
#include <sstream>

using namespace QAN;

namespace QANTools
{

namespace
{

using Matrix44 = SIMDSoftware::simd::Matrix44;

// Accepts the signed and the unsigned 32-bit range together, in decimal, 0x hex or octal, so the
// same reader serves both kinds of field.
bool toS32(const std::string& word, s32& value)
{
    // Without this test an empty word would pass as 0, since strtoll stops at once on the
    // terminating zero that the check below looks for.
    if (word.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (*end != 0 || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return false;
    // Going through u32 keeps the low 32 bits: 0xFFFFFFFF and -1 both end up as -1.
    value = s32(u32(v));
    return true;
}

// Shares the range of toS32, so -1 is accepted and gives 0xFFFFFFFF.
bool toU32Word(const std::string& word, u32& value)
{
    s32 v = 0;
    if (!toS32(word, v))
        return false;
    value = u32(v);
    return true;
}

// A matrix from words[at...]: `translate x y z` or sixteen floats; nothing
// left means identity.
bool matrixWords(const Words& w, size_t at, Matrix44& m)
{
    // Callers make sure that w has at least `at` words, so w[at] exists once the equal case below
    // is ruled out. The identity also supplies the rest of the matrix for the translate form.
    m = Matrix44::identity();
    if (w.size() == at)
        return true;
    if (w[at] == "translate" && w.size() == at + 4)
    {
        f32 x, y, z;
        if (!toF32(w[at + 1], x) || !toF32(w[at + 2], y) || !toF32(w[at + 3], z))
            return false;
        m.setT(SIMDSoftware::simd::loadXYZW(x, y, z, 1.0f));
        return true;
    }
    if (w.size() != at + 16)
        return false;
    for (u32 i = 0; i < 16; ++i)
        if (!toF32(w[at + i], m.m_lines[i / 4].m_F[i % 4]))
            return false;
    return true;
}

// Each number has a space in front, so the text can follow another word directly. The
// sixteen-float form is used even for a matrix that was given as translate or left out.
std::string matrixText(const Matrix44& m)
{
    std::string text;
    for (u32 i = 0; i < 16; ++i)
        text += " " + floatText(m.m_lines[i / 4].m_F[i % 4]);
    return text;
}

// Header-only blob: the joint count at `jointsAt`, the header size word at
// 12 for a pose blob.
bool jointsBlob(const std::string& word, u32 headerBytes, u32 jointsAt, bool pose, Animation3DBlob& blob, u32 category)
{
    u32 joints = 0;
    // The joint count is written as two bytes, so a larger number is refused instead of being cut.
    if (!toU32Word(word, joints) || joints > 0xFFFF)
        return false;
    // Bytes not set below stay 0. headerBytes must reach past the size field and the two bytes at
    // jointsAt, since the writes are not checked against it.
    std::vector<u8> bytes(headerBytes, 0);
    if (pose)
    {
        // Sizes and counts are stored high byte first. The pose header holds its size in 16 bits
        // here, while the other kind uses 32 bits at offset 4.
        bytes[12] = u8(headerBytes >> 8);
        bytes[13] = u8(headerBytes);
    }
    else
    {
        // sizeTotal
        bytes[4] = u8(headerBytes >> 24);
        bytes[5] = u8(headerBytes >> 16);
        bytes[6] = u8(headerBytes >> 8);
        bytes[7] = u8(headerBytes);
    }
    // 300 joints are 0x012C and are stored as 0x01, 0x2C.
    bytes[jointsAt] = u8(joints >> 8);
    bytes[jointsAt + 1] = u8(joints);
    return blob.assign(bytes.data(), u32(bytes.size()), category);
}

bool hexBlob(const std::string& hex, Animation3DBlob& blob, u32 category)
{
    // Two digits make one byte, so an odd length means half a byte is absent.
    if (hex.size() % 2 != 0)
        return false;
    std::vector<u8> bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        // The conversion must use up both characters; "1f" gives 31, while "1g" stops at the g and
        // is refused.
        if (*end != 0)
            return false;
        bytes.push_back(u8(v));
    }
    return blob.assign(bytes.data(), u32(bytes.size()), category);
}

// Prints the high four bits and then the low four, so 0x2A becomes "2a", the digit order hexBlob()
// reads. The line break is included.
std::string blobText(const Animation3DBlob& blob)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "blob ";
    for (u32 i = 0; i < blob.size(); ++i)
    {
        text += digits[blob.data()[i] >> 4];
        text += digits[blob.data()[i] & 15];
    }
    return text + "\n";
}

// T must be named by the caller because the arguments do not reveal it. A parse failure keeps the
// parser's own message; `what` is used just for a failed write.
template <typename T, typename Parse, typename Write>
bool cookWith(const std::string& source, std::vector<u8>& out, std::string& error, Parse parse, Write write, const char* what)
{
    T data;
    if (!parse(source, data, error))
        return false;
    if (write(data, out))
        return true;
    error = std::string("the ") + what + " could not be written";
    return false;
}

// The position of a word in these tables is the value stored in the data, so reordering them
// changes what is cooked. The lengths 3, 4 and 2 are written out at the calls to enumWord() and
// enumText() and must follow any change here.
const char* const PropertyTypes[] = {"int", "bool", "float"};
const char* const EventTypes[] = {"none", "ai", "fx", "anim"};
const char* const Interpolations[] = {"constant", "linear"};

// A name of the table or a number.
bool enumWord(const std::string& word, const char* const* names, u32 count, u32& value)
{
    for (u32 i = 0; i < count; ++i)
    {
        if (word == names[i])
        {
            value = i;
            return true;
        }
    }
    // Checked after the table and before numbers. enumText() prints 0xFFFFFFFF as this word, so it
    // survives a round trip.
    if (word == "invalid")
    {
        value = 0xFFFFFFFFu;
        return true;
    }
    return toU32Word(word, value);
}

// A value outside the table is printed as a number, which enumWord() reads back: 7 becomes "7" and
// then 7 again.
std::string enumText(u32 value, const char* const* names, u32 count)
{
    if (value < count)
        return names[value];
    if (value == 0xFFFFFFFFu)
        return "invalid";
    return std::to_string(value);
}

} // namespace

bool parseAnimation3D(const std::string& source, Animation3D& clip, std::string& error)
{
    clip.clear();
    // A known keyword with the wrong number of words matches none of the branches and ends at the
    // final return false, just like an unknown keyword.
    return eachStatement(source, error, [&](const Words& w) {
        const std::string& key = w[0];
        if (key == "name" && w.size() == 2)
            return toId(w[1], clip.m_Name);
        if (key == "type" && w.size() == 2)
            return toS32(w[1], clip.m_Type);
        if (key == "frequency" && w.size() == 2)
            return toS32(w[1], clip.m_Frequency);
        if (key == "frames" && w.size() == 3)
            return toS32(w[1], clip.m_StartFrame) && toS32(w[2], clip.m_StopFrame);
        if (key == "bone" && w.size() == 2)
        {
            // The record is added first and filled in place, so a refused line can leave an
            // incomplete entry in the clip. The other parsers below build several of their records
            // the same way.
            clip.m_ListBones.push_back(Animation3D::Bone());
            return toId(w[1], clip.m_ListBones.back().m_Name);
        }
        if (key == "property" && w.size() == 4)
        {
            clip.m_ListUserProperty.push_back(Animation3D::UserProperty());
            Animation3D::UserProperty& p = clip.m_ListUserProperty.back();
            return toId(w[1], p.m_Name) && enumWord(w[2], PropertyTypes, 3, p.m_type) &&
                   enumWord(w[3], EventTypes, 4, p.m_event);
        }
        if (key == "key" && w.size() == 4 && !clip.m_ListUserProperty.empty())
        {
            Animation3D::UserProperty& p = clip.m_ListUserProperty.back();
            Animation3D::UserPropertyKey k;
            if (!toS32(w[1], k.m_frame) || !enumWord(w[2], Interpolations, 2, k.m_interpolation))
                return false;
            // The value word is read according to the type of the property above it, so int and
            // bool properties take whole numbers and "0.5" is refused for them.
            const bool ok = p.m_type == Animation3D::UserPropertyType_Float ? toF32(w[3], k.m_float) : toS32(w[3], k.m_int);
            p.m_keys.push_back(k);
            return ok;
        }
        // joints and blob fill the same m_edgeAnimation: one makes a header with no further data,
        // the other takes the complete bytes.
        if (key == "joints" && w.size() == 2)
            return jointsBlob(w[1], AnimPoseBlobHeader::HeaderBytes, AnimPoseBlobHeader::NumJointsOffset, true,
                              clip.m_edgeAnimation, MemoryId::mId_Animation);
        if (key == "blob" && w.size() == 2)
            return hexBlob(w[1], clip.m_edgeAnimation, MemoryId::mId_Animation);
        return false;
    });
}

bool parseSkeleton3D(const std::string& source, Skeleton3D& skeleton, std::string& error)
{
    skeleton.clear();
    return eachStatement(source, error, [&](const Words& w) {
        const std::string& key = w[0];
        // The matrix is optional. Words from index 3 on go to matrixWords(), which takes none, a
        // translate with three numbers, or sixteen floats. The father is read as signed, so -1 is
        // possible.
        if (key == "bone" && w.size() >= 3)
        {
            skeleton.m_ListBones.push_back(Skeleton3D::Bone());
            Skeleton3D::Bone& bone = skeleton.m_ListBones.back();
            return toId(w[1], bone.m_Name) && toS32(w[2], bone.m_Father) && matrixWords(w, 3, bone.m_Matrix);
        }
        if (key == "pline" && w.size() >= 2)
        {
            skeleton.m_ListPlines.push_back(Skeleton3D::Pline());
            Skeleton3D::Pline& pline = skeleton.m_ListPlines.back();
            if (!toId(w[1], pline.m_Name))
                return false;
            for (size_t i = 2; i < w.size(); ++i)
            {
                s32 index = 0;
                if (!toS32(w[i], index))
                    return false;
                pline.m_BoneIndex.push_back(index);
            }
            return true;
        }
        // Passing false selects the 32-bit size field at offset 4, unlike the pose header used for
        // clips.
        if (key == "joints" && w.size() == 2)
            return jointsBlob(w[1], SkeletonBlobHeader::HeaderBytes, SkeletonBlobHeader::NumJointsOffset, false,
                              skeleton.m_edgeSkeleton, MemoryId::mId_Mesh);
        if (key == "blob" && w.size() == 2)
            return hexBlob(w[1], skeleton.m_edgeSkeleton, MemoryId::mId_Mesh);
        return false;
    });
}

bool parseMesh3D(const std::string& source, Mesh3D& mesh, std::string& error)
{
    mesh.clear();
    return eachStatement(source, error, [&](const Words& w) {
        const std::string& key = w[0];
        if ((key == "vertex" || key == "normal") && w.size() == 4)
        {
            Vec3d v;
            if (!toF32(w[1], v.m_x) || !toF32(w[2], v.m_y) || !toF32(w[3], v.m_z))
                return false;
            (key == "vertex" ? mesh.m_ListVertex : mesh.m_ListNormal).push_back(v);
            return true;
        }
        if (key == "uv" && w.size() == 3)
        {
            Vec2d uv;
            if (!toF32(w[1], uv.m_x) || !toF32(w[2], uv.m_y))
                return false;
            mesh.m_ListUV1.push_back(uv);
            return true;
        }
        if (key == "element" && w.size() == 2)
        {
            mesh.m_ListElement.push_back(Mesh3D::Element());
            return toS32(w[1], mesh.m_ListElement.back().m_MaterialID);
        }
        // Twelve indices follow the keyword, and at least one element must exist to receive the
        // triangle.
        if (key == "triangle" && w.size() == 13 && !mesh.m_ListElement.empty())
        {
            Mesh3D::Triangle t;
            // The indices come in groups of three: vertex, normal, UV, then VB index. For i = 7
            // the target is fields[2][1], the second UV index. describeMesh3D() uses the same
            // table, so both must change together.
            u32* fields[4] = {t.m_Vertex, t.m_Normal, t.m_UV1, t.m_VBIndex};
            for (u32 i = 0; i < 12; ++i)
                if (!toU32Word(w[1 + i], fields[i / 3][i % 3]))
                    return false;
            mesh.m_ListElement.back().m_ListTriangles.push_back(t);
            return true;
        }
        if (key == "unique" && w.size() == 3)
        {
            Mesh3D::UniqueVertex u;
            if (!toU32Word(w[1], u.m_Vertex) || !toU32Word(w[2], u.m_UV))
                return false;
            mesh.m_listUniqueVertex.push_back(u);
            return true;
        }
        if (key == "skin" && w.size() >= 3)
        {
            mesh.m_SkinElements.push_back(Mesh3D::SkinElement());
            Mesh3D::SkinElement& skin = mesh.m_SkinElements.back();
            return toU32Word(w[1], skin.m_MatrixIndex) && toId(w[2], skin.m_MatrixName) &&
                   matrixWords(w, 3, skin.m_MatrixFlash);
        }
        // Points belong to the latest skin line, and one before any skin is refused.
        if (key == "point" && w.size() == 3 && !mesh.m_SkinElements.empty())
        {
            Mesh3D::IndexWeight point;
            if (!toU32Word(w[1], point.m_Index) || !toF32(w[2], point.m_Weight))
                return false;
            mesh.m_SkinElements.back().m_Point.push_back(point);
            return true;
        }
        return false;
    });
}

// These give each type a named function that cookWith() can take as its write argument.
bool writeAnimation3D(Animation3D& clip, std::vector<u8>& out) { return writeData(clip, out); }
bool writeSkeleton3D(Skeleton3D& skeleton, std::vector<u8>& out) { return writeData(skeleton, out); }
bool writeMesh3D(Mesh3D& mesh, std::vector<u8>& out) { return writeData(mesh, out); }

bool cookAnimation3D(const std::string& source, std::vector<u8>& out, std::string& error)
{
    return cookWith<Animation3D>(source, out, error, parseAnimation3D, writeAnimation3D, "clip");
}

bool cookSkeleton3D(const std::string& source, std::vector<u8>& out, std::string& error)
{
    return cookWith<Skeleton3D>(source, out, error, parseSkeleton3D, writeSkeleton3D, "skeleton");
}

bool cookMesh3D(const std::string& source, std::vector<u8>& out, std::string& error)
{
    return cookWith<Mesh3D>(source, out, error, parseMesh3D, writeMesh3D, "mesh");
}

std::string describeAnimation3D(const Animation3D& clip)
{
    std::string text = "name " + idText(clip.m_Name) + "\ntype " + std::to_string(clip.m_Type) + "\nfrequency " +
                       std::to_string(clip.m_Frequency) + "\nframes " + std::to_string(clip.m_StartFrame) + " " +
                       std::to_string(clip.m_StopFrame) + "\n";
    for (const Animation3D::Bone& bone : clip.m_ListBones)
        text += "bone " + idText(bone.m_Name) + "\n";
    for (const Animation3D::UserProperty& p : clip.m_ListUserProperty)
    {
        text += "property " + idText(p.m_Name) + " " + enumText(p.m_type, PropertyTypes, 3) + " " +
                enumText(p.m_event, EventTypes, 4) + "\n";
        // Keys are printed directly under their property because the parser attaches them to the
        // last one it has read.
        for (const Animation3D::UserPropertyKey& k : p.m_keys)
        {
            // This must be the same type test as in parseAnimation3D(), or a value would be
            // printed from a field the parser did not fill.
            const std::string value = p.m_type == Animation3D::UserPropertyType_Float ? floatText(k.m_float)
                                                                                      : std::to_string(k.m_int);
            text += "key " + std::to_string(k.m_frame) + " " + enumText(k.m_interpolation, Interpolations, 2) + " " +
                    value + "\n";
        }
    }
    // An empty blob prints no line, since "blob" without digits would have one word and be
    // refused. A header made by a joints line is printed as blob hex.
    if (!clip.m_edgeAnimation.empty())
        text += blobText(clip.m_edgeAnimation);
    return text;
}

std::string describeSkeleton3D(const Skeleton3D& skeleton)
{
    std::string text;
    // No space is added before the matrix because matrixText() begins with one.
    for (const Skeleton3D::Bone& bone : skeleton.m_ListBones)
        text += "bone " + idText(bone.m_Name) + " " + std::to_string(bone.m_Father) + matrixText(bone.m_Matrix) + "\n";
    for (const Skeleton3D::Pline& pline : skeleton.m_ListPlines)
    {
        text += "pline " + idText(pline.m_Name);
        for (s32 index : pline.m_BoneIndex)
            text += " " + std::to_string(index);
        text += "\n";
    }
    if (!skeleton.m_edgeSkeleton.empty())
        text += blobText(skeleton.m_edgeSkeleton);
    return text;
}

std::string describeMesh3D(const Mesh3D& mesh)
{
    std::string text;
    for (const Vec3d& v : mesh.m_ListVertex)
        text += "vertex " + floatText(v.m_x) + " " + floatText(v.m_y) + " " + floatText(v.m_z) + "\n";
    for (const Vec3d& v : mesh.m_ListNormal)
        text += "normal " + floatText(v.m_x) + " " + floatText(v.m_y) + " " + floatText(v.m_z) + "\n";
    for (const Vec2d& uv : mesh.m_ListUV1)
        text += "uv " + floatText(uv.m_x) + " " + floatText(uv.m_y) + "\n";
    // Each element is followed by its own triangles, so their grouping by material survives a
    // round trip.
    for (const Mesh3D::Element& element : mesh.m_ListElement)
    {
        text += "element " + std::to_string(element.m_MaterialID) + "\n";
        for (const Mesh3D::Triangle& t : element.m_ListTriangles)
        {
            text += "triangle";
            const u32* fields[4] = {t.m_Vertex, t.m_Normal, t.m_UV1, t.m_VBIndex};
            for (u32 i = 0; i < 12; ++i)
                text += " " + std::to_string(fields[i / 3][i % 3]);
            text += "\n";
        }
    }
    for (const Mesh3D::UniqueVertex& u : mesh.m_listUniqueVertex)
        text += "unique " + std::to_string(u.m_Vertex) + " " + std::to_string(u.m_UV) + "\n";
    for (const Mesh3D::SkinElement& skin : mesh.m_SkinElements)
    {
        text += "skin " + std::to_string(skin.m_MatrixIndex) + " " + idText(skin.m_MatrixName) +
                matrixText(skin.m_MatrixFlash) + "\n";
        // Points follow their skin line at once, before the next skin takes over as the last one.
        for (const Mesh3D::IndexWeight& point : skin.m_Point)
            text += "point " + std::to_string(point.m_Index) + " " + floatText(point.m_Weight) + "\n";
    }
    return text;
}

} // namespace QANTools
