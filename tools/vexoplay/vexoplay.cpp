// vexoplay: plays a WebM file through the video library and writes what the
// consumer received.
//   vexoplay in.webm [--y4m=OUT.y4m] [--wav=OUT.wav] [--no-audio]
// Channel mode: plays it through the engine's player on a channel and
// writes the channel's picture at a clock time.
//   vexoplay in.webm --channel-png=OUT.png [--at=SECONDS] [--channel=NAME]
//            [--mix-wav=OUT.wav] [--request=FRAMES]
// --mix-wav writes the sound the player's consumer fed into the engine's
// video audio source from the start to that time, as its voice pulls it for
// the mix.
// Without a channel:
//   vexoplay in.webm [--source-wav=OUT.wav [--request=FRAMES]]
// --source-wav writes the clip's sound as the engine's "video" PCM source
// hands it to the mix, fed straight from the decode.
// Both WAVs are 16-bit stereo at 32 kHz, pulled FRAMES (default 512) at a time.

#include "VexoPlay.h"
#include "VexoPlayChannel.h"
#include "VexoPlaySound.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// "--request=FRAMES": false, with a message, for anything but 1 to 32000.
bool parseRequest(const std::string& arg, uint32_t& request)
{
    char* end = nullptr;
    const unsigned long frames = std::strtoul(arg.c_str() + 10, &end, 10);
    if (!end || *end != 0 || frames == 0 || frames > 32000)
    {
        std::fprintf(stderr, "vexoplay: --request takes 1 to 32000 frames\n");
        return false;
    }
    request = static_cast<uint32_t>(frames);
    return true;
}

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
        else if (arg.rfind("--mix-wav=", 0) == 0)
            options.mixWavOutput = arg.substr(10);
        else if (arg.rfind("--request=", 0) == 0 && !parseRequest(arg, options.requestFrames))
            return 2;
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
    if (!options.mixWavOutput.empty())
        std::printf("mix: %zu frames at 32000 Hz written to %s, %u requests unserved\n", result.mix.size() / 2,
                    options.mixWavOutput.c_str(), result.underruns);
    return 0;
}


bool writeSourceWav(const vexoplay::Received& got, const std::string& path, uint32_t request)
{
    vexoplay::SourceSound sound;
    std::string error;
    if (!vexoplay::pullThroughVideoSource(got, request, sound, error))
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return false;
    }
    if (!vexoplay::writeWav16(path, sound.pcm, 2, 32000))
    {
        std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("video source: %zu frames at 32000 Hz, %u dropped\n", sound.pcm.size() / 2, sound.dropped);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: vexoplay in.webm [--y4m=OUT.y4m] [--wav=OUT.wav] [--no-audio]"
                             " [--source-wav=OUT.wav [--request=FRAMES]]\n"
                             "       vexoplay in.webm --channel-png=OUT.png [--at=SECONDS] [--channel=NAME]"
                             " [--mix-wav=OUT.wav] [--request=FRAMES]\n");
        return 2;
    }
    const int channelMode = runChannelMode(argc, argv);
    if (channelMode >= 0)
        return channelMode;
    vexoplay::Options options;
    options.input = argv[1];
    std::string sourceWav;
    uint32_t request = 512;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--y4m=", 0) == 0)
            options.y4mOutput = arg.substr(6);
        else if (arg.rfind("--wav=", 0) == 0)
            options.wavOutput = arg.substr(6);
        else if (arg.rfind("--source-wav=", 0) == 0)
            sourceWav = arg.substr(13);
        else if (arg.rfind("--request=", 0) == 0)
        {
            if (!parseRequest(arg, request))
                return 2;
        }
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
    if (!result.ok)
        return 1;
    if (!sourceWav.empty() && !writeSourceWav(got, sourceWav, request))
        return 1;
    return 0;
}
