#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

// UV atlases from a small text description, written by the engine's own
// atlas writer: one ".atl" record, or an "atlascontainer" of several.
//
// Source: one statement a line, '#' starts a comment.
//   container                    the output is a container (else one atlas)
//   atlas <texture path>         starts an atlas; in a container its key is
//                                the string id of the path
//   size <width> <height>
//   uv <index> <u> <v> [<u> <v> ...]
//   mesh <index> <orientation> [<flag text>]   starts a parameter mesh
//     point <weight> <depth> <colour hex> <offset x> <offset y> <sinus>
//     triangle <a> <b> <c>
//     hasWeight <0|1>  hasColor <0|1>
// A file needs exactly one atlas unless it is a container; a container may
// hold none.
namespace QANTools
{

// False, with a message naming the line, when the source is wrong.
bool packAtlases(const std::string& source, std::vector<u8>& out, std::string& error);

} // namespace QANTools
