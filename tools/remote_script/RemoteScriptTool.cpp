// qk_remote_script: turns a remote script (text) into a remote recording, and
// prints what a recording holds.
//
//   qk_remote_script SCRIPT.txt OUT.qkrr     convert
//   qk_remote_script --dump RECORDING        one line per frame and connected remote

#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteScript.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: qk_remote_script SCRIPT.txt OUT.qkrr\n"
                         "       qk_remote_script --dump RECORDING\n");
    return 2;
}

int dump(const char* path)
{
    remote::Recording recording;
    remote::RecordingError error;
    if (!remote::loadRecordingFile(path, recording, error))
    {
        std::fprintf(stderr, "%s: %s\n", path, error.describe().c_str());
        return 1;
    }
    std::printf("%u Hz samples, %.3f frames per second, %zu frames\n", recording.sampleRateHz,
                recording.frameRateMilliHz / 1000.0, recording.frames.size());
    for (size_t f = 0; f < recording.frames.size(); ++f)
    {
        for (size_t i = 0; i < recording.frames[f].remotes.size(); ++i)
        {
            const remote::RemoteFrame& r = recording.frames[f].remotes[i];
            if (!r.connected)
                continue;
            std::printf("frame %zu remote %zu: ext %u battery %u buttons %04X classic %04X pointer %u (%.3f %.3f %.3f)"
                        " samples %zu",
                        f, i, r.extension, r.battery, r.buttons, r.classicButtons, r.pointer.valid, r.pointer.x,
                        r.pointer.y, r.pointer.distance, r.samples.size());
            if (!r.samples.empty())
                std::printf(" first %llu us (%.3f %.3f %.3f)",
                            static_cast<unsigned long long>(r.samples.front().timeMicroseconds), r.samples.front().x,
                            r.samples.front().y, r.samples.front().z);
            std::printf("\n");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return dump(argv[2]);
    if (argc != 3 || argv[1][0] == '-')
        return usage();

    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    remote::Recording recording;
    std::string error;
    if (!remote::parseRemoteScript(text, recording, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!remote::saveRecordingFile(argv[2], recording, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
