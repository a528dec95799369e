#include "engine/file/BundleEntryReader.h"

#include "core/file/File.h"
#include "core/memory/ZlibAlloc.h"
#include "engine/file/FileHeaderRuntimeLight.h"

#include <zlib.h>

namespace QAN
{

bool BundleEntryReader::inflatedSizeIsPlausible(u64 storedSize, u64 size)
{
    return size <= storedSize * MaxInflateRatio;
}

bool BundleEntryReader::inflate(const u8* stored, u32 storedSize, u8* destination, u32 size)
{
    // zlib's working memory comes from the engine heaps, like every other
    // allocation the engine makes.
    z_stream stream{};
    stream.zalloc = zqan_calloc;
    stream.zfree = zqan_free;
    stream.opaque = Z_NULL;
    stream.next_in = const_cast<Bytef*>(stored);
    stream.avail_in = storedSize;
    if (inflateInit(&stream) != Z_OK)
        return false;
    // zlib wants somewhere to write even when a stream inflates to nothing;
    // one byte more than that is never produced into the caller's buffer.
    u8 spare = 0;
    stream.next_out = size ? destination : &spare;
    stream.avail_out = size ? size : 1;
    const int result = ::inflate(&stream, Z_FINISH);
    const bool ok = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return ok;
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
    if (!inflatedSizeIsPlausible(stored, entry.m_OriginalSize))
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
