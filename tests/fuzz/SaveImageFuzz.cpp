// Fuzz entry point of the save file reader: the input is a whole save file
// image as read back from internal memory. Whatever the bytes, the reader
// must answer without reading past them, and an accepted image must hold
// the data its header claims with a terminated name.
// Seeds in corpus/save_image are files the save adapter itself wrote in its
// tests, cut after their data (the reader accepts an image that holds the
// data it claims): an empty save (160 bytes), one with ten data bytes (170)
// and that one cut inside its header area (150).

#include "adapters/Adapter_Savegame_WII/SaveImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace QAN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's length, so any over-read is caught.
    std::vector<u8> image(data, data + size);
    SaveHeader header;
    const SaveImageCheck check = checkSaveImage(image.data(), image.size(), 65536, header);
    if (std::memchr(header.displayedName, 0, sizeof(header.displayedName)) == nullptr)
        std::abort();
    if (check == SaveImageCheck::Ok && (size < SAVE_DATA_OFFSET || header.dataSize > size - SAVE_DATA_OFFSET))
        std::abort();
    return 0;
}
