/*
 * Supplies test tones and a pitch distance in semitones. One tone comes from the external sox
 * program by way of a temporary file, the other is computed directly.
 */
#include "KaraokeTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace KaraokeTest
{

std::vector<f32> soxSine(f64 hz, f64 seconds, std::string& error)
{
    // mkdtemp overwrites the X characters in place, so dir holds the real path afterwards.
    std::string dir = "/tmp/qk_karaoke_XXXXXX";
    if (!::mkdtemp(dir.data()))
    {
        error = "no temporary directory";
        return {};
    }
    const std::string file = dir + "/tone.raw";
    char command[512];
    std::snprintf(command, sizeof command,
                  "sox -n -r 16000 -e signed -b 16 -c 1 -L -t raw '%s' synth %.3f sine %.4f 2>/dev/null",
                  file.c_str(), seconds, hz);
    std::vector<f32> samples;
    if (std::system(command) != 0)
    {
        error = "sox failed or is missing (scripts/deps installs it)";
    }
    else
    {
        std::ifstream in(file, std::ios::binary);
        unsigned char pair[2];
        // Low byte first, matching -L in the command; the int16_t cast restores the sign, so FF FF
        // becomes -1.
        while (in.read(reinterpret_cast<char*>(pair), 2))
            samples.push_back(static_cast<f32>(static_cast<int16_t>(pair[0] | (pair[1] << 8))));
        if (samples.empty())
            error = "sox wrote no samples";
    }
    // The file goes first, since rmdir removes only an empty directory.
    std::remove(file.c_str());
    ::rmdir(dir.c_str());
    return samples;
}

std::vector<f32> sine(f64 hz, s32 count, f64 amplitude)
{
    std::vector<f32> out(static_cast<size_t>(count));
    for (s32 i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = static_cast<f32>(amplitude * std::sin(2.0 * M_PI * hz * i / Rate));
    return out;
}

f64 semitonesBetween(f64 a, f64 b)
{
    // An octave doubles the frequency: 880 against 440 gives 12 * log2(2) = 12.
    return 12.0 * std::log2(a / b);
}

} // namespace KaraokeTest
