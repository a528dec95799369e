#pragma once

#include "core/Types.h"

namespace QAN
{

class ArchiveMemory;

// The fixed 44-byte head of a bundle file: eleven big-endian words, in this
// order. Only the magic decides whether a file is a bundle; the data area
// starts at uFilesStart and the file table fills the bytes between.
class BundleBootHeader
{
public:
    static constexpr u32 MagicNumber = 0x50EC12BAu;
    static constexpr u32 Size = 44;

    // Both directions: the tools write bundles through the same routine.
    void serialize(ArchiveMemory& archive);

    u32 uMagicNumber = 0;
    u32 uVersion = 0;
    u32 uPlatformSupported = 0;
    u32 uFilesStart = 0;
    u32 uFilesCount = 0;
    u32 bCompressed = 0;
    u32 bBinaryScene = 0;
    u32 bBinaryLogic = 0;
    u32 uDataSignature = 0;
    u32 uEngineSignature = 0;
    u32 uEngineVersion = 0;
};

} // namespace QAN
