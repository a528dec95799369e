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

// Converts a text script into a recording file, or prints a recording's header and its connected
// remotes. Conversion holds the whole script and recording in memory and goes through
// parseRemoteScript, then saveRecordingFile. Dumping instead pulls one frame at a time from a
// RecordingReader. Exit status is 0 on success, 1 when reading, parsing or saving fails, and 2 for
// wrong arguments.
int usage()
{
    std::fprintf(stderr, "usage: qk_remote_script SCRIPT.txt OUT.qkrr\n"
                         "       qk_remote_script --dump RECORDING\n");
    return 2;
}

// Frame by frame, so a recording of any length prints in constant memory.
int dump(const char* path)
{
    remote::RecordingReader reader;
    if (!reader.open(path))
    {
        std::fprintf(stderr, "%s: %s\n", path, reader.error().describe().c_str());
        return 1;
    }
    // The rate is held in thousandths of a hertz, so 59940 prints as 59.940.
    std::printf("%u Hz samples, %.3f frames per second, ", reader.sampleRateHz(), reader.frameRateMilliHz() / 1000.0);
    // This count is a marker, not a number of frames, so it must not be printed as one.
    if (reader.frameCount() == remote::RECORDING_OPEN_FRAME_COUNT)
        std::printf("frames to the end of the file (never closed)\n");
    else
        std::printf("%u frames\n", reader.frameCount());
    remote::RecordedFrame frame;
    // Declared outside the loop because the total is printed after it.
    size_t f = 0;
    for (; reader.next(frame); ++f)
    {
        for (size_t i = 0; i < frame.remotes.size(); ++i)
        {
            const remote::RemoteFrame& r = frame.remotes[i];
            // Skipped remotes keep their index, so the printed remote numbers can have gaps.
            if (!r.connected)
                continue;
            std::printf("frame %zu remote %zu: ext %u battery %u buttons %04X classic %04X pointer %u (%.3f %.3f %.3f)"
                        " samples %zu",
                        f, i, r.extension, r.battery, r.buttons, r.classicButtons, r.pointer.valid, r.pointer.x,
                        r.pointer.y, r.pointer.distance, r.samples.size());
            // front() on an empty container is undefined, so a remote without samples ends its
            // line after the count.
            if (!r.samples.empty())
                std::printf(" first %llu us (%.3f %.3f %.3f)",
                            static_cast<unsigned long long>(r.samples.front().timeMicroseconds), r.samples.front().x,
                            r.samples.front().y, r.samples.front().z);
            std::printf("\n");
        }
    }
    // The loop ends both at the end of the recording and on an error; only this test tells them
    // apart.
    if (reader.failed())
    {
        // Pushes out the buffered frame lines first, so the error appears after them when both
        // streams share a terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", path, reader.error().describe().c_str());
        return 1;
    }
    // A recording that was never closed learns its length only here.
    std::printf("%zu frames read\n", f);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return dump(argv[2]);
    // A leading dash is taken as an unknown option, so a script whose name starts with one needs a
    // path such as ./-name.
    if (argc != 3 || argv[1][0] == '-')
        return usage();

    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    remote::Recording recording;
    std::string error;
    // The script is parsed in full before the output path is used, so a script error leaves an
    // existing recording alone.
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
