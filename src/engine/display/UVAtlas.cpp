/*
 * Reads and writes the record of one texture atlas and answers lookups of its sub-images by index.
 * A single code path serves both directions: UVAtlas::serialize handles the header and both maps,
 * and passes each entry to serializeUV or serializeMesh. Counts are checked against the smallest
 * entry size before a list is resized, and damage found while reading empties both maps. openFile
 * wraps this for a whole file, and the getters then search the maps without changing them.
 */
#include "engine/display/UVAtlas.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "engine/file/FileManager.h"

namespace QAN
{

namespace UVAtlasRecord
{

// Smallest stored sizes, so counts are checked against the bytes left before
// anything is allocated.
constexpr u32 UVEntryMinBytes = 8;   // index, point count
constexpr u32 UVPointBytes = 8;      // u, v
constexpr u32 MeshEntryMinBytes = 28; // index, orientation, flag length, two counts, two flags
// Six 4-byte fields: 6 * 4 = 24.
constexpr u32 MeshPointBytes = 24;
constexpr u32 TriangleBytes = 12;

void serializeUV(ArchiveMemory& archive, UVdata& data)
{
    u32 count = data.m_UV.size();
    if (archive.isReading())
    {
        // A new UVdata starts with the two corners of the whole image, so without this clear a
        // stored count of zero would read back as the full sheet.
        data.m_UV.clear();
        if (!archive.serializeCount(count, UVPointBytes) || count == 0)
            return;
        data.m_UV.resize(count);
    }
    else
        archive.serializeCount(count, UVPointBytes);
    for (Vec2d& point : data.m_UV)
    {
        archive.serialize(point.m_x);
        archive.serialize(point.m_y);
    }
}

// False when a triangle names a point the mesh does not have.
bool serializeMesh(ArchiveMemory& archive, UVparameters& mesh)
{
    archive.serialize(mesh.m_Orientation);
    mesh.m_flag.serialize(archive);
    u32 points = mesh.m_Params.size();
    if (archive.isReading())
    {
        mesh.m_Params.clear();
        if (archive.serializeCount(points, MeshPointBytes) && points)
            mesh.m_Params.resize(points);
    }
    else
        archive.serializeCount(points, MeshPointBytes);
    for (UVparameters::Parameters& p : mesh.m_Params)
    {
        // The stored order is not the declaration order: the colour comes before the three
        // offsets. Reordering these calls breaks existing records.
        archive.serialize(p.m_Weight);
        archive.serialize(p.m_depth);
        archive.serialize(p.m_color);
        archive.serialize(p.m_offsetX);
        archive.serialize(p.m_offsetY);
        archive.serialize(p.m_offsetSinus);
    }
    u32 triangles = mesh.m_triangles.size();
    if (archive.isReading())
    {
        mesh.m_triangles.clear();
        if (archive.serializeCount(triangles, TriangleBytes) && triangles)
            mesh.m_triangles.resize(triangles);
    }
    else
        archive.serializeCount(triangles, TriangleBytes);
    bool indexesValid = true;
    for (UVparameters::Triangle& t : mesh.m_triangles)
        for (s32& index : t.m_index)
        {
            // The unsigned form lets one comparison catch negative indexes too: -1 becomes
            // 4294967295, which is past the end of the points. In a mesh without points even index
            // 0 is refused. The loop carries on after a bad index, so the two flags behind the
            // triangles are still read from their own place.
            u32 stored = u32(index);
            archive.serialize(stored);
            index = s32(stored);
            if (stored >= mesh.m_Params.size())
                indexesValid = false;
        }
    archive.serialize(mesh.m_hasWeight);
    archive.serialize(mesh.m_hasColor);
    return indexesValid;
}

} // namespace UVAtlasRecord

UVAtlas::UVAtlas() : m_atlasName("noname") {}

bool UVAtlas::serialize(ArchiveMemory& archive)
{
    using namespace UVAtlasRecord;
    u32 version = Version;
    archive.serialize(version);
    archive.serialize(m_width);
    archive.serialize(m_height);

    bool valid = true;
    u32 count = m_uvMap.size();
    if (!archive.isReading())
    {
        // The map is ordered by index: entries go out ascending.
        archive.serializeCount(count, UVEntryMinBytes);
        for (auto& entry : m_uvMap)
        {
            s32 index = entry.first;
            archive.serialize(index);
            serializeUV(archive, entry.second);
        }
        count = m_uvMapParameters.size();
        archive.serializeCount(count, MeshEntryMinBytes);
        for (auto& entry : m_uvMapParameters)
        {
            s32 index = entry.first;
            archive.serialize(index);
            // The call stands before && so that it runs even after an earlier mesh failed; the
            // count is already written and must be matched by that many entries.
            valid = serializeMesh(archive, entry.second) && valid;
        }
        return valid && !archive.hasError();
    }

    m_uvMap.clear();
    m_uvMapParameters.clear();
    if (archive.serializeCount(count, UVEntryMinBytes))
        for (u32 i = 0; i < count && !archive.hasError(); ++i)
        {
            s32 index = 0;
            archive.serialize(index);
            // The lookup creates the entry. If an index appears twice, the second list replaces
            // the first, because serializeUV clears before it fills.
            serializeUV(archive, m_uvMap[index]);
        }
    count = 0;
    if (archive.serializeCount(count, MeshEntryMinBytes))
        for (u32 i = 0; i < count && !archive.hasError() && valid; ++i)
        {
            s32 index = 0;
            archive.serialize(index);
            valid = serializeMesh(archive, m_uvMapParameters[index]);
        }
    if (!valid || archive.hasError())
    {
        // Entries read before the damage go as well, so a caller cannot use half a record. The
        // width and height keep what was read.
        m_uvMap.clear();
        m_uvMapParameters.clear();
        return false;
    }
    return true;
}

bool UVAtlas::openFile(UVAtlas& atlas, const Path& path)
{
    FileManager* files = FileManager::getptr();
    u8* bytes = nullptr;
    u32 size = 0;
    if (!files || !files->readWholeFile(path, bytes, size))
        return false;
    ArchiveMemory archive(bytes, size);
    Memory::free(bytes);
    // Reading into a separate atlas keeps the caller's intact until the whole record has proved
    // sound.
    UVAtlas read;
    if (!read.serialize(archive))
        return false;
    // The record holds no name, so it is taken from the path: "hud.atl" gives "hud".
    read.m_atlasName = path.getBasenameWithoutExtension();
    atlas = read;
    return true;
}

bool UVAtlas::isIndexValid(int index) const { return m_uvMap.find(index) != m_uvMap.end(); }

const UVdata& UVAtlas::getUVDatabyIndex(int index) const
{
    // An index the atlas lacks has no points, so callers draw nothing for it
    // rather than the whole sheet.
    static const UVdata s_none = [] {
        UVdata none;
        none.m_UV.clear();
        return none;
    }();
    auto found = m_uvMap.find(index);
    return found != m_uvMap.end() ? found->second : s_none;
}

const UVparameters* UVAtlas::getUvParameterByIndex(int index) const
{
    auto found = m_uvMapParameters.find(index);
    return found != m_uvMapParameters.end() ? &found->second : nullptr;
}

// With two points (0.25, 0.5) and (0.75, 1.0) the result is (0.25, 0.5), (0.25, 1.0), (0.75, 1.0),
// (0.75, 0.5). Three points, or more than four, are treated as a rectangle from the first two.
bool UVdata::get4Corners(Vec2d out[4]) const
{
    if (m_UV.size() == 4)
    {
        out[0] = m_UV[0];
        out[1] = m_UV[3];
        out[2] = m_UV[2];
        out[3] = m_UV[1];
        return true;
    }
    if (m_UV.size() < 2)
        return false;
    out[0] = Vec2d(m_UV[0].m_x, m_UV[0].m_y);
    out[1] = Vec2d(m_UV[0].m_x, m_UV[1].m_y);
    out[2] = Vec2d(m_UV[1].m_x, m_UV[1].m_y);
    out[3] = Vec2d(m_UV[1].m_x, m_UV[0].m_y);
    return true;
}

// The success flag is dropped here, so a caller that may pass an unknown index should fill the
// array beforehand.
void UVAtlas::get4UVAt(int index, Vec2d out[4]) const { getUVDatabyIndex(index).get4Corners(out); }

} // namespace QAN
