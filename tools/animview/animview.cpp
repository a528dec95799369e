// animview: draws a data root's 2D animation headless into a PNG.
//   animview render ROOT [--time=SECONDS] [--track=NAME] --out=PNG
//     the character (skeleton, patch bank on its texture, one track as its
//     sub-animation) at that time, patches bent along the bones in depth order
//   animview amv ROOT [--count=K] [--anim=A] [--frame=F] --out=PNG
//     K instances of one baked-mesh frame in a grid, drawn by the animation
//     manager's batches
//   animview tree ROOT --tree=FILE --node=NAME [--frames=N] [--input=NAME:VALUE[@FRAME] ...] --out=PNG
//     the character as an animation tree (cooked by datacook blendtree) plays
//     it: the idle and wave tracks are its sub-animations "idle" and "wave";
//     one line a frame names the cross-fade count and the leaves
// Other files of the root's world/demo folder: --folder=, --skeleton=,
// --bank=, --texture=, --mesh= (data names without the cooked suffix).

#include "AnimView.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

bool parseNumber(const std::string& text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && end != text.c_str() && *end == 0 && value >= low && value <= high;
}

int usage()
{
    std::fprintf(stderr, "usage: animview render ROOT [--time=SECONDS] [--track=NAME] --out=PNG\n"
                         "       animview amv ROOT [--count=K] [--anim=A] [--frame=F] --out=PNG\n"
                         "       animview tree ROOT --tree=FILE --node=NAME [--frames=N] [--input=NAME:VALUE[@FRAME]]... --out=PNG\n"
                         "       [--folder=DIR] [--skeleton=NAME] [--bank=NAME] [--texture=NAME] [--mesh=NAME]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    if (mode != "render" && mode != "amv" && mode != "tree")
        return usage();
    animview::Options options;
    options.root = argv[2];
    for (int i = 3; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const std::string key = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        double number = 0.0;
        if (eq == std::string::npos || value.empty())
        {
            std::fprintf(stderr, "animview: %s takes a value\n", arg.c_str());
            return 2;
        }
        if (key == "--out")
            options.out = value;
        else if (key == "--track")
            options.track = value;
        else if (key == "--folder")
            options.folder = value;
        else if (key == "--skeleton")
            options.skeleton = value;
        else if (key == "--bank")
            options.bank = value;
        else if (key == "--texture")
            options.texture = value;
        else if (key == "--tree")
            options.tree = value;
        else if (key == "--node")
            options.node = value;
        else if (key == "--input")
            options.inputs.push_back(value);
        else if (key == "--frames" && parseNumber(value, 1.0, 36000.0, number) && number == unsigned(number))
            options.frames = unsigned(number);
        else if (key == "--mesh")
            options.meshVertex = value;
        else if (key == "--time" && parseNumber(value, 0.0, 3600.0, number))
            options.time = number;
        else if (key == "--count" && parseNumber(value, 1.0, 20000.0, number) && number == unsigned(number))
            options.count = unsigned(number);
        else if (key == "--anim" && parseNumber(value, 0.0, 65535.0, number) && number == unsigned(number))
            options.anim = unsigned(number);
        else if (key == "--frame" && parseNumber(value, 0.0, 65535.0, number) && number == unsigned(number))
            options.frame = unsigned(number);
        else
        {
            std::fprintf(stderr, "animview: bad option %s\n", arg.c_str());
            return 2;
        }
    }
    if (options.out.empty() || (mode == "tree" && (options.tree.empty() || options.node.empty())))
        return usage();
    const animview::Result result = mode == "render" ? animview::renderCharacter(options)
                                     : mode == "tree" ? animview::renderTree(options)
                                                      : animview::renderMeshVertex(options);
    for (const std::string& line : result.trace)
        std::printf("%s\n", line.c_str());
    if (!result.ok)
    {
        std::fprintf(stderr, "animview: %s\n", result.error.c_str());
        return 1;
    }
    if (mode == "tree")
        std::printf("%s after %u frames: %u patches drawn to %s\n", options.node.c_str(), options.frames, result.patches,
                    options.out.c_str());
    else if (mode == "render")
        std::printf("%s at %.3f s: %u patches drawn to %s\n", options.track.c_str(), options.time, result.patches,
                    options.out.c_str());
    else
        std::printf("%u instances of animation %u frame %u: %u vertices in %u batches drawn to %s\n", options.count,
                    options.anim, options.frame, result.patches, result.batches, options.out.c_str());
    return 0;
}
