#include "adapters/Adapter_Savegame_WII/SaveImage.h"

#include "core/misc/CRC.h"

#include <cstring>

namespace QAN
{

namespace
{

void saveImagePutBig32(u8* out, u32 value)
{
    out[0] = u8(value >> 24);
    out[1] = u8(value >> 16);
    out[2] = u8(value >> 8);
    out[3] = u8(value);
}

u32 saveImageGetBig32(const u8* in) { return (u32(in[0]) << 24) | (u32(in[1]) << 16) | (u32(in[2]) << 8) | u32(in[3]); }

} // namespace

void writeSaveHeader(const SaveHeader& header, u8* out)
{
    std::memcpy(out, header.displayedName, sizeof(header.displayedName));
    saveImagePutBig32(out + 128, header.emptySave);
    saveImagePutBig32(out + 132, header.dataSize);
    saveImagePutBig32(out + 136, header.CodeCRC);
    saveImagePutBig32(out + 140, header.DataCRC);
}

void readSaveHeader(const u8* in, SaveHeader& header)
{
    std::memcpy(header.displayedName, in, sizeof(header.displayedName));
    header.displayedName[sizeof(header.displayedName) - 1] = '\0';
    header.emptySave = saveImageGetBig32(in + 128);
    header.dataSize = saveImageGetBig32(in + 132);
    header.CodeCRC = saveImageGetBig32(in + 136);
    header.DataCRC = saveImageGetBig32(in + 140);
}

SaveImageCheck checkSaveImage(const u8* image, size_t size, u32 dataCapacity, SaveHeader& header)
{
    if (!image || size < SAVE_DATA_OFFSET)
        return SaveImageCheck::Truncated;
    // Our writer always ends the name inside its field; one that does not
    // was damaged after it was written.
    const bool terminated = std::memchr(image, 0, sizeof(header.displayedName)) != nullptr;
    readSaveHeader(image, header);
    if (!terminated)
        return SaveImageCheck::NameUnterminated;
    const size_t held = size - SAVE_DATA_OFFSET;
    if (header.dataSize > dataCapacity || header.dataSize > held)
        return SaveImageCheck::SizeTooLarge;
    // The same check value the game computes over the save it hands over.
    if (CRC::compute32(image + SAVE_DATA_OFFSET, int(header.dataSize)) != header.DataCRC)
        return SaveImageCheck::ChecksumMismatch;
    return SaveImageCheck::Ok;
}

} // namespace QAN
