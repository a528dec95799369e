// Fuzz entry point of the microphone file reader. Whatever the bytes, reading
// stays inside them and ends in samples or a message; samples that read write
// back to a file that reads to the same samples.

#include "platform/mic/mic.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<s16> samples;
    std::string error;
    if (!nmic::parseWav(data, size, &samples, &error))
    {
        if (error.empty())
            abort();
        return 0;
    }
    if (samples.size() * 2 > size)
        abort();
    const std::vector<u8> again = nmic::makeWav(samples);
    std::vector<s16> reread;
    if (!nmic::parseWav(again.data(), again.size(), &reread, &error) || reread != samples)
        abort();
    return 0;
}
