#include "adapters/Adapter_Savegame_WII/SaveImage.h"

#include "core/Endian.h"
#include "core/misc/CRC.h"

#include <cstring>

namespace QAN
{

void writeSaveHeader(const SaveHeader& header, u8* out)
{
    std::memcpy(out, header.displayedName, sizeof(header.displayedName));
    Endian::storeBig32(out + 128, header.emptySave);
    Endian::storeBig32(out + 132, header.dataSize);
    Endian::storeBig32(out + 136, header.CodeCRC);
    Endian::storeBig32(out + 140, header.DataCRC);
}

void readSaveHeader(const u8* in, SaveHeader& header)
{
    std::memcpy(header.displayedName, in, sizeof(header.displayedName));
    header.displayedName[sizeof(header.displayedName) - 1] = '\0';
    header.emptySave = Endian::loadBig32(in + 128);
    header.dataSize = Endian::loadBig32(in + 132);
    header.CodeCRC = Endian::loadBig32(in + 136);
    header.DataCRC = Endian::loadBig32(in + 140);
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
