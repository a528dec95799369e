#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{
class Animation3D;
class Mesh3D;
class Skeleton3D;
} // namespace QAN

// 3D clips, skeletons and meshes from small text descriptions, written by
// the engine's own serializers and read back by its readers. One statement a
// line, '#' starts a comment; an <id> is a name (hashed as the engine hashes
// names) or a 0x hex value. A <matrix> is `translate <x> <y> <z>` or sixteen
// floats, row by row (points are row vectors, translation in the last row).
// The pose and skeleton blobs are never evaluated: `joints <n>` writes a
// header-only blob that gives the joint count, `blob <hex>` exact bytes.
//
// Clip (a3d):
//   name <id>   type <s32>   frequency <s32>   frames <start> <stop>
//   bone <id>
//   property <name id> int|bool|float|<u32> none|ai|fx|anim|<u32>
//   key <frame> constant|linear|invalid|<u32> <value>   (the last property's;
//        int and bool values as integers, float values as floats)
//   joints <u16> | blob <hex>
// Skeleton (s3d):
//   bone <name id> <father s32> [<matrix>]        (default identity)
//   pline <name id> <bone index>...
//   joints <u16> | blob <hex>
// Mesh (m3d):
//   vertex <x> <y> <z>     normal <x> <y> <z>     uv <u> <v>
//   element <material id>
//   triangle <v0 v1 v2> <n0 n1 n2> <t0 t1 t2> <b0 b1 b2>  (the last element's)
//   unique <vertex> <uv>
//   skin <matrix index> <name id> [<matrix>]      (bind matrix; default identity)
//   point <vertex> <weight>                       (the last skin element's)
// Dumps (describe*) cook back to the same bytes.
namespace QANTools
{

bool cookAnimation3D(const std::string& source, std::vector<u8>& out, std::string& error);
bool cookSkeleton3D(const std::string& source, std::vector<u8>& out, std::string& error);
bool cookMesh3D(const std::string& source, std::vector<u8>& out, std::string& error);

bool parseAnimation3D(const std::string& source, QAN::Animation3D& clip, std::string& error);
bool parseSkeleton3D(const std::string& source, QAN::Skeleton3D& skeleton, std::string& error);
bool parseMesh3D(const std::string& source, QAN::Mesh3D& mesh, std::string& error);

// The engine's writers.
bool writeAnimation3D(QAN::Animation3D& clip, std::vector<u8>& out);
bool writeSkeleton3D(QAN::Skeleton3D& skeleton, std::vector<u8>& out);
bool writeMesh3D(QAN::Mesh3D& mesh, std::vector<u8>& out);

std::string describeAnimation3D(const QAN::Animation3D& clip);
std::string describeSkeleton3D(const QAN::Skeleton3D& skeleton);
std::string describeMesh3D(const QAN::Mesh3D& mesh);

} // namespace QANTools
