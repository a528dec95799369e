#pragma once

#include "core/Types.h"

#include <cstddef>

namespace QAN
{

// The save file's header as the game sees it. On internal memory it is
// stored big-endian in the first SAVE_HEADER_BYTES of the file, followed by
// zero bytes up to SAVE_DATA_OFFSET where the data starts.
struct SaveHeader
{
    char displayedName[128] = {};
    u32 emptySave = 0;
    u32 dataSize = 0;
    u32 CodeCRC = 0;
    u32 DataCRC = 0;
};

inline constexpr u32 SAVE_HEADER_BYTES = 144;
inline constexpr u32 SAVE_DATA_OFFSET = 160;

void writeSaveHeader(const SaveHeader& header, u8* out);
// Reads SAVE_HEADER_BYTES; the name always ends with a zero byte afterwards,
// whatever the file held.
void readSaveHeader(const u8* in, SaveHeader& header);

enum class SaveImageCheck
{
    Ok,
    Truncated,       // shorter than the header area
    NameUnterminated,  // the display name fills its field without a zero byte
    SizeTooLarge,    // the header claims more data than the image or the data area holds
    ChecksumMismatch,
};

// Checks a whole save file image (header area then data) read back from
// internal memory. `dataCapacity` is the most data a save may hold. On Ok the
// data are the header.dataSize bytes at image + SAVE_DATA_OFFSET.
SaveImageCheck checkSaveImage(const u8* image, size_t size, u32 dataCapacity, SaveHeader& header);

} // namespace QAN
