#pragma once

// The drawing behind animview: a character or baked-mesh instances of a
// data root's cooked files, drawn through the engine on the console graphics
// back end over the graphics stand-in, written as a PNG of its frame buffer.

#include <string>
#include <vector>

namespace animview
{

struct Options
{
    std::string root;                      // data root holding cache/qan_cooked/<platform>/...
    std::string folder = "world/demo";     // data folder of the files below
    std::string skeleton = "character.skl";
    std::string bank = "character.pbk";
    std::string texture = "character_atlas.tga";
    std::string track = "wave";            // sub-animation: <track>.anm in the folder
    std::string meshVertex = "character.amv";
    double time = 0.0;                     // seconds into the sub-animation (render)
    unsigned anim = 0;                     // baked animation and frame (amv)
    unsigned frame = 0;
    unsigned count = 1;                    // baked instances (amv)
    // tree: a cooked animation tree (host file, `datacook blendtree`), the
    // node it plays, the frames it runs at 60 a second, and its float inputs
    // as name:value@frame (the value from that frame on).
    std::string tree;
    std::string node;
    unsigned frames = 1;
    std::vector<std::string> inputs;
    std::vector<std::string> tracks = {"idle", "wave"}; // sub-animations of the set (tree)
    std::string out;
};

struct Result
{
    bool ok = false;
    std::string error;
    unsigned patches = 0;                  // patches drawn (render) or vertices filled (amv)
    unsigned batches = 0;                  // baked-mesh batches (amv)
    std::vector<std::string> trace;        // one line per frame (tree)
};

// The character at the time: evaluation, patch order, patch drawing.
Result renderCharacter(const Options& options);
// `count` instances of one baked frame in a grid, through the manager's
// batches.
Result renderMeshVertex(const Options& options);
// The character as an animation tree plays it: the tree runs the frames with
// the inputs, and its last result's leaves (sub-animation, frame, weight,
// patches) are evaluated and drawn.
Result renderTree(const Options& options);

} // namespace animview
