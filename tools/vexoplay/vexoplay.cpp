// vexoplay: plays a WebM file through the video library and writes what the
// consumer received.
//   vexoplay in.webm [--y4m=OUT.y4m] [--wav=OUT.wav] [--no-audio]
// Channel mode: plays it through the engine's player on a channel and
// writes the channel's picture at a clock time.
//   vexoplay in.webm --channel-png=OUT.png [--at=SECONDS] [--channel=NAME]

#include "VexoPlay.h"
#include "VexoPlayChannel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Takes the channel mode's options; answers -1 when there are none of them,
// else the exit code.
int runChannelMode(int argc, char** argv)
{
    vexoplay::ChannelOptions options;
    options.input = argv[1];
    bool wanted = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--channel-png=", 0) == 0)
        {
            options.pngOutput = arg.substr(14);
            wanted = true;
        }
        else if (arg.rfind("--at=", 0) == 0)
        {
            char* end = nullptr;
            options.atSeconds = std::strtod(arg.c_str() + 5, &end);
            if (!end || *end != 0 || !(options.atSeconds >= 0.0) || options.atSeconds > 3600.0)
            {
                std::fprintf(stderr, "vexoplay: bad time %s\n", arg.c_str());
                return 2;
            }
        }
        else if (arg.rfind("--channel=", 0) == 0)
            options.channel = arg.substr(10);
    }
    if (!wanted)
        return -1;
    const vexoplay::ChannelResult result = vexoplay::playOnChannel(options);
    if (!result.ok)
    {
        std::fprintf(stderr, "error: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("%s at %.3f s: %u x %u picture written to %s\n", options.channel.c_str(), options.atSeconds,
                result.width, result.height, options.pngOutput.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: vexoplay in.webm [--y4m=OUT.y4m] [--wav=OUT.wav] [--no-audio]\n"
                             "       vexoplay in.webm --channel-png=OUT.png [--at=SECONDS] [--channel=NAME]\n");
        return 2;
    }
    const int channelMode = runChannelMode(argc, argv);
    if (channelMode >= 0)
        return channelMode;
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
