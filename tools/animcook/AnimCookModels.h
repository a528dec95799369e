#pragma once

#include "core/Types.h"
#include "core/archive/ArchiveMemory.h"

#include <functional>

#include <string>
#include <vector>

namespace QAN
{
class AnimMeshVertex;
class AnimPatchBank;
class AnimSkeleton;
} // namespace QAN

// Skeletons, patch banks and baked meshes from small text descriptions,
// written by the engine's own serializers and read back by its readers.
// One statement a line, '#' starts a comment; an <id> is a name (hashed as
// the engine hashes names) or a 0x hex value. The key arrays are derived
// from the bones, templates or animations unless `key` statements give them.
//
// Skeleton (skl):
//   flushTime <u64>
//   bone <name id> [parent <id or @index>] [uid <id>] [flags <u8>] [points <u32>...]
//   rest <posX> <posY> <angle> <localX> <localY> <localAngle> <depth>
//        <scaleX> <scaleY> <alpha>          (the last bone's; default: zeros,
//                                            scale 1 1, alpha 1)
//   subskeleton <name id> [<byte>...]
//   polyline <name id> [loop <0|1>] [type <u32>]
//   point <name id> <x> <y> <bone uid id>   (the last polyline's)
//   key name|uid|sub|polyline|pointname <id> <s32>   explicit key-array entries
//   nopolylines / polylines                 bank flag when no polyline is given
// Patch bank (pbk):
//   ratio <f32>
//   template <name id>
//   bone <name id> [parent <id>] [flags <u8>]       (the last template's)
//   rest ... (as above)
//   point <uvX> <uvY> <uvNX> <uvNY> <bone name id> <x> <y> <nx> <ny> [index <u32>]
//   patch <point>... (2 to 4 point numbers of the template)
//   key template|bone <id> <s32>
// Baked mesh (amv):
//   anim <name id>           an animation; its frames follow
//   frame <patchIndex> <patchCount>
//   box <minX> <minY> <maxX> <maxY>
//   uvdata <u32>...          redirect <u32>...   (one table a statement)
//   uv <x> <y>
//   patch <uvIndex> <alpha u16> <x0> <y0> <x1> <y1> <x2> <y2> <x3> <y3>
//   key <name id> <u32>      nokeys (an empty name map)
// Dumps (describe*) cook back to the same bytes.
namespace QANTools
{

using Words = std::vector<std::string>;

// Runs `statement` on the words of every non-empty line ('#' starts a
// comment); the error names the line.
bool eachStatement(const std::string& source, std::string& error, const std::function<bool(const Words&)>& statement);

// The engine's writer of a cooked data class, over a fresh archive.
template <typename T>
bool writeData(T& data, std::vector<u8>& out)
{
    QAN::ArchiveMemory archive(false);
    archive.createLinker();
    if (!data.serialize(archive, 0) || archive.hasError())
        return false;
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

bool cookSkeleton(const std::string& source, std::vector<u8>& out, std::string& error);
bool cookPatchBank(const std::string& source, std::vector<u8>& out, std::string& error);
bool cookMeshVertex(const std::string& source, std::vector<u8>& out, std::string& error);

bool parseSkeleton(const std::string& source, QAN::AnimSkeleton& skeleton, std::string& error);
bool parsePatchBank(const std::string& source, QAN::AnimPatchBank& bank, std::string& error);
bool parseMeshVertex(const std::string& source, QAN::AnimMeshVertex& mesh, std::string& error);

// The engine's writers.
bool writeSkeleton(QAN::AnimSkeleton& skeleton, std::vector<u8>& out);
bool writePatchBank(QAN::AnimPatchBank& bank, std::vector<u8>& out);
bool writeMeshVertex(QAN::AnimMeshVertex& mesh, std::vector<u8>& out);

// The engine's readers, without post-processing (the dump shows the file).
bool readSkeleton(const u8* data, u32 size, QAN::AnimSkeleton& skeleton);
bool readPatchBank(const u8* data, u32 size, QAN::AnimPatchBank& bank);
bool readMeshVertex(const u8* data, u32 size, QAN::AnimMeshVertex& mesh);

std::string describeSkeleton(const QAN::AnimSkeleton& skeleton);
std::string describePatchBank(const QAN::AnimPatchBank& bank);
std::string describeMeshVertex(const QAN::AnimMeshVertex& mesh);

} // namespace QANTools
