// aulorender: plays a cooked wave container through the engine's voices.
//   aulorender in.aulo out.wav [--volume=DB] [--pitch=P] [--pan=P]
//              [--lowpass=HZ | --highpass=HZ] [--loop] [--mono-console]
//              [--remote=N --remote-out=FILE.wav] [--seconds=S]

#include "AuloRender.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Matches the name together with its "=", so "--remote-out=x" is not taken for "--remote": the two
// differ at the ninth character, "-" against "=". On a mismatch value is left as it was.
bool aulorenderValue(const std::string& arg, const char* name, std::string& value)
{
    const std::string prefix = std::string(name) + "=";
    if (arg.rfind(prefix, 0) != 0)
        return false;
    value = arg.substr(prefix.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for a bad command line, 1 for a failed render, 0 for success.
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: aulorender in.aulo out.wav [--volume=DB] [--pitch=P] [--pan=P] "
                             "[--lowpass=HZ|--highpass=HZ] [--loop] [--mono-console] [--remote=N --remote-out=FILE] "
                             "[--seconds=S]\n");
        return 2;
    }
    aulorender::Options options;
    options.input = argv[1];
    options.output = argv[2];
    for (int i = 3; i < argc; ++i)
    {
        const std::string arg = argv[i];
        std::string value;
        if (aulorenderValue(arg, "--volume", value))
            options.volumeDb = std::strtof(value.c_str(), nullptr);
        else if (aulorenderValue(arg, "--pitch", value))
            options.pitch = std::strtof(value.c_str(), nullptr);
        else if (aulorenderValue(arg, "--pan", value))
            options.pan = std::strtof(value.c_str(), nullptr);
        else if (aulorenderValue(arg, "--lowpass", value) || aulorenderValue(arg, "--highpass", value))
        {
            // The character after the two dashes tells the options apart, 'l' for lowpass and 'h'
            // for highpass. Both write the same two fields, so when both are given the later one
            // wins.
            options.filter = arg[2] == 'l' ? aulo::FilterParams::lowPass : aulo::FilterParams::highPass;
            options.filterHz = std::strtof(value.c_str(), nullptr);
        }
        else if (aulorenderValue(arg, "--remote", value))
            options.remote = s32(std::strtol(value.c_str(), nullptr, 10));
        else if (aulorenderValue(arg, "--remote-out", value))
            options.remoteOutput = value;
        else if (aulorenderValue(arg, "--seconds", value))
            options.maxSeconds = std::strtof(value.c_str(), nullptr);
        else if (arg == "--loop")
            options.looping = true;
        else if (arg == "--mono-console")
            options.monoConsole = true;
        else
            return std::fprintf(stderr, "aulorender: unknown option %s\n", argv[i]), 2;
    }
    // Checked after the loop so that the two options may come in either order. A negative remote
    // number skips the check.
    if (options.remote >= 0 && options.remoteOutput.empty())
        return std::fprintf(stderr, "aulorender: --remote needs --remote-out\n"), 2;
    aulorender::Result result;
    std::string error;
    // The comma expression prints the message and then yields 1, which becomes the exit code.
    if (!aulorender::render(options, result, error))
        return std::fprintf(stderr, "aulorender: %s\n", error.c_str()), 1;
    // The cast makes the argument match %llu whatever integer type sampleFrames has.
    std::printf("%s: %llu sample frames, %s voice, %s\n", options.output.c_str(),
                static_cast<unsigned long long>(result.sampleFrames), result.streamed ? "streamed" : "memory",
                result.endedByItself ? "ended by itself" : "stopped");
    return 0;
}
