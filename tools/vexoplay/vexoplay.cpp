// vexoplay: plays a WebM file through the video library and writes what the
// consumer received.
//   vexoplay in.webm [--y4m=OUT.y4m] [--wav=OUT.wav] [--no-audio]

#include "VexoPlay.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: vexoplay in.webm [--y4m=OUT.y4m] [--wav=OUT.wav] [--no-audio]\n");
        return 2;
    }
    vexoplay::Options options;
    options.input = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--y4m=", 0) == 0)
            options.y4mOutput = arg.substr(6);
        else if (arg.rfind("--wav=", 0) == 0)
            options.wavOutput = arg.substr(6);
        else if (arg == "--no-audio")
            options.audio = false;
        else
        {
            std::fprintf(stderr, "vexoplay: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    const vexoplay::Result result = vexoplay::play(options);
    const vexoplay::Received& got = result.received;
    for (const std::string& error : result.errors)
        std::fprintf(stderr, "error: %s\n", error.c_str());
    for (const std::string& warning : result.warnings)
        std::fprintf(stderr, "warning: %s\n", warning.c_str());
    std::printf("%zu pictures, %zu samples per channel\n", got.frames.size(),
                got.audioDesc.m_channels ? got.pcm.size() / got.audioDesc.m_channels : 0);
    return result.ok ? 0 : 1;
}
