// animcook: animation files from readable sources, and back.
//   animcook cook anm SOURCE OUT [--lzo]   a track (--lzo: compressed keys)
//   animcook dump FILE                     the source form of a track file

#include "AnimCook.h"

#include "engine/animation/AnimTrack.h"

#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: animcook cook anm SOURCE OUT [--lzo]\n       animcook dump FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "cook")
    {
        const bool lzo = argc == 6 && std::strcmp(argv[5], "--lzo") == 0;
        if ((argc != 5 && !lzo) || std::strcmp(argv[2], "anm") != 0)
            return usage();
        std::string source;
        if (!QANTools::readWholeFile(argv[3], source))
        {
            std::fprintf(stderr, "animcook: cannot read %s\n", argv[3]);
            return 1;
        }
        std::vector<u8> out;
        std::string error;
        if (!QANTools::cookTrack(source, lzo, out, error))
        {
            std::fprintf(stderr, "animcook: %s: %s\n", argv[3], error.c_str());
            return 1;
        }
        if (!QANTools::writeWholeFile(argv[4], out))
        {
            std::fprintf(stderr, "animcook: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (command != "dump" || argc != 3)
        return usage();
    std::string input;
    if (!QANTools::readWholeFile(argv[2], input))
    {
        std::fprintf(stderr, "animcook: cannot read %s\n", argv[2]);
        return 1;
    }
    QANTools::ScopedAnimManager manager;
    QAN::AnimTrack track;
    if (!QANTools::readTrack(reinterpret_cast<const u8*>(input.data()), u32(input.size()), track))
    {
        std::fprintf(stderr, "animcook: %s is not a track, or is damaged\n", argv[2]);
        return 1;
    }
    std::fputs(QANTools::describeTrack(track).c_str(), stdout);
    return 0;
}
