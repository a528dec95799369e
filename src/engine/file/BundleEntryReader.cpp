#include "engine/file/BundleEntryReader.h"

#include "core/file/File.h"
#include "engine/file/FileHeaderRuntimeLight.h"

#include <zlib.h>

namespace QAN
{

namespace
{
// No deflate stream inflates to more than about 1032 times its size: a
// larger uncompressed size is damage, refused before it sizes a buffer.
constexpr u64 MaxInflateRatio = 1032;
} // namespace

bool BundleEntryReader::inflate(const u8* stored, u32 storedSize, u8* destination, u32 size)
{
    // zlib wants somewhere to write even when a stream inflates to nothing.
    u8 spare = 0;
    uLongf produced = size;
    const int result = ::uncompress(size ? destination : &spare, &produced, stored, storedSize);
    return result == Z_OK && produced == size;
}

bool BundleEntryReader::read(File& bundle, u32 filesStart, const FileHeaderRuntimeLight& entry, u32 copy,
                             vector<u8>& out)
{
    out.clear();
    if (copy >= entry.getCopyCount())
        return false;
    const u64 length = bundle.getLength();
    const u64 stored = entry.getStoredSize();
    const u64 position = entry.getPosition(copy);
    if (filesStart > length || stored > length - filesStart || position > length - filesStart - stored)
        return false;
    const u64 absolute = filesStart + position;
    vector<u8> bytes;
    // An empty plain file has nothing to read (some files answer false to a
    // read at their end).
    if (stored)
    {
        if (bundle.seek(s64(absolute), SEEKMODE_BEGIN) != absolute)
            return false;
        bytes.resize(u32(stored));
        u32 done = 0;
        if (!bundle.read(bytes.data(), u32(stored), &done) || done != stored)
            return false;
    }
    if (!entry.isCompressed())
    {
        out.swap(bytes);
        return true;
    }
    if (entry.m_OriginalSize > stored * MaxInflateRatio)
        return false;
    out.resize(entry.m_OriginalSize);
    if (!inflate(bytes.data(), u32(stored), out.data(), entry.m_OriginalSize))
    {
        out.clear();
        return false;
    }
    return true;
}

} // namespace QAN
