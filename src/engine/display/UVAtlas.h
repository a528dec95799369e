#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/String8.h"

namespace QAN
{

class ArchiveMemory;
class Path;

// The UV points of one sub-image: usually the two corners of a rectangle or
// the four corners of a quad, as texture coordinates.
struct UVdata
{
    // The whole image: (0, 0) to (1, 1).
    UVdata() { init(Vec2d(0.0f, 0.0f), Vec2d(1.0f, 1.0f)); }
    // Exactly the two corners given, in that order, whatever it held.
    void init(const Vec2d& a, const Vec2d& b)
    {
        m_UV.resize(2);
        m_UV[0] = a;
        m_UV[1] = b;
    }

    vector<Vec2d> m_UV;

    // The four corners of the sub-image in the order top-left, bottom-left,
    // bottom-right, top-right (v grows downwards): four points are a quad
    // given as first, fourth, third, second; two are the minimum and maximum
    // corners of a rectangle. False, `out` untouched, with fewer than two.
    bool get4Corners(Vec2d out[4]) const;
};

// A deformable mesh laid over one sub-image: weighted, coloured points and
// triangles between them.
struct UVparameters
{
    struct Parameters
    {
        f32 m_Weight = 1.0f;
        f32 m_depth = 0.0f;
        f32 m_offsetX = 0.0f;
        f32 m_offsetY = 0.0f;
        f32 m_offsetSinus = 0.0f;
        u32 m_color = 0xFFFFFFFFu;
    };
    struct Triangle
    {
        s32 m_index[3] = {0, 0, 0};
    };

    vector<Parameters> m_Params;
    vector<Triangle> m_triangles;
    f32 m_Orientation = 0.0f;
    String8 m_flag;
    s32 m_hasWeight = 0;
    s32 m_hasColor = 0;
};

// The sub-images of one atlas texture, by index. Atlases read from a
// container keep the name "noname"; one read from its own file is named
// after it.
class UVAtlas
{
public:
    // Written in every record; readers take whatever word is there.
    static constexpr u32 Version = 18;
    // Version, size, and the two counts.
    static constexpr u32 MinRecordBytes = 20;

    UVAtlas();

    // The atlas record in the archive's direction (big-endian). Reading
    // replaces both maps; false, with both maps empty and the archive's
    // error set or a triangle pointing past its mesh's points, when the
    // record is damaged. Writing puts the indexes in ascending order.
    bool serialize(ArchiveMemory& archive);
    // Reads a whole ".atl" file through the file manager and names the atlas
    // after the file; false, the atlas untouched, when the file cannot be
    // opened or its record is damaged.
    static bool openFile(UVAtlas& atlas, const Path& path);

    void setName(const String8& name) { m_atlasName = name; }
    const String8& getName() const { return m_atlasName; }

    bool isIndexValid(int index) const;
    u32 getNumberUV() const { return m_uvMap.size(); }
    // An index the atlas lacks gives an empty list.
    const UVdata& getUVDatabyIndex(int index) const;
    // Null when the index has no parameter mesh.
    const UVparameters* getUvParameterByIndex(int index) const;
    // The four corners of a sub-image: a quad of four points in the order
    // first, fourth, third, second; otherwise the first two points are the
    // minimum and maximum corners of a rectangle. An index without at least
    // two points leaves `out` untouched.
    void get4UVAt(int index, Vec2d out[4]) const;

    String8 m_atlasName;
    map<s32, UVdata> m_uvMap;
    map<s32, UVparameters> m_uvMapParameters;
    f32 m_width = 0.0f;
    f32 m_height = 0.0f;
};

} // namespace QAN
