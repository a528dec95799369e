/*
 * Parses the line-based atlas text into engine atlas objects, then has the engine serialize them
 * into a memory archive whose bytes become the output. Parsing is one forward pass with two
 * cursors, the current atlas and the current mesh, so a statement applies to the latest one opened
 * and is refused when there is none. The first error ends the pass, and the output buffer is
 * assigned after serialization succeeds, so a failure leaves it as it was.
 */
#include "AtlasPack.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/UVAtlasManager.h"

#include <sstream>

namespace QANTools
{

namespace
{

using QAN::UVAtlas;
using QAN::UVparameters;

// Returns false so that the parser can report and leave in one return statement.
bool fail(std::string& error, u32 line, const std::string& what)
{
    error = "line " + std::to_string(line) + ": " + what;
    return false;
}

} // namespace

bool packAtlases(const std::string& source, std::vector<u8>& out, std::string& error)
{
    bool container = false;
    QAN::map<QAN::StringID, UVAtlas> atlases;
    UVAtlas single;
    u32 atlasCount = 0;
    // Both cursors point into maps. Each is set again whenever its own map may gain an entry, so
    // neither is used across a later insertion.
    UVAtlas* atlas = nullptr;
    UVparameters* mesh = nullptr;

    std::istringstream lines(source);
    std::string text;
    u32 number = 0;
    while (std::getline(lines, text))
    {
        ++number;
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream in(text);
        std::string keyword;
        if (!(in >> keyword))
            continue;
        if (keyword == "container")
        {
            // The flag decides where an atlas is stored, so switching after the first one would
            // leave that atlas in `single`, outside the map.
            if (atlasCount)
                return fail(error, number, "'container' must come before the atlases");
            container = true;
        }
        else if (keyword == "atlas")
        {
            std::string path;
            if (!(in >> path))
                return fail(error, number, "atlas needs a texture path");
            if (!container && atlasCount)
                return fail(error, number, "an atlas file holds one atlas");
            ++atlasCount;
            // In a container a repeated path reopens the entry it already has, and later
            // statements add to it or replace its parts.
            atlas = container ? &atlases[QAN::Path(path.c_str()).getStringID()] : &single;
            // Without this reset, a point under the new atlas would land in the previous atlas's
            // mesh.
            mesh = nullptr;
        }
        else if (!atlas)
            return fail(error, number, "'" + keyword + "' outside an atlas");
        else if (keyword == "size")
        {
            if (!(in >> atlas->m_width >> atlas->m_height))
                return fail(error, number, "size needs a width and a height");
        }
        else if (keyword == "uv")
        {
            s32 index = 0;
            if (!(in >> index))
                return fail(error, number, "uv needs an index");
            QAN::UVdata& data = atlas->m_uvMap[index];
            // A repeated index replaces the earlier points instead of extending them.
            data.m_UV.clear();
            f32 u = 0.0f;
            f32 v = 0.0f;
            while (in >> u)
            {
                // An odd count is an error: `uv 3 0 0 1` reads the pair (0, 0), then a u of 1 with
                // no v.
                if (!(in >> v))
                    return fail(error, number, "uv points come in pairs");
                data.m_UV.push_back(QAN::Vec2d(u, v));
            }
        }
        else if (keyword == "mesh")
        {
            s32 index = 0;
            f32 orientation = 0.0f;
            if (!(in >> index >> orientation))
                return fail(error, number, "mesh needs an index and an orientation");
            mesh = &atlas->m_uvMapParameters[index];
            *mesh = UVparameters();
            mesh->m_Orientation = orientation;
            std::string flag;
            // The flag is the rest of the line, inner spaces included; with nothing there it keeps
            // its default.
            if (in >> std::ws && std::getline(in, flag))
                mesh->m_flag = QAN::String8(flag.c_str());
        }
        else if (!mesh)
            return fail(error, number, "'" + keyword + "' outside a mesh");
        else if (keyword == "point")
        {
            UVparameters::Parameters p;
            std::string colour;
            if (!(in >> p.m_Weight >> p.m_depth >> colour >> p.m_offsetX >> p.m_offsetY >> p.m_offsetSinus))
                return fail(error, number, "point needs weight, depth, colour, offsets x and y and sinus");
            p.m_color = u32(std::stoul(colour, nullptr, 16));
            mesh->m_Params.push_back(p);
        }
        else if (keyword == "triangle")
        {
            UVparameters::Triangle t;
            if (!(in >> t.m_index[0] >> t.m_index[1] >> t.m_index[2]))
                return fail(error, number, "triangle needs three point indexes");
            // Indexes are not checked against the points here, so a triangle may precede the
            // points it names.
            mesh->m_triangles.push_back(t);
        }
        else if (keyword == "hasWeight")
            in >> mesh->m_hasWeight;
        else if (keyword == "hasColor")
            in >> mesh->m_hasColor;
        else
            return fail(error, number, "unknown statement '" + keyword + "'");
    }
    // A second atlas was refused above, so this catches a plain source with none.
    if (!container && atlasCount != 1)
        return fail(error, number, "an atlas file needs one atlas");

    QAN::ArchiveMemory archive;
    const bool written = container ? QAN::UVAtlasManager::UVAtlasContainer::serializeAtlases(archive, atlases)
                                   : single.serialize(archive);
    if (!written)
    {
        error = "a triangle names a point its mesh does not have";
        return false;
    }
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

} // namespace QANTools
