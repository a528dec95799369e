#pragma once

#include "core/Types.h"
#include "core/container/vector.h"

namespace QAN
{

class File;
class FileHeaderRuntimeLight;

// Reads one packed file out of an opened bundle in a single pass: the stored
// bytes of the chosen copy, inflated when the entry is compressed. Used where
// a whole file is wanted at once (tools, checks of packed data).
class BundleEntryReader
{
public:
    // `filesStart` is the bundle's data area. Answers false, `out` empty,
    // when the copy does not exist or lies outside the file, the read comes
    // short, or the inflated bytes are damaged or not exactly the entry's
    // uncompressed size.
    static bool read(File& bundle, u32 filesStart, const FileHeaderRuntimeLight& entry, u32 copy, vector<u8>& out);

    // zlib stream of `storedSize` bytes into exactly `size` bytes; false on
    // any zlib error and whenever the stream ends at another length. zlib's
    // working memory goes through the engine's zlib allocation glue.
    static bool inflate(const u8* stored, u32 storedSize, u8* destination, u32 size);

    // No deflate stream inflates to more than about 1032 times its size: a
    // larger uncompressed size is damage, to be refused before it sizes a
    // buffer.
    static constexpr u64 MaxInflateRatio = 1032;
    static bool inflatedSizeIsPlausible(u64 storedSize, u64 size);
};

} // namespace QAN
